#include "level_fit.h"

#include <algorithm>

LadderSums::LadderSums(const std::vector<LadderPoint>& sorted)
{
    for (const LadderPoint& p : sorted)
        regions.push_back(static_cast<double>(p.region_kb));
    for (std::vector<double>* sum : {&n, &a, &b, &c, &d, &e})
        sum->assign(sorted.size() + 1, 0.0);
    for (size_t i = sorted.size(); i-- > 0;) {
        PointTerms t = terms_of(sorted[i]);
        n[i] = n[i + 1] + 1;
        a[i] = a[i + 1] + t.a;
        b[i] = b[i + 1] + t.b;
        c[i] = c[i + 1] + t.c;
        d[i] = d[i + 1] + t.d;
        e[i] = e[i + 1] + t.e;
    }
}

PointTerms terms_of(const LadderPoint& point)
{
    double r = static_cast<double>(point.region_kb), y = point.latency_ns;
    return {1 / y, 1 / (r * y), 1 / (y * y), 1 / (r * y * y), 1 / (r * r * y * y)};
}

void sum_points(const std::vector<LadderPoint>& points, const std::vector<PointTerms>& terms,
                const std::vector<size_t>& used, LadderSums& sums)
{
    const size_t count = used.size();
    sums.regions.resize(count);
    for (std::vector<double>* sum : {&sums.n, &sums.a, &sums.b, &sums.c, &sums.d, &sums.e})
        sum->resize(count + 1);
    // Summed as LadderSums sums them, from the last point down, each sum kept
    // in a register on the way.
    double n = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
    for (size_t q = count + 1; q-- > 0;) {
        if (q < count) {
            const PointTerms& t = terms[used[q]];
            sums.regions[q] = static_cast<double>(points[used[q]].region_kb);
            n += 1;
            a += t.a;
            b += t.b;
            c += t.c;
            d += t.d;
            e += t.e;
        }
        sums.n[q] = n;
        sums.a[q] = a;
        sums.b[q] = b;
        sums.c[q] = c;
        sums.d[q] = d;
        sums.e[q] = e;
    }
}

RangeFit fit_range(const LadderSums& ladder, double low, double high, double known)
{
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
        if (level.count == 0)
            continue;
        fit.error += level.error;
        if (i < capacities.size())
            known += (high - low) * level.latency;
        low = high;
    }
}
