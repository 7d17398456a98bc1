// The share model's fits over a ladder: its sums, one level fitted over a
// range of regions, and every level fitted for a set of capacities.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "level_constants.h"
#include "level_types.h"

// The ladder as the fits need it: its regions in order, and sums from
// each point to the last of 1 (count), 1/y, 1/(Ry), 1/y^2, 1/(Ry^2) and 1/(R^2 y^2)
// (R the region, y its latency), so that any run of regions is summed in
// O(1). Summed from the large regions down: their terms are the smallest,
// and a run's sum is the difference of two sums that differ by its own
// terms, not by the far larger ones of the small regions.
//
// Inside the level from `low` to `high`, every smaller level is full: at
// region R they serve K/R of the latency, K the sum of their capacities
// times their latencies, and the level itself serves (1 - low/R) of the
// loads. The model at R is then L(1 - low/R) + K/R, and its relative error
// 1 - v - L u with u = (1 - low/R)/y and v = K/(Ry): least squares gives
// L = sum u(1 - v) / sum u^2, and every sum is one of the above.
struct LadderSums {
    std::vector<double> regions;  // of the points, ascending
    // From each point on (one more than the points, the last 0): how many
    // points, and the sums of 1/y, 1/(Ry), 1/y^2, 1/(Ry^2) and 1/(R^2 y^2).
    std::vector<double> count, over_y, over_ry, over_y2, over_ry2, over_r2y2;

    LadderSums() = default;
    explicit LadderSums(const std::vector<LadderPoint>& sorted);
};

// What one point adds to each of the sums: 1/y, 1/(Ry), 1/y^2, 1/(Ry^2)
// and 1/(R^2 y^2), worked out once for a ladder judged many times.
struct PointTerms {
    double over_y, over_ry, over_y2, over_ry2, over_r2y2;
};

PointTerms terms_of(const LadderPoint& point);

// `sums` made over the points `used` of (indices into `points`, ascending),
// each adding its `terms`: the same sums as LadderSums over those points,
// without a division, in the space `sums` already has.
void sum_points(const std::vector<LadderPoint>& points, const std::vector<PointTerms>& terms,
                const std::vector<size_t>& used, LadderSums& sums);

// One level fitted to the points in (low, high], the smaller levels
// adding `known` (K above).
struct RangeFit {
    double latency = kNone;
    size_t count = 0;  // the points inside
    double error = 0;  // their sum of squared relative errors
};

RangeFit fit_range(const LadderSums& ladder, double low, double high, double known);
// The same over the points from index `i` to before `k`: those in (low, high]
// when `i` and `k` are where they start and end.
// Inline: the capacity search makes thousands in a row.
inline RangeFit fit_points(const LadderSums& ladder, size_t i, size_t k, double low, double known)
{
    RangeFit fit;
    fit.count = k - i;
    if (k == i)
        return fit;
    auto sum = [i, k](const std::vector<double>& s) { return s[i] - s[k]; };
    double sum_u = sum(ladder.over_y) - low * sum(ladder.over_ry);
    double sum_v = known * sum(ladder.over_ry);
    double sum_uv = known * (sum(ladder.over_ry2) - low * sum(ladder.over_r2y2));
    double sum_uu = sum(ladder.over_y2) - 2 * low * sum(ladder.over_ry2) + low * low * sum(ladder.over_r2y2);
    double sum_vv = known * known * sum(ladder.over_r2y2);
    if (!(sum_uu > 0)) {  // u is above 0 at every point inside; only rounding gets here
        fit.count = 0;
        return fit;
    }
    fit.latency = (sum_u - sum_uv) / sum_uu;
    double error = sum(ladder.count) - 2 * sum_v - 2 * fit.latency * sum_u + sum_vv + 2 * fit.latency * sum_uv
        + fit.latency * fit.latency * sum_uu;
    fit.error = std::max(error, 0.0);
    return fit;
}

// Every level fitted, smallest first: one per capacity, then the level past
// the last. A level no point falls in is left out (the next level serves its
// share) and has no latency.
struct LevelsFit {
    std::vector<double> latency;  // NaN where no point falls in the level
    std::vector<size_t> count;
    std::vector<double> low;  // where each level's points start (the last level before it with points)
    std::vector<double> known;
    double error = 0;

    // Every level has `least` points or more, and each is `step` times as
    // slow as the one below.
    bool steps(size_t least, double step) const
    {
        for (size_t i = 0; i < latency.size(); ++i)
            if (count[i] < least || (i > 0 && !(latency[i] >= step * latency[i - 1])))
                return false;
        return !latency.empty() && latency[0] > 0;
    }
};

LevelsFit fit_levels(const LadderSums& ladder, const std::vector<double>& capacities);
// The same into `fit`, in the space it already has.
void fit_levels(const LadderSums& ladder, const std::vector<double>& capacities, LevelsFit& fit);
