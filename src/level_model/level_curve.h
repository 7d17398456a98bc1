// The curve real hierarchies follow (docs/level-model.md): each cache's
// share of the loads falls off softly as the region fills it, with a
// softness fitted per cache; a level's own latency may rise inside it (a
// large cache's far slices, memory's tiers). Fitted by least squares on the
// relative error, latencies and rises linear, the softness searched.
#pragma once

#include <cstddef>
#include <vector>

#include "level_constants.h"
#include "level_types.h"

struct CurveLevel {
    double low = 0,
           high = 0;        // where its own loads' latency may change: from the level below's end to its own
    double at = 0;          // where `latency` is the level's: the middle of its regions (memory: the largest)
    double latency = 0;     // its own loads' latency at `at`
    double rise = 0;        // what that latency grows by per doubling of the region, from `low` to `high`;
                            // tiered, what a load past `low` pays more
    bool may_rise = false;  // fitted with a rise
    bool tiered = false;    // memory in two tiers: the rise is the share of the loads past `low`, 1 - low/R
};

struct CurveFit {
    std::vector<double> capacities;  // one per cache, ascending
    std::vector<double>
        softness;  // one per cache: its ways as the share falls off (fewer, softer), or kHardStep
    std::vector<CurveLevel> levels;  // one per cache, then the level past the last
    bool top_is_memory = true;       // the level past the last cache is memory, not a cache never left
    double error = 0;                // the sum of squared relative errors over the points fitted
    bool solved = false;
};

// The share of the loads of a walk over `r` KiB that the caches up to and
// including `cache` serve.
double served_up_to(const CurveFit& fit, size_t cache, double r);

// The fitted curve at region `r`.
double curve_at(const CurveFit& fit, double r);

// The latency of level `level`'s own loads at region `r`.
double level_latency_at(const CurveFit& fit, size_t level, double r);

// A ladder as the curve's fits take it: its points, the capacities, and
// what the caches up to each serve at each point for each softness the
// fits try, worked out once.
struct CurveLadder {
    const std::vector<LadderPoint>* points = nullptr;  // ascending
    std::vector<double> capacities;                    // ascending
    bool top_is_memory = true;
    std::vector<double> served;  // [(cache * softnesses + softness) * points + point]
    std::vector<double> logs;    // of each point's region, base 2
    double noise_error = 0;      // what the points' noise alone leaves in a fit's error over all of them
    // Merged runs agree at the largest region: it is the machine's, and one
    // region past the near tier of memory shows the far one.
    bool largest_agrees = false;
};

// `noise`: the points' own, as a fraction (a standard deviation).
CurveLadder curve_ladder(const std::vector<LadderPoint>& points, const std::vector<double>& capacities,
                         bool top_is_memory, double noise);

// The curve over the points `used` (indices into the ladder's points,
// ascending). The levels marked in `rising` (one per cache, then the level
// past the last) may rise inside themselves where `least_rising` of the
// points or more lie inside them. The softness of each cache is searched,
// or, with `softness` (one per cache, as CurveFit::softness), taken as it is.
CurveFit fit_curve(const CurveLadder& ladder, const std::vector<size_t>& used,
                   const std::vector<char>& rising, size_t least_rising,
                   const std::vector<double>* softness = nullptr);
