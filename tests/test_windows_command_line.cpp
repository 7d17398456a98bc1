// The Windows command line split as msvcrt.dll splits it, on every platform.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/windows_command_line.h"
#include "windows_command_lines.h"

namespace {

// Brackets keep argument boundaries visible: {a, b c} gives [a][b c], one empty argument gives [],
// and no arguments give an empty string.
std::string shown(const std::vector<std::wstring>& arguments)
{
    std::string text;
    for (const std::wstring& argument : arguments) {
        text += '[';
        // Narrowing by cast keeps only ASCII intact, which covers every line in the table.
        for (wchar_t c : argument)
            text += static_cast<char>(c);
        text += ']';
    }
    return text;
}

}  // namespace

TEST(WindowsCommandLine, IsSplitAsMsvcrtSplitsIt)
{
    // EXPECT_EQ lets the remaining lines run after a mismatch.
    for (const WindowsCommandLine& c : windows_command_lines())
        EXPECT_EQ(shown(split_windows_command_line(c.line)), shown(c.arguments))
            << shown({std::wstring(c.line)});
}
