// program_arguments.h for Windows: the UTF-16 command line, split as the C
// runtime the programs link (msvcrt.dll) splits it into argv, in UTF-8.
// (CommandLineToArgvW would split it too, but it lives in shell32.dll,
// which the programs do not otherwise need.)
#include <windows.h>

#include "program_arguments.h"
#include "text/wide_text.h"
#include "windows_command_line.h"

std::vector<std::string> program_arguments(int argc, char* argv[])
{
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr)
        return argc < 1 ? std::vector<std::string>{} : std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (const std::wstring& argument : split_windows_command_line(line))
        arguments.push_back(utf8_text(argument));
    return arguments;
}
