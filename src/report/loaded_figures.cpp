/*
 * Boils a machine's loaded rows down to its figures in two passes over the same rows. The first
 * pass picks the idle step and each mix's peak and slowest step; the second needs that idle
 * latency to set the bar a knee has to reach. Several runs go through the merge first, which
 * leaves one row per step and so lets the figures be taken as if from a single run.
 */
#include "loaded_figures.h"

#include <algorithm>

namespace {

// Sorts its own copy, so the caller's order is kept. It needs at least one value: with none, the
// even branch would index before the start.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

LoadedFigures loaded_figures(const std::vector<LoadedRow>& rows)
{
    LoadedFigures figures;
    for (const LoadedRow& row : rows) {
        // A negative delay marks the idle step, which takes no part in the mixes.
        if (row.delay < 0) {
            figures.idle = row;
            continue;
        }
        auto mix = std::find_if(figures.mixes.begin(), figures.mixes.end(),
                                [&](const MixFigures& m) { return m.mix == row.mix; });
        if (mix == figures.mixes.end()) {
            // The first row of a mix stands as both its peak and its slowest step. Later rows
            // replace it only when strictly higher, so a tie keeps the earlier step.
            figures.mixes.push_back({row.mix, row, std::nullopt, row});
            continue;
        }
        if (row.bandwidth_gbs > mix->peak.bandwidth_gbs)
            mix->peak = row;
        if (row.latency_ns > mix->slowest.latency_ns)
            mix->slowest = row;
    }
    if (!figures.idle)
        return figures;
    double knee_ns = kKneeFactor * figures.idle->latency_ns;
    // With an idle latency of 90 ns the bar is 180 ns: of steps at 200 ns and 60 GB/s, 190 ns and
    // 50 GB/s, and 120 ns and 40 GB/s, the second is the knee.
    for (MixFigures& mix : figures.mixes)
        for (const LoadedRow& row : rows)
            if (row.mix == mix.mix && row.latency_ns >= knee_ns
                && (!mix.knee || row.bandwidth_gbs < mix.knee->bandwidth_gbs))
                mix.knee = row;
    return figures;
}

std::vector<LoadedRow> merge_loaded_runs(const std::vector<std::vector<LoadedRow>>& runs)
{
    std::vector<LoadedRow> merged;
    for (const std::vector<LoadedRow>& run : runs)
        for (const LoadedRow& row : run) {
            bool seen = std::any_of(merged.begin(), merged.end(), [&](const LoadedRow& m) {
                return m.mix == row.mix && m.delay == row.delay;
            });
            if (seen)
                continue;
            std::vector<double> gbs, ns;
            for (const std::vector<LoadedRow>& other : runs)
                for (const LoadedRow& same : other)
                    if (same.mix == row.mix && same.delay == row.delay) {
                        gbs.push_back(same.bandwidth_gbs);
                        ns.push_back(same.latency_ns);
                    }
            // The thread count and the line number stay those of the first run that has the step;
            // only the two measured values become medians.
            LoadedRow step = row;
            step.bandwidth_gbs = median(gbs);
            step.latency_ns = median(ns);
            merged.push_back(step);
        }
    return merged;
}
