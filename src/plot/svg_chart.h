// The latency chart as a self-contained SVG 1.1 document.
#pragma once

#include <string>
#include <vector>

#include "cache_sizes.h"
#include "result_file.h"

struct ChartSeries {
    std::string label;
    std::vector<ResultPoint> points;  // finite latencies, in table order
};

struct ChartOptions {
    std::string title = "Memory latency";
    bool log_y = false;
    std::vector<CacheLevel> caches;  // dashed vertical lines, when given
};

// The plot area inside the picture of 900 x 540 SVG user units, which grows
// wider for a legend of many series or long names. The x axis spans the
// powers of two around the regions, base-2 logarithmic; the y axis runs from
// 0 (or the decade below the lowest latency, with log_y) to the round tick
// at or above the highest.
constexpr double kChartWidth = 900, kChartHeight = 540;
constexpr double kPlotLeft = 80, kPlotRight = 720, kPlotTop = 50, kPlotBottom = 470;

// Every series needs at least one point, and latencies within the range of
// result_file.h; with log_y every latency is > 0. Each series has its own
// look (series_style.h) and is drawn in a <g class="series">.
std::string render_chart(const std::vector<ChartSeries>& series, const ChartOptions& options);
