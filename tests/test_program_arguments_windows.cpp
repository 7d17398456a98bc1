// The companions' arguments on Windows, read from the UTF-16 command line
// the process was started with: split as msvcrt.dll splits it, for the
// table of command lines written from its documentation (Wine's own
// msvcrt.dll follows the rules of the runtimes since 2008, so argv there is
// no reference).
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "windows_command_lines.h"

namespace {

// Starts arguments_echo with `line` as its whole command line and
// `expected` in ARGUMENTS_EXPECTED, and returns its exit status: 0 when its
// arguments are those expected.
DWORD run_with_command_line(std::wstring line, const std::wstring& expected)
{
    std::wstring program = ARGUMENTS_ECHO_BIN_W;
    SetEnvironmentVariableW(L"ARGUMENTS_EXPECTED", expected.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child))
        return 127;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 127;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return status;
}

}  // namespace

TEST(ProgramArguments, TheCommandLineIsSplitAsMsvcrtSplitsIt)
{
    for (const WindowsCommandLine& c : windows_command_lines()) {
        std::wstring expected;
        for (const std::wstring& argument : c.arguments)
            expected += L"[" + argument + L"]";
        std::wstring line = c.line;
        EXPECT_EQ(run_with_command_line(line, expected), 0u) << std::string(line.begin(), line.end());
    }
    // Where the program's own name is quoted as the test starts it.
    std::wstring program = ARGUMENTS_ECHO_BIN_W;
    EXPECT_EQ(run_with_command_line(L"\"" + program + L"\" \"a b\" c", L"[a b][c]"), 0u);
}
