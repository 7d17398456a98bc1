// The fleet's median per cache level and memory, and a machine whose cache
// steps lie elsewhere than the fleet's.
#pragma once

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fleet_bands.h"
#include "fleet_rule.h"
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
    // Of the machines' capacities (above 0), as powers of two: where a
    // cache's step lies over the kind.
    Spread capacity{};
};

// Each level any machine has, in order (L1, L2, ..., memory): the medians
// over the machines that have a level of that name.
std::vector<FleetLevel> fleet_levels(const std::vector<const LevelReport*>& machines);

struct StepDifference {
    std::string level;
    int64_t capacity_kb;  // the machine's
    int64_t fleet_kb;     // the fleet's median
};

// The machine's caches whose capacities (above 0) lie outside the kind's
// spread of that cache's capacity (FleetLevel::capacity), by any factor
// beyond it, in order of the levels.
std::vector<StepDifference> step_differences(const LevelReport& machine,
                                             const std::vector<FleetLevel>& fleet);

// "L3 share 8M, the fleet's 32M".
std::string step_text(const StepDifference& step);

// A level of a machine as the fleet compares it: the median, over the
// regions its row was estimated from (less those its levels left out), of
// the machine's latency over the fleet's median there. Steadier than the
// row's own latency, which the estimate may give at one end of a level
// that rises inside itself, and it stands on the regions the band judges.
// One per level of `levels` (NaN with fewer than kLeastRatioRegions
// regions); a level whose regions give no one latency has its ratio all
// the same: its regions are the machine's as much.
std::vector<double> level_ratios(const LevelReport& levels, const std::vector<CurvePoint>& curve,
                                 const std::vector<int64_t>& left_out_kb,
                                 const std::vector<RegionBand>& bands);

// Whether the machine's level `index` may be compared with the fleet's: its
// capacity and the one below it are the fleet's within kSameCapacity or
// within the kind's spread of them (its latency is fitted between them,
// and moves with them).
bool comparable_level(const LevelReport& machine, const std::vector<FleetLevel>& fleet, size_t index);

// Per level of `fleet`, the spread of the machines' level ratios
// (`ratios[m]`: level_ratios of machine m), over those whose level is
// comparable.
std::vector<Spread> level_spreads(const std::vector<const LevelReport*>& machines,
                                  const std::vector<std::vector<double>>& ratios,
                                  const std::vector<FleetLevel>& fleet);

// A level of a machine whose ratio lies outside the kind's spread of that
// level, by the rule a region is judged by (outside_spread).
struct LevelDifference {
    std::string level;
    double latency_ns;          // the machine's row
    double fleet_ns;            // the fleet's median row
    double ratio;               // its level ratio (level_ratios)
    double kind_ratio;          // the kind's median of it
    int64_t first_kb, last_kb;  // the regions of the machine's row
    bool slower;
    // Most of the level's regions lie on its side of the band (by
    // kShiftedShare or more): the level as a whole names the machine by
    // itself; else it only shows a stretch of its regions outside the band.
    // level_differences leaves it false; analyse_fleet sets it.
    bool by_itself;
};

// The machine's comparable levels (`ratios`: its level_ratios) that lie
// outside the kind's spread (`spreads`, level_spreads), among spreads of
// kLeastMachines machines or more, in order of the levels.
std::vector<LevelDifference> level_differences(const LevelReport& machine, const std::vector<double>& ratios,
                                               const std::vector<FleetLevel>& fleet,
                                               const std::vector<Spread>& spreads);

// "memory 1.22x the fleet's median over 64M-1G (its row 134 ns, the
// fleet's 110 ns)".
std::string level_difference_text(const LevelDifference& difference);
