// program_arguments.h for Windows: the UTF-16 command line, split as the C
// runtime (msvcrt.dll) splits it into argv, in UTF-8. (CommandLineToArgvW
// would split it too, but it lives in shell32.dll, which the programs do
// not otherwise need.)
#include <windows.h>

#include "program_arguments.h"
#include "text/wide_text.h"

namespace {

bool is_blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// The arguments of `line` after the program's name. The name runs to the
// first blank outside quotes, and a quote only opens or closes. In each
// argument after it, 2n backslashes before a quote are n backslashes and
// the quote opens or closes a quoted stretch, where blanks are kept; 2n+1
// backslashes before a quote are n and the quote itself; two quotes inside
// a quoted stretch are one quote, and it goes on; other backslashes are
// themselves.
std::vector<std::wstring> split_command_line(const wchar_t* line)
{
    const wchar_t* p = line;
    bool quoted = false;
    for (; *p != L'\0' && (quoted || !is_blank(*p)); ++p)
        if (*p == L'"')
            quoted = !quoted;
    std::vector<std::wstring> arguments;
    for (;;) {
        while (is_blank(*p))
            ++p;
        if (*p == L'\0')
            return arguments;
        std::wstring argument;
        quoted = false;
        while (*p != L'\0' && (quoted || !is_blank(*p))) {
            size_t backslashes = 0;
            while (*p == L'\\') {
                ++backslashes;
                ++p;
            }
            if (*p != L'"') {
                argument.append(backslashes, L'\\');
                if (*p != L'\0' && (quoted || !is_blank(*p)))
                    argument += *p++;
                continue;
            }
            argument.append(backslashes / 2, L'\\');
            if (backslashes % 2 == 1) {
                argument += L'"';
            } else if (quoted && p[1] == L'"') {
                argument += L'"';
                ++p;
            } else {
                quoted = !quoted;
            }
            ++p;
        }
        arguments.push_back(std::move(argument));
    }
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char* argv[])
{
    const wchar_t* line = GetCommandLineW();
    if (line == nullptr)
        return argc < 1 ? std::vector<std::string>{} : std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (const std::wstring& argument : split_command_line(line))
        arguments.push_back(utf8_text(argument));
    return arguments;
}
