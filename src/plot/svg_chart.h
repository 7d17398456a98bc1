// The latency chart as a self-contained SVG 1.1 document.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "caches/cache_sizes.h"
#include "page_pairs.h"
#include "results/result_file.h"
#include "results/run_series.h"

// A series as the chart draws it: a file's points (each the one run it has:
// lowest, median and highest the same), or runs merged with --series.
struct ChartSeries {
    std::string label;
    std::vector<SeriesPoint> points;  // finite latencies, in table order
    bool merged = false;              // given with --series, even when it is one run
    size_t run_count = 1;             // the runs merged
};

// The series of one file outside --series, drawn as its points are.
ChartSeries file_series(std::string label, const std::vector<ResultPoint>& points);

struct ChartOptions {
    std::string title = "Memory latency";
    bool log_y = true;                 // false: a linear axis from 0
    std::vector<CacheLevel> caches;    // dashed vertical lines, when given
    std::vector<PagePair> page_pairs;  // indices into the series; each series in one pair at most
};

// The plot area inside the picture of 900 x 540 SVG user units, which grows
// wider for a legend of many series or long names. The x axis spans the
// powers of two around the regions, base-2 logarithmic; the y axis runs from
// the decade at or below the lowest latency (0 without log_y) to the
// decade (round tick) at or above the highest.
constexpr double kChartWidth = 900, kChartHeight = 540;
constexpr double kPlotLeft = 80, kPlotRight = 720, kPlotTop = 50, kPlotBottom = 470;

// Every series needs at least one point, and latencies within the range of
// result_file.h; with log_y every latency is > 0. Each series has its own
// look (series_style.h) and is drawn in a <g class="series">: a line through
// its points and a marker at each, with the value as a tooltip.
//
// A merged series is drawn in order of region size, its line and markers at
// the medians, beneath them a band from the lowest to the highest run (a
// <polygon> in the series' colour, evenly filled, all of them in a <g
// class="bands"> before every series' line); its tooltips add the spread
// and the runs of each region ("4096 KiB: 16.4 ns, 15.9–17.1 over 3 runs"),
// its legend name the run count ("zen3 (3 runs)"), and the legend ends
// with an entry that says what a band spans. A chart without a merged
// series has no bands group.
//
// A page pair is drawn in one look, the 4 KiB series' own: the huge-page
// line dashed 5,3 with hollow markers. Their legend names say which is
// which ("zen3 (4 KiB pages)", "zen3-huge (huge pages)"), and the space
// between their lines over the regions of the report's page-walk row
// (PagePair::walks_kb) is hatched in their colour (a <polygon> in a <g
// class="page-walks">, beneath the bands), with a legend entry of its own
// and the label "page walks" where the 4 KiB line stands highest above the
// huge-page one, if the label fits. The looks go to the other series in
// order, so kDistinctSeries series and pairs look apart.
std::string render_chart(const std::vector<ChartSeries>& series, const ChartOptions& options);
