/*
 * Splits the line in one pass with a single position that only moves forward: over the program's
 * name first, then over one argument in each turn of the outer loop.
 */
#include "windows_command_line.h"

namespace {

bool is_blank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

}  // namespace

std::vector<std::wstring> split_windows_command_line(std::wstring_view line)
{
    size_t at = 0;
    // Gives a null character past the end, so the loops on it need no bounds check; a null inside
    // the line ends it too.
    auto here = [&]() { return at < line.size() ? line[at] : L'\0'; };
    // The program's name.
    if (here() == L'"') {
        ++at;
        while (here() != L'\0' && here() != L'"')
            ++at;
        if (here() == L'"')
            ++at;
    } else {
        while (here() != L'\0' && !is_blank(here()))
            ++at;
    }

    std::vector<std::wstring> arguments;
    bool quoted = false;
    for (;;) {
        while (is_blank(here()))
            ++at;
        if (here() == L'\0')
            return arguments;
        std::wstring argument;
        for (;;) {
            size_t backslashes = 0;
            while (here() == L'\\') {
                ++backslashes;
                ++at;
            }
            bool copy = true;
            if (here() == L'"') {
                // Three backslashes and a quote give one backslash and a copied quote; two give
                // one backslash and a quote that switches the stretch.
                if (backslashes % 2 == 0) {
                    if (quoted && at + 1 < line.size() && line[at + 1] == L'"')
                        ++at;  // two quotes in a stretch: the second is kept
                    else
                        copy = false;
                    quoted = !quoted;
                }
                backslashes /= 2;
            }
            argument.append(backslashes, L'\\');
            // Tested after the append, so that backslashes ending an argument are kept.
            if (here() == L'\0' || (!quoted && is_blank(here())))
                break;
            if (copy)
                argument += here();
            ++at;
        }
        arguments.push_back(std::move(argument));
    }
}
