// Command lines and the arguments msvcrt.dll's start-up code gives for them,
// written from Microsoft's description of how the C runtime parses its
// command line ("Parsing C command-line arguments") and the runtimes before
// Visual C++ 2008, whose rules msvcrt.dll keeps: two quotes inside a quoted
// stretch are one quote and end the stretch; a quoted program name ends at
// its closing quote.
#pragma once

#include <string>
#include <vector>

struct WindowsCommandLine {
    const wchar_t* line;
    std::vector<std::wstring> arguments;  // after the program's name
};

inline const std::vector<WindowsCommandLine>& windows_command_lines()
{
    static const std::vector<WindowsCommandLine> lines = {
        {L"prog", {}},
        {L"prog ", {}},
        {L"prog run.csv", {L"run.csv"}},
        {L"prog   a   b\tc  ", {L"a", L"b", L"c"}},
        // The examples of Microsoft's table that the 2008 change left alone.
        {L"prog \"abc\" d e", {L"abc", L"d", L"e"}},
        {L"prog a\\\\b d\"e f\"g h", {L"a\\\\b", L"de fg", L"h"}},
        {L"prog a\\\\\\\"b c d", {L"a\\\"b", L"c", L"d"}},
        {L"prog a\\\\\\\\\"b c\" d e", {L"a\\\\b c", L"d", L"e"}},
        // Its last example, as msvcrt.dll reads it: the two quotes end the
        // stretch (since 2008: one argument, ab" c d).
        {L"prog a\"b\"\" c d", {L"ab\"", L"c", L"d"}},
        {L"prog \"a\"\"b c\" d", {L"a\"b", L"c d"}},
        {L"prog \"a\"\"\"b\" c", {L"a\"b", L"c"}},  // since 2008: a"b c
        {L"prog \"\"", {L""}},
        {L"prog \"\" x", {L"", L"x"}},
        {L"prog \"\"\"\"", {L"\""}},
        {L"prog a\\\\b c\\", {L"a\\\\b", L"c\\"}},
        {L"prog a\\\"b", {L"a\"b"}},
        {L"prog \"a\\\\\" b", {L"a\\", L"b"}},
        {L"prog \"unclosed b", {L"unclosed b"}},
        {L"prog --title \"Memory \\\"latency\\\"\" -o \"C:\\My Charts\\run.svg\" run.csv",
         {L"--title", L"Memory \"latency\"", L"-o", L"C:\\My Charts\\run.svg", L"run.csv"}},
        // The program's name: quoted, it ends at its closing quote, and the
        // first argument may follow at once; unquoted, at the first blank,
        // quotes and all.
        {L"\"C:\\Program Files\\latladder\\latladder-plot.exe\" run.csv", {L"run.csv"}},
        {L"\"prog\"x y", {L"x", L"y"}},
        {L"\"pr og\" x", {L"x"}},
        {L"\"prog", {}},
        {L"pr\"og a\" b", {L"a b"}},
        {L"C:\\bin\\prog.exe \\\\server\\share\\run.csv", {L"\\\\server\\share\\run.csv"}},
    };
    return lines;
}
