// The commands the report suggests for memory's own latency, as the user
// pastes them where they stand: the programs as the report itself was
// invoked, the user's own files, a quiet core of their choosing; every word
// quoted for the platform's shell (hint_shell.h), no file written over, no
// series name the user has already.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "report_options.h"

// Whether something is there under the file name `name` (as the commands
// name it, from the folder the report is run in): a file, a folder, a link
// that points nowhere, or a name that cannot be looked at. The disk's
// answer at the time the hint is made.
bool file_is_there(const std::string& name);

// Where the suggested commands start from: the folder the report was run
// from as the user typed it ("build/"), "" for one found on PATH (an
// installed copy); the capacities option the report was given; and what is
// already there under a name.
struct HintPlace {
    std::string programs;
    CapacitySource capacities = CapacitySource::kCurve;
    std::vector<int64_t> capacities_kb;  // with kGiven
    std::function<bool(const std::string&)> taken = file_is_there;
};

// A series as the user gave it: its name and its runs' files ("-" is
// standard input), and its name as the report's text shows it.
struct HintSeries {
    std::string name;
    std::vector<std::string> files;
    std::string shown;
};

// How many names a new run is offered ("huge.csv", "huge-2.csv", ...)
// before the hint says they are taken: a folder that holds that many runs of one name is no folder of a
// pair or two, and a longer search would only guess.
constexpr int kMostNewNames = 99;

// A run on huge pages to pair with `series`, the only series: "taskset -c
// N build/latladder-huge </dev/null | tee huge.csv (N a quiet core, the one
// run.csv ran on), then build/latladder-report --cache-sizes 32K,512K
// run.csv huge.csv --huge-pages huge"; several runs stay one series
// ("--series NAME FILE... --series huge huge.csv"). The new file is one
// that is not there (HintPlace::taken) nor among the files, and its series
// name none of `names` (every series' name) nor a file's own. With no
// files (several series, or standard input) no run is named: the huge-page
// run goes beside that machine's own run. Where every name is taken, it
// says so.
std::string huge_page_commands(const HintPlace& place, const HintSeries& series,
                               const std::vector<std::string>& names);

// A pair refused, of `small` and `huge`: a new run of each, back to back on
// one quiet core, merged with the runs there are with --series; each new
// file beside the series' first, with a name not there (run-2.csv).
std::string new_pair_commands(const HintPlace& place, const HintSeries& small, const HintSeries& huge);

// Two series given with no --huge-pages, `huge` looking like the run of
// `small`'s machine on huge pages (its L1 as small's, lower from the TLB's
// reach on): the report of the two with `huge` marked, not a run to make.
std::string mark_huge_pages_commands(const HintPlace& place, const HintSeries& small, const HintSeries& huge);
