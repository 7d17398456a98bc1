// The level model's data: a ladder's points, each level's estimate, the
// report of them all, and the options of an estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct LadderPoint {
    int64_t region_kb;
    double latency_ns;  // of a series of several runs, their median
    // Of a series of several runs: how many have the region, and the
    // fastest and the slowest of them; for one run, 1 and NaN.
    size_t runs = 1;
    double lowest_ns = std::numeric_limits<double>::quiet_NaN();
    double highest_ns = std::numeric_limits<double>::quiet_NaN();
};

// The fastest and the slowest of a level's regions, the smaller region
// first: what the regions show where they do not agree with one latency.
struct LatencyRange {
    int64_t from_kb = 0;  // 0 when there is no range
    double from_ns = std::numeric_limits<double>::quiet_NaN();
    int64_t to_kb = 0;
    double to_ns = std::numeric_limits<double>::quiet_NaN();

    bool operator==(const LatencyRange& other) const
    {
        return from_kb == other.from_kb && to_kb == other.to_kb
            && (from_kb == 0 || (from_ns == other.from_ns && to_ns == other.to_ns));
    }
};

struct LevelEstimate {
    std::string name;     // "L1", "L2", "L3", ..., and "memory" last
    int64_t capacity_kb;  // the capacity the estimate used: the run's, as the curve shows it; 0 for memory,
                          // and for a cache whose end the run did not reach
    int64_t given_kb;     // the capacity given; 0 when found from the curve, and for memory
    double latency_ns;    // the level's own load-to-use latency; NaN when `missing` says why not
    // The regions it was estimated from (for a level with no step at its
    // end, its own; the level above, estimated from both, has them too).
    int64_t first_kb, last_kb;
    size_t regions;  // how many; 0 when none
    // Why the level has no latency the curve can stand behind ("not seen in
    // this run: no region past 4M", "no step at 32M"); "" when latency_ns is
    // one. When it is not "", latency_ns is NaN.
    std::string missing;
    // With a reason that says the regions do not agree with one latency:
    // their range; else none (from_kb 0).
    LatencyRange range{};
    // The regions of the level left out of its fit as disturbed, ascending.
    std::vector<int64_t> left_out_kb{};
    // Memory in two tiers (a second socket's, a slower kind's): latency_ns is
    // the near tier's, far_ns the far tier's own, which the loads past
    // far_from_kb pay a growing share of; NaN and 0 otherwise.
    double far_ns = std::numeric_limits<double>::quiet_NaN();
    int64_t far_from_kb = 0;
};

struct LevelReport {
    std::vector<LevelEstimate> levels;  // the caches in order of size, then memory
    bool found_from_curve = false;      // no capacities were given: they are the curve's
    // Where the curve disagrees with the capacities given, shows no level
    // below memory when none were given, or falls from one level to a
    // later one, one sentence each:
    // "L3: the curve shows about 9M of it, not the 16M given; that is what this run had"
    std::vector<std::string> notes;
};

struct LevelOptions {
    // Measured on huge pages: no step in the curve is the TLB's reach. On
    // 4 KiB pages (latladder's own) a step may be, and page walks grow with
    // the region past it.
    bool huge_pages = false;
    // The capacities hold as given (those another run of the machine
    // showed): none is looked for smaller in this curve.
    bool capacities_fixed = false;
};
