#include "huge_page_hint.h"

#include <algorithm>

#include "caches/cache_sizes.h"

namespace {

// `word` as a POSIX shell reads it back.
std::string shell_word(const std::string& word)
{
    std::string w = !word.empty() && word.front() == '-' ? std::string("./") : std::string();
    w.append(word);
    if (!w.empty()
        && w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._/+,:@%-")
            == std::string::npos)
        return w;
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
