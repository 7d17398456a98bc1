/*
 * Fits one latency per level by least squares in closed form. The ladder's sums exist beforehand,
 * so a range costs two binary searches and a few subtractions, however many regions it holds.
 * Levels are fitted smallest first, as each takes the smaller ones' latencies as fixed.
 */
#include "level_fit.h"

#include <algorithm>

RangeFit fit_range(const LadderSums& ladder, double low, double high, double known)
{
    auto first = std::upper_bound(ladder.regions.begin(), ladder.regions.end(), low);
    auto last = std::upper_bound(first, ladder.regions.end(), high);
    size_t i = static_cast<size_t>(first - ladder.regions.begin());
    size_t k = static_cast<size_t>(last - ladder.regions.begin());
    RangeFit fit;
    fit.count = k - i;
    if (k == i)
        return fit;
    // An entry sums from its index to the end, so the difference covers regions i to k - 1.
    auto sum = [i, k](const std::vector<double>& s) { return s[i] - s[k]; };
    double sum_u = sum(ladder.a) - low * sum(ladder.b);
    double sum_v = known * sum(ladder.b);
    double sum_uv = known * (sum(ladder.d) - low * sum(ladder.e));
    double sum_uu = sum(ladder.c) - 2 * low * sum(ladder.d) + low * low * sum(ladder.e);
    double sum_vv = known * known * sum(ladder.e);
    if (!(sum_uu > 0)) {  // u is above 0 at every point inside; only rounding gets here
        fit.count = 0;
        return fit;
    }
    fit.latency = (sum_u - sum_uv) / sum_uu;
    double error = sum(ladder.n) - 2 * sum_v - 2 * fit.latency * sum_u + sum_vv + 2 * fit.latency * sum_uv
        + fit.latency * fit.latency * sum_uu;
    fit.error = std::max(error, 0.0);
    return fit;
}

LevelsFit fit_levels(const LadderSums& ladder, const std::vector<double>& capacities)
{
    LevelsFit fit;
    double low = 0, known = 0;
    for (size_t i = 0; i <= capacities.size(); ++i) {
        double high = kNoEnd;  // the last level has no end
        if (i < capacities.size())
            high = capacities[i];
        RangeFit level = fit_range(ladder, low, high, known);
        fit.latency.push_back(level.latency);
        fit.count.push_back(level.count);
        fit.low.push_back(low);
        fit.known.push_back(known);
        // With nothing to fit, low and known stay put, so the next level's range takes in this
        // one's too.
        if (level.count == 0)
            continue;
        fit.error += level.error;
        // With 32K at 1 ns and 256K at 4 ns, known is 32 + 224 * 4 = 928, which at 1024K makes
        // 0.91 ns of the load.
        if (i < capacities.size())
            known += (high - low) * level.latency;
        low = high;
    }
    return fit;
}
