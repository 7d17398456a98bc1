// hint_shell.h for POSIX systems: sh, with taskset to pin a ladder.
#include <cstdio>
#include <string_view>

#include "hint_shell.h"
#include "text/utf8_text.h"

namespace {

// Whether `word` holds what the report's text would not show as it is: a
// character shown escaped (a control, a format or bidirectional control), an
// ill-formed UTF-8 sequence or an encoded surrogate.
bool needs_escapes(const std::string& word)
{
    bool found = false;
    for_each_sequence(word, [&found](std::string_view, uint32_t code, bool well_formed) {
        found = found || !well_formed || is_surrogate(code) || shown_escaped(code);
    });
    return found;
}

// `word` in $'...', what needs_escapes finds written as \n, \t, \r, else
// each of its bytes as \xHH: text the report shows as it is, which the
// shell reads back as the word.
std::string dollar_quoted(const std::string& word)
{
    std::string quoted = "$'";
    for_each_sequence(word, [&quoted](std::string_view sequence, uint32_t code, bool well_formed) {
        if (code == '\\' || code == '\'') {
            quoted += '\\';
            quoted += static_cast<char>(code);
        } else if (code == '\n') {
            quoted += "\\n";
        } else if (code == '\t') {
            quoted += "\\t";
        } else if (code == '\r') {
            quoted += "\\r";
        } else if (!well_formed || is_surrogate(code) || shown_escaped(code)) {
            for (char byte : sequence) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x",
                              static_cast<unsigned>(static_cast<unsigned char>(byte)));
                quoted += escape;
            }
        } else {
            quoted += sequence;
        }
    });
    return quoted + "'";
}

}  // namespace

// A word with what needs_escapes finds in $'...' (POSIX.1-2024, and bash,
// ksh and zsh before it); else in '...' where it must be quoted.
std::string shell_word(const std::string& word)
{
    std::string w = !word.empty() && word.front() == '-' ? std::string("./") : std::string();
    w.append(word);
    if (!w.empty()
        && w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+,:@%-")
            == std::string::npos)
        return w;
    if (needs_escapes(w))
        return dollar_quoted(w);
    std::string quoted = "'";
    for (char c : w)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string program_word(const std::string& program)
{
    return shell_word(program);
}

std::string ladder_command(const std::string& program, const std::string& out)
{
    return "taskset -c N " + program_word(program) + " </dev/null | tee " + shell_word(out);
}

std::string quiet_core(const std::string& run)
{
    return "(N a quiet core, the one " + run + " ran on)";
}

const char* back_to_back()
{
    return "back to back on one quiet core N";
}
