/*
 * Turns a machine's curve into the stretches where it leaves the fleet's band, and words them. One
 * pass over the bands, smallest first, opens, extends and closes a stretch held at the back of the
 * result. Adjacency therefore means neighbours in the bands, not in the machine's own curve.
 */
#include "fleet_outliers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "caches/cache_sizes.h"

bool outside_band(double latency_ns, const RegionBand& band)
{
    // A median of 0 is never outside, which also keeps the ratios and logarithms taken later from
    // dividing by it.
    return band.median_ns > 0 && outside_spread(latency_ns, band_spread(band));
}

std::vector<OutlierStretch> outlier_stretches(const std::vector<CurvePoint>& machine,
                                              const std::vector<RegionBand>& bands,
                                              const std::vector<int64_t>& left_out_kb)
{
    std::unordered_map<int64_t, double> latency;
    for (const CurvePoint& p : machine)
        if (!std::binary_search(left_out_kb.begin(), left_out_kb.end(), p.region_kb))
            latency.emplace(p.region_kb, p.median_ns);
    std::vector<OutlierStretch> stretches;
    bool open = false;
    double furthest = 0;
    // A stretch enters the result when it opens, so one that ends too short is taken out again
    // here. With none open this changes nothing.
    auto close = [&]() {
        if (open && stretches.back().regions < kLeastAdjacent)
            stretches.pop_back();
        open = false;
    };
    for (const RegionBand& band : bands) {
        auto found = latency.find(band.region_kb);
        if (found == latency.end() || !outside_band(found->second, band)) {
            close();
            continue;
        }
        const double ns = found->second;
        const bool slower = ns > band.median_ns;
        // The logarithm weighs both sides alike: against 150 ns, 300 ns and 75 ns are equally far
        // off (0.69).
        const double off = std::fabs(std::log(ns / band.median_ns));
        // Crossing from slower to faster ends one stretch, and the same region then opens the
        // next.
        if (open && stretches.back().slower != slower)
            close();
        if (!open) {
            stretches.push_back(
                {band.region_kb, band.region_kb, 0, slower, band.region_kb, ns, band.median_ns});
            open = true;
            furthest = -1;
        }
        OutlierStretch& stretch = stretches.back();
        stretch.last_kb = band.region_kb;
        ++stretch.regions;
        if (off > furthest) {
            furthest = off;
            stretch.at_kb = band.region_kb;
            stretch.latency_ns = ns;
            stretch.fleet_ns = band.median_ns;
        }
    }
    // A stretch that reaches the largest region is still open here and must pass the length test
    // too.
    close();
    return stretches;
}

std::string fleet_ns_text(double ns)
{
    char text[48];
    const double size = std::fabs(ns);
    if (size >= 100)
        std::snprintf(text, sizeof text, "%.0f", ns);
    else if (size >= 10)
        std::snprintf(text, sizeof text, "%.1f", ns);
    else if (size >= 1)
        std::snprintf(text, sizeof text, "%.2f", ns);
    else
        std::snprintf(text, sizeof text, "%.3g", ns);
    return text;
}

std::string stretch_text(const OutlierStretch& stretch)
{
    char ratio[48];
    std::snprintf(ratio, sizeof ratio, "%.2fx", stretch.latency_ns / stretch.fleet_ns);
    return size_label(stretch.first_kb) + "-" + size_label(stretch.last_kb) + ", " + ratio
        + " the fleet's median (" + fleet_ns_text(stretch.latency_ns) + " ns against "
        + fleet_ns_text(stretch.fleet_ns) + " ns at " + size_label(stretch.at_kb) + ")";
}
