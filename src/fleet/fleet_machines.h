// A fleet's machines read from their files: each machine's runs merged,
// its levels, and why it cannot be judged; a machine whose file cannot be
// read is set apart with a message, and the others are read on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command_line/series_arguments.h"
#include "fleet_bands.h"
#include "level_model/level_estimate.h"
#include "results/run_series.h"

// The fastest and the slowest of a machine's runs at a region.
struct RunRange {
    double lowest_ns, highest_ns;
};

struct FleetMachine {
    std::string name;
    std::string shown;              // its name as tables and messages show it (shown_name), made once
    std::vector<CurvePoint> curve;  // its runs merged: the median per region, smallest first
    // Of two runs or more, per point of `curve`: the fastest and slowest
    // run there; none for one run.
    std::vector<RunRange> run_range;
    size_t run_count;  // how many runs it has
    // Its runs, each its file and whether it was closed; the points kept
    // for a run cut off alone (the level table's note of it).
    std::vector<SeriesRun> runs;
    LevelReport levels;  // estimate_levels of its medians, at the capacities given
    // Why its curve cannot be compared with the fleet's, one sentence each:
    // a run cut off ("results/node3.csv is cut off: it stops at 5M, before
    // 1G"), or the estimate's note of a curve that falls (a run that may be
    // disturbed). None when it can.
    std::vector<std::string> unjudged;
    size_t cut_off = 0;  // how many of `unjudged`, the first ones, are runs cut off
    // The regions its own levels left out of their latencies
    // (LevelEstimate::left_out_kb: off the levels' curve, which a
    // disturbance may make, or where merged runs differ), ascending.
    std::vector<int64_t> left_out_kb;
};

// A machine of its merged runs: its levels at `capacities_kb`, why it
// cannot be judged, the regions its levels left out.
FleetMachine fleet_machine(std::string name, RunSeries series, const std::vector<int64_t>& capacities_kb);

// A machine left out, and why: "node17: cannot read results/node17.csv: ...".
struct UnreadMachine {
    std::string name;
    std::string message;  // names the machine and the file
};

struct FleetInput {
    std::vector<FleetMachine> machines;  // those read, in command-line order
    std::vector<UnreadMachine> unread;   // in command-line order
    std::vector<std::string> warnings;   // a result left out of a file, as load_series gives them
};

// Reads each machine's files (load_series, latencies of 0 kept) and
// estimates its levels at `capacities_kb` (none: from the curve). A machine
// is unread when a file of it cannot be read or is no result file of
// latladder (missing, empty, another program's), when it holds no latency,
// when one of its files holds two runs (the node ran twice into it), or
// when its file is one an earlier machine read has, by any name (a
// machine's files are its own once it is read).
FleetInput load_fleet(const std::vector<SeriesFiles>& machines, const std::vector<int64_t>& capacities_kb);

// The note of a run cut off before 1G or without latladder's closing
// prompt ("results/node3.csv is cut off: it stops at 5M, before 1G";
// `file` is the run's file as messages show it); "" for a whole run.
std::string cut_off_run(const SeriesRun& run, const std::string& file);

// Whether a note of estimate_levels says the curve falls (from one level
// to a later one, or inside one): no curve of levels does, so the run may
// be disturbed.
bool disturbed_note(const std::string& note);
