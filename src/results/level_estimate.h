// Each cache level's own load latency, and memory's, estimated from a
// ladder of regions.
//
// In a random single-cycle walk over R bytes, part of the loads still hit
// the smaller levels. With capacities C1 < C2 < ... < Cn (C0 = 0), level i
// serves about (min(R, Ci) - min(R, Ci-1)) / R of the loads and memory the
// rest, and the latency at R is the sum of each level's latency weighted by
// its share. Each level's latency is fitted, smallest first, to the regions
// it ends in (Ci-1 < R <= Ci; memory: R > Cn), the smaller levels' shares
// taken at their own estimates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LadderPoint {
    int64_t region_kb;
    double latency_ns;
};

struct LevelEstimate {
    std::string name;     // "L1", "L2", "L3", ..., and "memory" last
    int64_t capacity_kb;  // the capacity the estimate used: the run's, as the curve shows it; 0 for memory
    int64_t given_kb;     // the capacity given; 0 when found from the curve, and for memory
    double latency_ns;    // the level's own load-to-use latency; NaN when no region falls in the level
    int64_t first_kb, last_kb;  // the regions it was estimated from
    size_t regions;             // how many; 0 when none
    // Why the level has no latency the curve can stand behind ("not seen in
    // this run: no region past 4M", "no step at 32M"); "" when latency_ns is
    // one. When it is not "", latency_ns is NaN.
    std::string missing;
};

struct LevelReport {
    std::vector<LevelEstimate> levels;  // the caches in order of size, then memory
    bool found_from_curve = false;      // no capacities were given: they are the curve's
    // Where the curve disagrees with the capacities given, or shows no
    // level below memory when none were given, one sentence each:
    // "L3: the curve shows about 9M of it, not the 16M given; that is what this run had"
    std::vector<std::string> notes;
};

// `ladder`: the regions with their latencies, any order, regions distinct.
// `capacities_kb`: the caches' capacities (any order, distinct, > 0); none
// to find them from the curve.
LevelReport estimate_levels(const std::vector<LadderPoint>& ladder,
                            const std::vector<int64_t>& capacities_kb);
