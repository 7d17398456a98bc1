// Where the chart puts a region size and a latency: the axes' ranges, and
// the mapping from values to SVG user units in the plot area.
#pragma once

#include <vector>

#include "svg_chart.h"

struct Scales {
    int x_low_log2, x_high_log2;  // the x axis, powers of two of KiB
    std::vector<double> y_ticks;  // first and last are the ends of the axis
    bool log_y;

    double x(double size_kb) const;
    double y(double latency) const;
};

// The axes around every region and every latency of the series: a merged
// series' lowest and highest runs as well as its medians.
Scales make_scales(const std::vector<ChartSeries>& series, bool log_y);
