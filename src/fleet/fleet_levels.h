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
    // Over the latencies given: their median absolute deviation (not
    // scaled) and their 5th and 95th percentiles; NaN when none.
    double mad_ns, p5_ns, p95_ns;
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

// A level row of a machine whose latency lies outside the fleet's spread
// of that level, by the rule a region is judged by (outside_band,
// fleet_outliers.h).
struct LevelDifference {
    std::string level;
    double latency_ns;          // the machine's
    double fleet_ns;            // the fleet's median
    int64_t first_kb, last_kb;  // the regions of the machine's row
    bool slower;
    // Further from the fleet's median than kLevelShare of it too: the row
    // may name the machine by itself (analyse_fleet asks, too, that most
    // of the level's regions lie on its side); else it only shows a
    // stretch of the machine's regions outside the band.
    bool by_itself;
};

constexpr double kLevelShare = 0.12;

// The machine's levels with a latency that lie outside the fleet's spread,
// among fleets of kLeastMachines latencies of the level or more, in order
// of the levels. A level is compared only where its capacity and the one
// below it are the fleet's within kSameCapacity: its latency is fitted
// between them.
constexpr double kSameCapacity = 1.5;
std::vector<LevelDifference> level_differences(const LevelReport& machine,
                                               const std::vector<FleetLevel>& fleet);

// "memory 1.22x the fleet's median (134 ns against 110 ns)".
std::string level_difference_text(const LevelDifference& difference);
