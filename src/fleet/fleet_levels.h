// The fleet's median per cache level and memory, and a machine whose cache
// steps lie elsewhere than the fleet's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level_model/level_estimate.h"

struct FleetLevel {
    std::string name;     // "L1", ..., "memory"
    int64_t capacity_kb;  // the median of the machines' capacities (the lower middle one); 0 for memory
    double latency_ns;    // the median of the machines' latencies; NaN when none has one
    size_t machines;      // how many machines have the level
    size_t with_latency;  // how many of them give it a latency
};

// Each level any machine has, in order (L1, L2, ..., memory): the medians
// over the machines that have a level of that name.
std::vector<FleetLevel> fleet_levels(const std::vector<const LevelReport*>& machines);

// A cache whose capacity is at least this many times the fleet's, or at
// most its share, lies elsewhere.
constexpr double kStepFactor = 2;

struct StepDifference {
    std::string level;
    int64_t capacity_kb;  // the machine's
    int64_t fleet_kb;     // the fleet's median
};

// The machine's caches whose capacities (both known: above 0) lie
// elsewhere than the fleet's, by kStepFactor or more, in order of the levels.
std::vector<StepDifference> step_differences(const LevelReport& machine,
                                             const std::vector<FleetLevel>& fleet);

// "L3 share 8M, the fleet's 32M".
std::string step_text(const StepDifference& step);
