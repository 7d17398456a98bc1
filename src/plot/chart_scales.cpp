/*
 * Fits the axes to the data once, in make_scales, after which x and y map values linearly or by
 * logarithm into the plot area. Neither clamps, so a value outside the axis lands outside the
 * plot.
 */
#include "chart_scales.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chart_axes.h"

double Scales::x(double size_kb) const
{
    double t = (std::log2(size_kb) - x_low_log2) / (x_high_log2 - x_low_log2);
    return kPlotLeft + t * (kPlotRight - kPlotLeft);
}

double Scales::y(double latency) const
{
    double low = y_ticks.front(), high = y_ticks.back();
    double t = log_y ? (std::log10(latency) - std::log10(low)) / (std::log10(high) - std::log10(low))
                     : (latency - low) / (high - low);
    // SVG's y grows downwards, so a higher latency is subtracted from the bottom edge.
    return kPlotBottom - t * (kPlotBottom - kPlotTop);
}

Scales make_scales(const std::vector<ChartSeries>& series, bool log_y)
{
    // There must be at least one point: with none, max_kb stays 0, whose logarithm is not finite.
    double min_kb = std::numeric_limits<double>::max(), max_kb = 0;
    double min_ns = std::numeric_limits<double>::max(), max_ns = 0;
    for (const ChartSeries& s : series) {
        for (const SeriesPoint& p : s.points) {
            min_kb = std::min(min_kb, static_cast<double>(p.region_kb));
            max_kb = std::max(max_kb, static_cast<double>(p.region_kb));
            min_ns = std::min(min_ns, p.lowest_ns);
            max_ns = std::max(max_ns, p.highest_ns);
        }
    }
    Scales scales{};
    scales.x_low_log2 = static_cast<int>(std::floor(std::log2(min_kb)));
    scales.x_high_log2 = static_cast<int>(std::ceil(std::log2(max_kb)));
    // With 64 KiB as the single size both ends are 6; the high end becomes 7, or x would divide by
    // zero.
    if (scales.x_high_log2 <= scales.x_low_log2)
        scales.x_high_log2 = scales.x_low_log2 + 1;
    scales.log_y = log_y;
    scales.y_ticks = log_y ? decade_ticks(min_ns, max_ns) : linear_ticks(max_ns);
    return scales;
}
