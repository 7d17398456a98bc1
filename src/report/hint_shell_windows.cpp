// hint_shell.h for Windows: PowerShell, where a ladder is run as the
// README's Windows notes run it (Windows has no taskset; start /affinity
// pins from cmd).
#include <cstdio>
#include <string_view>

#include "hint_shell.h"
#include "text/utf8_text.h"

namespace {

// The characters PowerShell takes as a single quote, or a double one.
bool single_quote(uint32_t code)
{
    return code == '\'' || (code >= 0x2018 && code <= 0x201B);
}

bool double_quote(uint32_t code)
{
    return code == '"' || (code >= 0x201C && code <= 0x201E);
}

bool needs_escapes(const std::string& word)
{
    bool found = false;
    for_each_character(word,
                       [&found](std::string_view, uint32_t code) { found = found || shown_escaped(code); });
    return found;
}

// `word` in "...", each character shown escaped as $([char]0x200b) (past
// U+FFFF $([char]::ConvertFromUtf32(0xe0041))), which Windows PowerShell
// 5.1 reads as well as PowerShell 7, and $, ` and the double quotes behind
// a backtick.
std::string double_quoted(const std::string& word)
{
    std::string quoted = "\"";
    for_each_character(word, [&quoted](std::string_view sequence, uint32_t code) {
        char escape[48];
        if (shown_escaped(code)) {
            std::snprintf(escape, sizeof escape,
                          code <= 0xFFFF ? "$([char]0x%04x)" : "$([char]::ConvertFromUtf32(0x%05x))",
                          static_cast<unsigned>(code));
            quoted += escape;
        } else {
            if (code == '$' || code == '`' || double_quote(code))
                quoted += '`';
            quoted += sequence;
        }
    });
    return quoted + "\"";
}

}  // namespace

std::string shell_word(const std::string& word)
{
    std::string w = !word.empty() && word.front() == '-' ? std::string(".\\") : std::string();
    w.append(word);
    if (!w.empty()
        && w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._\\/:+-")
            == std::string::npos)
        return w;
    if (needs_escapes(w))
        return double_quoted(w);
    std::string quoted = "'";
    for_each_character(w, [&quoted](std::string_view sequence, uint32_t code) {
        if (single_quote(code))
            quoted += sequence;  // doubled
        quoted += sequence;
    });
    return quoted + "'";
}

// "build\latladder-report.exe", or "& 'my build\latladder-report.exe'":
// PowerShell runs a quoted path only after its call operator.
std::string program_word(const std::string& program)
{
    std::string word = shell_word(program + ".exe");
    return word.front() == '\'' || word.front() == '"' ? "& " + word : word;
}

std::string ladder_command(const std::string& program, const std::string& out)
{
    return program_word(program) + " | Tee-Object " + shell_word(out);
}

std::string quiet_core(const std::string& run)
{
    return "(the machine as quiet as when " + run + " ran)";
}

const char* back_to_back()
{
    return "back to back, the machine kept quiet";
}
