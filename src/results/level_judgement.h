// Which levels of a ladder show a latency their regions stand behind, and
// why the others do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level_estimate.h"
#include "level_fit.h"

// A level shows its own latency over at least this many regions.
inline constexpr size_t kLeastRegions = 2;

struct Verdict {
    std::vector<LadderPoint> used;     // the points the fit stands on: all but those left out
    LevelsFit fit;                     // of the capacities kept, over `used`
    std::vector<double> kept;          // the capacities kept in the fit
    std::vector<size_t> fitted_as;     // each level's index in the fit; kept.size() + 1 when merged
    std::vector<std::string> missing;  // each level's reason; "" where it shows a latency
    std::vector<LatencyRange> range;   // each level's, where its reason gives one
    std::vector<int64_t> left_out_kb;  // the regions left out of the fit as disturbed, ascending
    double noise = 0;                  // the curve's, as a fraction
    double band = 1;                   // 1 + kNoiseSteps x the curve's noise: a step beyond it is a level's
    double agree = 1;                  // 1 + kAgreeSteps x the noise: a region beyond it is off the curve
    double fall = 1;                   // a fall from one region to a later one beyond it is no noise
};

// `points`: ascending, distinct, each latency above 0. `capacities`: one per
// cache, ascending; the level past the last is memory when `top_is_memory`,
// else a cache whose end the run did not reach. `huge_pages`: the run was
// on huge pages (a rise inside a level is then no page walks').
// With `noise_at_most` (a fraction, as Verdict::noise), the noise is taken
// as at most that and not judged again from the levels that agree: a quick
// first look, as at capacities tried.
Verdict judge_levels(const std::vector<LadderPoint>& points, const std::vector<double>& capacities,
                     bool top_is_memory, bool huge_pages, double noise_at_most = 0);
