/*
 * Turns a ladder's points into sums running from each point to the end, and fits the levels of the
 * share model from differences of those sums. The sums are built straight from the points or, for
 * a chosen subset, from terms worked out beforehand; both give the same layout, so the fits work
 * on either. Levels are fitted smallest first, since each passes its share of the latency on to
 * the next.
 */
#include "level_fit.h"

#include <algorithm>

LadderSums::LadderSums(const std::vector<LadderPoint>& sorted)
{
    for (const LadderPoint& p : sorted)
        regions.push_back(static_cast<double>(p.region_kb));
    for (std::vector<double>* sum : {&count, &over_y, &over_ry, &over_y2, &over_ry2, &over_r2y2})
        sum->assign(sorted.size() + 1, 0.0);
    for (size_t i = sorted.size(); i-- > 0;) {
        PointTerms t = terms_of(sorted[i]);
        count[i] = count[i + 1] + 1;
        over_y[i] = over_y[i + 1] + t.over_y;
        over_ry[i] = over_ry[i + 1] + t.over_ry;
        over_y2[i] = over_y2[i + 1] + t.over_y2;
        over_ry2[i] = over_ry2[i + 1] + t.over_ry2;
        over_r2y2[i] = over_r2y2[i + 1] + t.over_r2y2;
    }
}

// Region and latency must not be 0: an infinite term makes the difference of two sums NaN. Region
// 4 at latency 2 gives 0.5, 0.125, 0.25, 0.0625 and 0.015625.
PointTerms terms_of(const LadderPoint& point)
{
    double r = static_cast<double>(point.region_kb), y = point.latency_ns;
    return {1 / y, 1 / (r * y), 1 / (y * y), 1 / (r * y * y), 1 / (r * r * y * y)};
}

// `terms` is indexed as `points` is, not as `used`.
void sum_points(const std::vector<LadderPoint>& points, const std::vector<PointTerms>& terms,
                const std::vector<size_t>& used, LadderSums& sums)
{
    const size_t used_count = used.size();
    sums.regions.resize(used_count);
    for (std::vector<double>* sum :
         {&sums.count, &sums.over_y, &sums.over_ry, &sums.over_y2, &sums.over_ry2, &sums.over_r2y2})
        sum->resize(used_count + 1);
    // Summed as LadderSums sums them, from the last point down, each sum kept
    // in a register on the way.
    double count = 0, over_y = 0, over_ry = 0, over_y2 = 0, over_ry2 = 0, over_r2y2 = 0;
    // Starts one past the last point, so that the closing 0 is written too: `resize` keeps old
    // values when `sums` is used again.
    for (size_t q = used_count + 1; q-- > 0;) {
        if (q < used_count) {
            const PointTerms& t = terms[used[q]];
            sums.regions[q] = static_cast<double>(points[used[q]].region_kb);
            count += 1;
            over_y += t.over_y;
            over_ry += t.over_ry;
            over_y2 += t.over_y2;
            over_ry2 += t.over_ry2;
            over_r2y2 += t.over_r2y2;
        }
        sums.count[q] = count;
        sums.over_y[q] = over_y;
        sums.over_ry[q] = over_ry;
        sums.over_y2[q] = over_y2;
        sums.over_ry2[q] = over_ry2;
        sums.over_r2y2[q] = over_r2y2;
    }
}

RangeFit fit_range(const LadderSums& ladder, double low, double high, double known)
{
    // A region equal to `low` belongs to the level below, one equal to `high` to this one: of 32,
    // 64, 128 and 256, the range (32, 256] takes the last three.
    auto first = std::upper_bound(ladder.regions.begin(), ladder.regions.end(), low);
    auto last = std::upper_bound(first, ladder.regions.end(), high);
    return fit_points(ladder, static_cast<size_t>(first - ladder.regions.begin()),
                      static_cast<size_t>(last - ladder.regions.begin()), low, known);
}

LevelsFit fit_levels(const LadderSums& ladder, const std::vector<double>& capacities)
{
    LevelsFit fit;
    fit_levels(ladder, capacities, fit);
    return fit;
}

void fit_levels(const LadderSums& ladder, const std::vector<double>& capacities, LevelsFit& fit)
{
    fit.latency.clear();
    fit.count.clear();
    fit.low.clear();
    fit.known.clear();
    fit.latency.reserve(capacities.size() + 1);
    fit.count.reserve(capacities.size() + 1);
    fit.low.reserve(capacities.size() + 1);
    fit.known.reserve(capacities.size() + 1);
    fit.error = 0;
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
        // `low` and `known` stay as they are, so the next level's range also covers this one's.
        if (level.count == 0)
            continue;
        fit.error += level.error;
        // With capacities 32 and 256 at latencies 1 and 4, `known` goes from 0 to 32, then to 32 +
        // 224 * 4 = 928.
        if (i < capacities.size())
            known += (high - low) * level.latency;
        low = high;
    }
}
