// Draws docs/level-model.svg: the level model's curve over a run, its
// regions as measured, and each cache's capacity, as the estimate fits it.
//   build/tests/level_model_picture tests/data/epyc-f26-quiet-4k-pages.csv 48K,1M,32M > docs/level-model.svg
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "caches/cache_sizes.h"
#include "level_model/level_curve.h"
#include "level_model/level_estimate.h"

namespace {

// The picture's size and margins in SVG units. They leave a plot from x 70 to 740 and from y 40 to
// 400.
constexpr double kWidth = 760, kHeight = 460, kLeft = 70, kRight = 20, kTop = 40, kBottom = 60;
// The legend's left edge, below the curve's memory.
constexpr double kLegend = kWidth - 220;
// The ranges of the two axes. Nothing is clamped to them: a region or latency outside is drawn
// beyond the plot's edge.
constexpr double kLowestKb = 2, kHighestKb = 1048576, kLowestNs = 0.8, kHighestNs = 300;

// Maps a region to x by its logarithm, so each doubling takes the same width: 2 KiB falls at 70,
// 1048576 KiB at 740, and the 19 doublings between them are about 35 units each. `kb` must be
// above 0.
double x_of(double kb)
{
    return kLeft + (kWidth - kLeft - kRight) * std::log(kb / kLowestKb) / std::log(kHighestKb / kLowestKb);
}

// The same for a latency, taken from the bottom up because SVG's y grows downwards: 0.8 ns falls
// at 400 and 300 ns at 40.
double y_of(double ns)
{
    return kHeight - kBottom
        - (kHeight - kTop - kBottom) * std::log(ns / kLowestNs) / std::log(kHighestNs / kLowestNs);
}

// Keeps the lines that start with a whole number, a comma and a number, and passes over others,
// such as a heading; further columns are ignored. A file that cannot be opened gives no points,
// which main refuses.
std::vector<LadderPoint> read_run(const std::string& name)
{
    std::ifstream in(name);
    std::string line;
    std::vector<LadderPoint> points;
    while (std::getline(in, line)) {
        long long region = 0;
        double ns = 0;
        if (std::sscanf(line.c_str(), "%lld,%lf", &region, &ns) == 2)
            points.push_back({region, ns});
    }
    return points;
}

}  // namespace

// Both arguments are checked before the first line of SVG, so a refused call writes only to
// standard error and returns 2.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: level_model_picture RUN.csv CAPACITIES\n");
        return 2;
    }
    const std::vector<LadderPoint> points = read_run(argv[1]);
    std::vector<int64_t> given;
    if (!parse_cache_sizes(argv[2], given).empty() || points.size() < 2) {
        std::fprintf(stderr, "level_model_picture: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    // The capacities the estimate keeps, and the curve at them.
    LevelReport report = estimate_levels(points, given);
    // A capacity's place in this list is also its place in fit.softness and, plus one, the number
    // in its "L" label, so the order must stay as the report gives it.
    std::vector<double> capacities;
    for (const LevelEstimate& level : report.levels)
        if (level.capacity_kb > 0)
            capacities.push_back(static_cast<double>(level.capacity_kb));
    // The indices of all the points: the fit leaves no region out.
    std::vector<size_t> used(points.size());
    for (size_t k = 0; k < points.size(); ++k)
        used[k] = k;
    // One flag more than there are capacities, with only the last set. The extra one also keeps
    // back() valid when the estimate kept no capacity.
    std::vector<char> rising(capacities.size() + 1, 0);
    rising.back() = 1;
    CurveFit fit = fit_curve(curve_ladder(points, capacities, true, 0), used, rising, 4);

    std::printf(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n",
        kWidth, kHeight, kWidth, kHeight);
    std::printf("<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    // The title shows the file name without its folders. Without a slash rfind gives npos, and
    // npos + 1 wraps to 0, so the whole name is kept.
    std::printf("<text x=\"%.0f\" y=\"24\" font-size=\"15\">The level model over %s, at %s</text>\n", kLeft,
                std::string(argv[1]).substr(std::string(argv[1]).rfind('/') + 1).c_str(), argv[2]);
    // The grid: every fourth power of two of the regions, and the latencies.
    for (int64_t kb = static_cast<int64_t>(kLowestKb); kb <= static_cast<int64_t>(kHighestKb); kb *= 4)
        std::printf("<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#ddd\"/>"
                    "<text x=\"%.1f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>\n",
                    x_of(static_cast<double>(kb)), kTop, x_of(static_cast<double>(kb)), kHeight - kBottom,
                    x_of(static_cast<double>(kb)), kHeight - kBottom + 16, size_label(kb).c_str());
    for (double ns : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0})
        std::printf("<line x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                    "<text x=\"%.0f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
                    kLeft, y_of(ns), kWidth - kRight, y_of(ns), kLeft - 6, y_of(ns) + 4, ns);
    std::printf("<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">region (KiB, log scale)</text>\n",
                (kLeft + kWidth - kRight) / 2, kHeight - 20);
    std::printf(
        "<text x=\"18\" y=\"%.0f\" transform=\"rotate(-90 18 %.0f)\" text-anchor=\"middle\">ns per load "
        "(log scale)</text>\n",
        (kTop + kHeight - kBottom) / 2, (kTop + kHeight - kBottom) / 2);
    // Each cache's capacity, and its softness as fitted.
    for (size_t i = 0; i < capacities.size(); ++i) {
        // kHardStep is a marker and not a number of ways, so it must be told apart before the
        // softness is printed as one.
        std::string softness = fit.softness[i] == kHardStep
            ? "hard step"
            : "fills as " + std::to_string(static_cast<int>(fit.softness[i])) + " ways";
        // Each label stands 14 units below the one before, so that the labels of capacities close
        // together on the axis do not overprint.
        std::printf(
            "<line x1=\"%.1f\" y1=\"%.0f\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#888\" stroke-dasharray=\"4 3\"/>"
            "<text x=\"%.1f\" y=\"%.0f\" fill=\"#555\">L%zu %s: %s</text>\n",
            x_of(capacities[i]), kTop, x_of(capacities[i]), kHeight - kBottom, x_of(capacities[i]) + 4,
            kTop + 14 + 14 * static_cast<double>(i), i + 1,
            size_label(static_cast<int64_t>(capacities[i])).c_str(), softness.c_str());
    }
    // The curve, then the regions as measured.
    std::printf("<polyline fill=\"none\" stroke=\"#c33\" stroke-width=\"2\" points=\"");
    // 301 points evenly spaced on the log axis, a little over 2 units apart, so the polyline looks
    // smooth. Step 0 is 2 KiB, step 150 about 1448 KiB and step 300 the right edge.
    for (int step = 0; step <= 300; ++step) {
        double kb = kLowestKb * std::pow(kHighestKb / kLowestKb, step / 300.0);
        std::printf("%s%.1f,%.1f", step == 0 ? "" : " ", x_of(kb), y_of(curve_at(fit, kb)));
    }
    std::printf("\"/>\n");
    // SVG paints in document order, so the measured points come after the curve to lie on top of
    // it.
    for (const LadderPoint& p : points)
        std::printf("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"#236\"/>\n",
                    x_of(static_cast<double>(p.region_kb)), y_of(p.latency_ns));
    // The legend: the levels' numbers as the report states them.
    double line = kHeight - kBottom - 14 * static_cast<double>(report.levels.size()) - 8;
    // The legend is laid out upwards from the axis: with four levels `line` starts at 336, the two
    // keys stand at 322 and 336, and the levels follow at 350 to 392, just above the axis at 400.
    std::printf(
        "<circle cx=\"%.0f\" cy=\"%.0f\" r=\"3.5\" fill=\"#236\"/><text x=\"%.0f\" y=\"%.0f\">the run's "
        "regions</text>\n",
        kLegend - 10, line - 18, kLegend, line - 14);
    std::printf("<line x1=\"%.0f\" y1=\"%.0f\" x2=\"%.0f\" y2=\"%.0f\" stroke=\"#c33\" stroke-width=\"2\"/>"
                "<text x=\"%.0f\" y=\"%.0f\">the level model's curve</text>\n",
                kLegend - 16, line - 4, kLegend - 4, line - 4, kLegend, line);
    for (const LevelEstimate& level : report.levels) {
        line += 14;
        char ns[32];
        std::snprintf(ns, sizeof ns, "%.2f ns", level.latency_ns);
        std::printf("<text x=\"%.0f\" y=\"%.0f\">%s: %s</text>\n", kLegend, line, level.name.c_str(),
                    level.missing.empty() ? ns : "no number");
    }
    std::printf("</svg>\n");
    // A write error that stdout has recorded by now gives status 1, so a script does not take a
    // cut-off picture for a whole one.
    return std::ferror(stdout) ? 1 : 0;
}
