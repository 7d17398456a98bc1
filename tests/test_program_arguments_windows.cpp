// The companions' arguments on Windows, read from the UTF-16 command line:
// split as the C runtime splits it into argv, for command lines of every
// kind of quoting.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Starts arguments_echo with `tail` after its name, as it stands, and
// returns its exit status: 0 when both splits agree.
DWORD run_with_command_line(const std::wstring& tail)
{
    std::wstring program = ARGUMENTS_ECHO_BIN_W;
    std::wstring line = L"\"" + program + L"\" " + tail;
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

TEST(ProgramArguments, TheCommandLineIsSplitAsTheCRuntimeSplitsIt)
{
    const wchar_t* const kTails[] = {
        L"",
        L"run.csv",
        L"  a   b\tc  ",
        L"\"a b\" c",
        L"a\"b c\"d",
        L"\"\"",
        L"\"\" x",
        L"a\\\\b c\\",
        L"a\\\"b",
        L"a\\\\\"b c\"",
        L"a\\\\\\\"b",
        L"\"a\\\\\" b",
        L"\"a\"\"b\" c",
        L"\"a\"\"\"b\" c",
        L"\"unclosed b",
        L"--title \"Memory \\\"latency\\\"\" -o \"C:\\My Charts\\run.svg\" run.csv",
    };
    for (const wchar_t* tail : kTails)
        EXPECT_EQ(run_with_command_line(tail), 0u) << std::string(tail, tail + wcslen(tail));
}
