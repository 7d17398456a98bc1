// The commands the report suggests for memory's own latency, as the user
// types them where they stand: the programs as the report itself was
// invoked, the user's own files, a quiet core of their choosing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report_options.h"

// Where the suggested commands start from: the folder the report was run
// from as the user typed it ("build/"), "" for one found on PATH (an
// installed copy); and the capacities option the report was given.
struct HintPlace {
    std::string programs;
    CapacitySource capacities = CapacitySource::kCurve;
    std::vector<int64_t> capacities_kb;  // with kGiven
};

// A run on huge pages to pair with the one series there is, `name` of the
// 4 KiB runs in `files`, and the report of the two: "taskset -c N
// build/latladder-huge </dev/null | tee huge.csv (N a quiet core, the one
// run.csv ran on), then build/latladder-report --cache-sizes 32K,512K
// run.csv huge.csv --huge-pages huge"; several runs stay one series
// ("--series NAME FILE... --series huge huge.csv"). With no files (several
// series, or standard input) no run is named: the huge-page run goes beside
// that machine's own run.
std::string huge_page_commands(const HintPlace& place, const std::string& name,
                               const std::vector<std::string>& files);

// A pair refused, of series `small_name` (its runs `small_files`) and
// `huge_name` (`huge_files`): a new run of each, back to back on one quiet
// core, merged with the runs there are with --series.
std::string new_pair_commands(const HintPlace& place, const std::string& small_name,
                              const std::vector<std::string>& small_files, const std::string& huge_name,
                              const std::vector<std::string>& huge_files);
