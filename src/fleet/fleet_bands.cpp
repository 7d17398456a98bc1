#include "fleet_bands.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

double median_of(std::vector<double> values)
{
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2;
}

double percentile_of(const std::vector<double>& sorted, double share)
{
    double at = share * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(std::floor(at));
    if (below + 1 >= sorted.size())
        return sorted.back();
    double part = at - static_cast<double>(below);
    return sorted[below] + part * (sorted[below + 1] - sorted[below]);
}

std::vector<RegionBand> fleet_bands(const std::vector<const std::vector<CurvePoint>*>& machines,
                                    const std::vector<const std::vector<int64_t>*>& left_out_kb)
{
    // Each region's latencies, one per machine that has it.
    std::unordered_map<int64_t, std::vector<double>> latencies;
    for (size_t m = 0; m < machines.size(); ++m)
        for (const CurvePoint& p : *machines[m]) {
            if (m < left_out_kb.size()
                && std::binary_search(left_out_kb[m]->begin(), left_out_kb[m]->end(), p.region_kb))
                continue;
            latencies[p.region_kb].push_back(p.median_ns);
        }
    std::vector<RegionBand> bands;
    bands.reserve(latencies.size());
    for (auto& [region_kb, values] : latencies) {
        std::sort(values.begin(), values.end());
        RegionBand band{region_kb,
                        values.size(),
                        median_of(values),
                        0,
                        percentile_of(values, 0.05),
                        percentile_of(values, 0.95)};
        std::vector<double> deviations;
        deviations.reserve(values.size());
        for (double v : values)
            deviations.push_back(std::fabs(v - band.median_ns));
        band.mad_ns = median_of(std::move(deviations));
        bands.push_back(band);
    }
    std::sort(bands.begin(), bands.end(),
              [](const RegionBand& a, const RegionBand& b) { return a.region_kb < b.region_kb; });
    return bands;
}
