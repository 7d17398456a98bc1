/*
 * Turns the latency curves of several machines into one band per region, and holds the statistics
 * used for that. fleet_bands gathers the latencies by region and passes each group to spread_of,
 * which takes the median, then the MAD, then percentiles of the values within spread_limit.
 * outside_spread applies that same limit, so values trimmed from the percentiles are the ones it
 * reports as outside.
 */
#include "fleet_bands.h"

#include <algorithm>
#include <unordered_map>

#include "fleet_rule.h"

double median_of(std::vector<double> values)
{
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    // nth_element leaves nothing larger before the middle, so the largest there is the lower
    // middle value: 4, 1, 3, 2 gives 2 and 3, hence 2.5.
    double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double percentile_of(const std::vector<double>& sorted, double share)
{
    // Five values at share 0.95 give position 3.8: the fourth value plus 0.8 of the step to the
    // fifth.
    double at = share * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(std::floor(at));
    if (below + 1 >= sorted.size())
        return sorted.back();
    double part = at - static_cast<double>(below);
    return sorted[below] + part * (sorted[below + 1] - sorted[below]);
}

double spread_limit(const Spread& spread)
{
    // The least share keeps a limit above zero when the MAD is 0, as when most machines agree
    // exactly.
    return std::max(kMadMultiple * spread.mad, spread.least_share * std::fabs(spread.median));
}

Spread spread_of(std::vector<double> values, double least_share)
{
    // Infinities go as well as NaN, which would break the ordering that sort needs.
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
                 values.end());
    Spread spread;
    spread.least_share = least_share;
    spread.count = values.size();
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    spread.median = median_of(values);
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values)
        deviations.push_back(std::fabs(v - spread.median));
    spread.mad = median_of(std::move(deviations));
    // The percentiles of the values within the limit: a share of the
    // machines off together (two slow ones of ten) would hold each other
    // inside percentiles of them all.
    const double limit = spread_limit(spread);
    // Filled in sorted order, as percentile_of requires.
    std::vector<double> within;
    within.reserve(values.size());
    for (double v : values)
        if (std::fabs(v - spread.median) <= limit)
            within.push_back(v);
    spread.p5 = percentile_of(within, 0.05);
    spread.p95 = percentile_of(within, 0.95);
    return spread;
}

bool outside_spread(double value, const Spread& spread)
{
    // An empty spread has a NaN median and puts nothing outside; a value exactly at the limit is
    // inside.
    return std::isfinite(spread.median) && std::fabs(value - spread.median) > spread_limit(spread);
}

Spread band_spread(const RegionBand& band)
{
    return {band.machines, band.median_ns, band.mad_ns, band.p5_ns, band.p95_ns, kLeastShare};
}

std::vector<RegionBand> fleet_bands(const std::vector<const std::vector<CurvePoint>*>& machines,
                                    const std::vector<const std::vector<int64_t>*>& left_out_kb)
{
    // Each region's latencies, one per machine that has it.
    std::unordered_map<int64_t, std::vector<double>> latencies;
    for (size_t m = 0; m < machines.size(); ++m)
        for (const CurvePoint& p : *machines[m]) {
            // binary_search relies on each list being ascending. A region that every machine
            // leaves out gets no band.
            if (m < left_out_kb.size()
                && std::binary_search(left_out_kb[m]->begin(), left_out_kb[m]->end(), p.region_kb))
                continue;
            latencies[p.region_kb].push_back(p.median_ns);
        }
    std::vector<RegionBand> bands;
    bands.reserve(latencies.size());
    for (auto& [region_kb, values] : latencies) {
        // Counted before the move below empties the vector.
        const size_t count = values.size();
        Spread spread = spread_of(std::move(values), kLeastShare);
        bands.push_back({region_kb, count, spread.median, spread.mad, spread.p5, spread.p95});
    }
    // The map's iteration order is unspecified.
    std::sort(bands.begin(), bands.end(),
              [](const RegionBand& a, const RegionBand& b) { return a.region_kb < b.region_kb; });
    return bands;
}
