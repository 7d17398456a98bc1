// What a loaded run's rows show: the idle latency, and for each mix the
// peak bandwidth, the latency there, and the knee.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loaded_file.h"

// The knee: the lowest bandwidth of a step whose latency is at least this
// many times the idle one.
inline constexpr double kKneeFactor = 2.0;

struct MixFigures {
    std::string mix;                // "read", "read-write"
    LoadedRow peak;                 // the step of the highest bandwidth
    std::optional<LoadedRow> knee;  // the step of the lowest bandwidth at kKneeFactor times idle or more
    LoadedRow slowest;              // the step of the highest latency
};

struct LoadedFigures {
    std::optional<LoadedRow> idle;  // the idle step, if the rows have one
    std::vector<MixFigures> mixes;  // in the order the rows first show them
};

// The figures of one machine's rows (one file's, or the steps' medians of
// several: merge_loaded_runs).  Without an idle step there is no knee.
LoadedFigures loaded_figures(const std::vector<LoadedRow>& rows);

// Several runs of one machine as one: each step's bandwidth and latency the
// median of the runs that have it, in the order of the first run that does.
std::vector<LoadedRow> merge_loaded_runs(const std::vector<std::vector<LoadedRow>>& runs);
