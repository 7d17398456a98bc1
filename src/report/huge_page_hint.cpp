#include "huge_page_hint.h"

#include <algorithm>
#include <cstdio>

#include "caches/cache_sizes.h"

namespace {

// The bytes of the control character (U+0000 to U+001F, U+007F to U+009F)
// that starts at `at` in `word`; 0 where none does.
size_t control_at(const std::string& word, size_t at)
{
    auto byte = static_cast<unsigned char>(word[at]);
    if (byte < 0x20 || byte == 0x7F)
        return 1;
    if (byte != 0xC2 || at + 1 >= word.size())
        return 0;
    auto next = static_cast<unsigned char>(word[at + 1]);
    return next >= 0x80 && next <= 0x9F ? 2 : 0;
}

bool has_control(const std::string& word)
{
    for (size_t i = 0; i < word.size(); ++i)
        if (control_at(word, i) > 0)
            return true;
    return false;
}

// `word` in $'...', its control characters written as \n, \t, \r, else
// each byte as \xHH: text the report shows as it is, which the shell reads
// back as the word.
std::string dollar_quoted(const std::string& word)
{
    std::string quoted = "$'";
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const size_t control = control_at(word, i);
        if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (control > 0) {
            for (size_t k = 0; k < control; ++k) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x",
                              static_cast<unsigned>(static_cast<unsigned char>(word[i + k])));
                quoted += escape;
            }
            i += control - 1;
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// `word` as a POSIX shell reads it back; one with a control character as
// $'...' (POSIX.1-2024, and bash, ksh and zsh before it).
std::string shell_word(const std::string& word)
{
    std::string w = !word.empty() && word.front() == '-' ? std::string("./") : std::string();
    w.append(word);
    if (!w.empty()
        && w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+,:@%-")
            == std::string::npos)
        return w;
    if (has_control(w))
        return dollar_quoted(w);
    std::string quoted = "'";
    for (char c : w)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "--caches ", "--cache-sizes 32K,512K ", or "" for capacities from the curve.
std::string capacities_option(const HintPlace& place)
{
    if (place.capacities == CapacitySource::kMachine)
        return "--caches ";
    if (place.capacities != CapacitySource::kGiven || place.capacities_kb.empty())
        return "";
    std::string option = "--cache-sizes ";
    for (size_t i = 0; i < place.capacities_kb.size(); ++i)
        option.append(i > 0 ? "," : "").append(size_label(place.capacities_kb[i]));
    return option + ' ';
}

// "taskset -c N build/latladder-huge </dev/null | tee huge.csv": a whole
// ladder, pinned, each region shown as it is done and kept in `out`.
std::string ladder_command(const HintPlace& place, const char* program, const std::string& out)
{
    return "taskset -c N " + place.programs + program + " </dev/null | tee " + shell_word(out);
}

// A name for a new run beside `files`, from the first of them: run.csv
// gives run-2.csv (or run-3.csv, when run-2.csv is one of them).
std::string next_run_file(const std::vector<std::string>& files)
{
    std::string first = files.empty() || files.front() == "-" ? std::string("run.csv") : files.front();
    size_t slash = first.find_last_of("/\\");
    size_t dot = first.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0)
        dot = first.size();
    std::string stem = first.substr(0, dot), extension = first.substr(dot);
    for (int n = 2;; ++n) {
        std::string name = stem;
        name.append("-").append(std::to_string(n)).append(extension);
        if (std::find(files.begin(), files.end(), name) == files.end())
            return name;
    }
}

}  // namespace

std::string huge_page_commands(const HintPlace& place, const std::string& name,
                               const std::vector<std::string>& files)
{
    const bool named = !files.empty() && std::find(files.begin(), files.end(), "-") == files.end();
    std::string huge =
        std::find(files.begin(), files.end(), "huge.csv") == files.end() ? "huge.csv" : "huge-pages.csv";
    if (!named)
        return ladder_command(place, "latladder-huge", huge)
            + " (N a quiet core, the one the machine's 4 KiB run ran on), then give " + place.programs
            + "latladder-report " + huge + " --huge-pages huge after that run";
    std::string report = place.programs + "latladder-report " + capacities_option(place);
    if (files.size() > 1)
        report.append("--series ").append(shell_word(name)).append(" ");
    for (const std::string& file : files)
        report.append(shell_word(file)).append(" ");
    report.append(files.size() > 1 ? "--series huge " : "").append(huge).append(" --huge-pages huge");
    const std::string ran_on =
        files.size() > 1 ? "the one its runs ran on" : "the one " + shell_word(files.front()) + " ran on";
    return ladder_command(place, "latladder-huge", huge) + " (N a quiet core, " + ran_on + "), then "
        + report;
}

std::string new_pair_commands(const HintPlace& place, const std::string& small_name,
                              const std::vector<std::string>& small_files, const std::string& huge_name,
                              const std::vector<std::string>& huge_files)
{
    std::string small_next = next_run_file(small_files), huge_next = next_run_file(huge_files);
    std::string merged = place.programs + "latladder-report " + capacities_option(place) + "--series "
        + shell_word(small_name);
    for (const std::string& file : small_files)
        merged.append(" ").append(shell_word(file));
    merged.append(" ").append(shell_word(small_next)).append(" --series ").append(shell_word(huge_name));
    for (const std::string& file : huge_files)
        merged.append(" ").append(shell_word(file));
    merged.append(" ").append(shell_word(huge_next)).append(" --huge-pages ").append(shell_word(huge_name));
    return "a new run of each, back to back on one quiet core N: "
        + ladder_command(place, "latladder", small_next) + "; "
        + ladder_command(place, "latladder-huge", huge_next)
        + "; then merge them with the runs there are: " + merged;
}
