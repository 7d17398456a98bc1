#include "huge_page_hint.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "caches/cache_sizes.h"
#include "command_line/series_arguments.h"
#include "hint_shell.h"
#include "text/path_text.h"

namespace {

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

bool holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What a new file must not be, and the names its series must not take.
struct Taken {
    std::vector<std::string> files;  // the user's, and those the hint has named already
    std::vector<std::string> names;  // every series' name, and each file's own
};

Taken taken_by(const std::vector<std::string>& names, const std::vector<HintSeries>& series)
{
    Taken taken{{}, names};
    for (const HintSeries& s : series) {
        taken.names.push_back(s.name);
        for (const std::string& file : s.files) {
            taken.files.push_back(file);
            taken.names.push_back(file_series_name(file));
        }
    }
    return taken;
}

// "stem-N.ext" for `file` "stem.ext" ("stem" for N 1), the extension after
// the last dot of its last part.
std::string numbered(const std::string& file, int n)
{
    size_t slash = file.find_last_of("/\\");
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot <= start)
        dot = file.size();
    return n == 1 ? file : file.substr(0, dot) + "-" + std::to_string(n) + file.substr(dot);
}

// The first of `like` numbered from `first` that is free: not there on
// disk, not a file of `taken`, its series name not one of `taken`'s; ""
// when none up to kMostNewNames is. The name chosen is taken from then on.
std::string free_file(const HintPlace& place, Taken& taken, const std::string& like, int first)
{
    for (int n = first; n <= kMostNewNames; ++n) {
        std::string file = numbered(like, n);
        if (holds(taken.files, file) || holds(taken.names, file_series_name(file)) || place.taken(file))
            continue;
        taken.files.push_back(file);
        taken.names.push_back(file_series_name(file));
        return file;
    }
    return "";
}

// "huge.csv to huge-99.csv are all there already ...": no name is free.
std::string all_taken(const std::string& like, int first)
{
    return numbered(like, first) + " to " + numbered(like, kMostNewNames)
        + " are all there already (or the series' names): give the new run a file name of its own";
}

// The files of `series` a pasted command can give again: standard input
// has nothing to give then.
std::vector<std::string> given_files(const HintSeries& series)
{
    std::vector<std::string> files;
    for (const std::string& file : series.files)
        if (file != "-")
            files.push_back(file);
    return files;
}

// Whether the report takes `series` back only as "--series NAME FILE...":
// not one file that gives the series its name alone.
bool needs_series_option(const HintSeries& series)
{
    std::vector<std::string> files = given_files(series);
    return files.size() != 1 || file_series_name(files.front()) != series.name;
}

// A series as the report takes it back: its file, or with `as_series` (or
// where needs_series_option) "--series NAME FILE...". After a --series
// every series must have one: a file that follows joins the series before.
std::string series_words(const HintSeries& series, bool as_series)
{
    std::string words = as_series || needs_series_option(series) ? "--series " + shell_word(series.name) : "";
    for (const std::string& file : given_files(series))
        words.append(words.empty() ? "" : " ").append(shell_word(file));
    return words;
}

std::string report_program(const HintPlace& place)
{
    return program_word(place.programs + "latladder-report") + " " + capacities_option(place);
}

}  // namespace

bool file_is_there(const std::string& name)
{
    std::error_code error;
    // A name that cannot be looked at is taken as there: none is written over.
    return std::filesystem::symlink_status(path_of(name), error).type()
        != std::filesystem::file_type::not_found;
}

std::string huge_page_commands(const HintPlace& place, const HintSeries& series,
                               const std::vector<std::string>& names)
{
    const bool named = !series.files.empty() && !holds(series.files, "-");
    Taken taken = taken_by(names, {named ? series : HintSeries{}});
    const std::string huge = free_file(place, taken, "huge.csv", 1);
    if (huge.empty())
        return all_taken("huge.csv", 1);
    const std::string huge_name = file_series_name(huge);
    const std::string run = ladder_command(place.programs + "latladder-huge", huge);
    if (!named)
        return run + " " + quiet_core("the machine's 4 KiB run") + ", then give "
            + program_word(place.programs + "latladder-report") + " " + shell_word(huge) + " --huge-pages "
            + shell_word(huge_name) + " after that run";
    const bool as_series = needs_series_option(series);
    std::string report = report_program(place) + series_words(series, false) + " ";
    if (as_series)
        report.append("--series ").append(shell_word(huge_name)).append(" ");
    report.append(shell_word(huge)).append(" --huge-pages ").append(shell_word(huge_name));
    return run + " " + quiet_core(series.files.size() > 1 ? "its runs" : shell_word(series.files.front()))
        + ", then " + report;
}

std::string new_pair_commands(const HintPlace& place, const HintSeries& small, const HintSeries& huge)
{
    Taken taken = taken_by({}, {small, huge});
    auto first_file = [](const HintSeries& s) {
        return s.files.empty() || s.files.front() == "-" ? std::string("run.csv") : s.files.front();
    };
    const std::string small_next = free_file(place, taken, first_file(small), 2);
    if (small_next.empty())
        return all_taken(first_file(small), 2);
    const std::string huge_next = free_file(place, taken, first_file(huge), 2);
    if (huge_next.empty())
        return all_taken(first_file(huge), 2);
    HintSeries small_all = small, huge_all = huge;
    small_all.files.push_back(small_next);
    huge_all.files.push_back(huge_next);
    // Each as --series, so that the new run joins it whatever its file's name.
    auto merged_words = [](const HintSeries& s) { return series_words(s, true); };
    return std::string("a new run of each, ") + back_to_back() + ": "
        + ladder_command(place.programs + "latladder", small_next) + "; "
        + ladder_command(place.programs + "latladder-huge", huge_next)
        + "; then merge them with the runs there are: " + report_program(place) + merged_words(small_all)
        + " " + merged_words(huge_all) + " --huge-pages " + shell_word(huge.name);
}

std::string mark_huge_pages_commands(const HintPlace& place, const HintSeries& small, const HintSeries& huge)
{
    return huge.shown + " looks like that run, of " + small.shown + "'s machine (its L1 as " + small.shown
        + "'s, lower from the TLB's reach on): mark it with --huge-pages rather than make one: "
        + report_program(place) + series_words(small, false) + " "
        + series_words(huge, needs_series_option(small)) + " --huge-pages " + shell_word(huge.name);
}
