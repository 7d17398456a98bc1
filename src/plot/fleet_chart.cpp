/*
 * Renders a fleet analysis as one SVG string: a latency chart on top, a panel of ratios to the
 * fleet's median below, and a legend. The data is first turned into chart series, from which the
 * axes are made; every later coordinate depends on those axes, so they must be settled before
 * anything is drawn. Elements are painted in the order they are appended, which is why name labels
 * are collected apart and added after the median line. The drawn machines, the analysis' named
 * list, the ratio lines and the line styles share one index, and that order must stay the same
 * throughout.
 */
#include "fleet_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart_axes.h"
#include "chart_frame.h"
#include "chart_scales.h"
#include "fleet/fleet_outliers.h"
#include "legend_layout.h"
#include "program/message_text.h"
#include "series_style.h"
#include "xml_text.h"

namespace {

constexpr const char* kMedianColour = "#333333";
constexpr const char* kBandColour = "#8a8a8a";

std::string count_text(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The chart's series for its scales: the band as a merged series from the
// 5th to the 95th percentile, and each named machine.
struct Drawn {
    ChartSeries band;
    std::vector<ChartSeries> named;
};

SeriesPoint point(int64_t region_kb, double median, double low, double high)
{
    // The two latencies after the median are the ends of the point's range; callers without a
    // range pass the median for all three.
    return {region_kb, median, low, high, 1, "", "", ""};
}

Drawn drawn_series(const FleetInput& fleet, const FleetAnalysis& analysis, bool log_y, size_t named_count)
{
    Drawn drawn;
    drawn.band.label = "fleet";
    drawn.band.merged = true;
    // The 5th percentile is the lowest of the three values, so on a log axis testing it alone also
    // covers the median and the 95th. kinds must not be empty.
    for (const RegionBand& band : analysis.kinds.front().bands)
        if (!log_y || band.p5_ns > 0)
            drawn.band.points.push_back(point(band.region_kb, band.median_ns, band.p5_ns, band.p95_ns));
    for (size_t i = 0; i < named_count; ++i) {
        // The analysis refers to machines by index, so it must have been made from this same
        // fleet, with its order unchanged.
        const FleetMachine& machine = fleet.machines[analysis.named[i].machine];
        ChartSeries series{machine.shown, {}, false, 1};
        for (const CurvePoint& p : machine.curve)
            if (!log_y || p.median_ns > 0)
                series.points.push_back(point(p.region_kb, p.median_ns, p.median_ns, p.median_ns));
        // The polyline joins points in the order given, so they must run by region size; the label
        // placement also relies on the last point being the largest region.
        std::sort(series.points.begin(), series.points.end(),
                  [](const SeriesPoint& a, const SeriesPoint& b) { return a.region_kb < b.region_kb; });
        // A machine left without points is still added, so that named[i] here stays the machine of
        // analysis.named[i].
        drawn.named.push_back(std::move(series));
    }
    return drawn;
}

// The points as "x,y x,y", in the form a points attribute takes. `value` selects which latency of
// a point gives its y.
std::string polyline(const std::vector<SeriesPoint>& points, const Scales& scales, double SeriesPoint::*value)
{
    std::string out;
    for (const SeriesPoint& p : points) {
        if (!out.empty())
            out += ' ';
        out += svg_number(scales.x(static_cast<double>(p.region_kb))) + "," + svg_number(scales.y(p.*value));
    }
    return out;
}

// The band as a polygon between two edges (in SVG units, top smaller),
// each side at least kLeastBand apart around its middle: a band of a quiet
// fleet still shows.
constexpr double kLeastBand = 4;
// One region's slice through the band. SVG's y grows downwards, so top belongs to the higher
// latency and bottom to the lower.
struct BandEdge {
    double x, top, middle, bottom;
};

std::string band_polygon(std::vector<BandEdge> edges)
{
    for (BandEdge& e : edges)
        if (e.bottom - e.top < kLeastBand) {
            // With top 99, middle 100 and bottom 101 the slice becomes 98 to 102. An edge already
            // more than 2 units from the middle stays where it is, so the band is never narrowed.
            e.top = std::min(e.top, e.middle - kLeastBand / 2);
            e.bottom = std::max(e.bottom, e.middle + kLeastBand / 2);
        }
    std::string out;
    for (const BandEdge& e : edges)
        out +=
            std::string(out.empty() ? "" : " ").append(svg_number(e.x)).append(",").append(svg_number(e.top));
    // Back along the lower edge from right to left, so that the outline closes without crossing
    // itself.
    for (auto e = edges.rbegin(); e != edges.rend(); ++e)
        out += std::string(" ").append(svg_number(e->x)).append(",").append(svg_number(e->bottom));
    return out;
}

// Log-axis ticks at 1, 2 and 5 times the powers of ten, from the largest at
// or below `low` to the smallest at or above `high`: the axis fitted to
// the data, not widened to whole decades.
std::vector<double> fitted_log_ticks(double low, double high)
{
    std::vector<double> ticks;
    // Written as negations so that NaN also ends here; log10 below needs values above 0.
    if (!(low > 0) || !(high >= low))
        return {1, 10};
    const int first = static_cast<int>(std::floor(std::log10(low)));
    const int last = static_cast<int>(std::ceil(std::log10(high)));
    for (int e = first; e <= last; ++e)
        for (double m : {1.0, 2.0, 5.0}) {
            const double tick = m * std::pow(10.0, e);
            // Ticks come in rising order, so each one still at or below `low` replaces the one
            // before it, and after that they are added until one reaches `high`. For 3 to 70 this
            // leaves 2, 5, 10, 20, 50, 100. The factor 1e-9 lets a value equal to a tick match it
            // despite rounding in pow.
            if (tick <= low * (1 + 1e-9))
                ticks.assign(1, tick);
            else if (ticks.empty() || ticks.back() < high * (1 - 1e-9))
                ticks.push_back(tick);
        }
    // When `low` and `high` are the same tick, say 5, just that one is left; a second at 10 gives
    // the axis a length.
    if (ticks.size() < 2)
        ticks.push_back(ticks.back() * 2);
    return ticks;
}

// The ratio panel under the chart: each named machine over its kind's
// median, the band as the 5th and 95th percentiles over the median.
constexpr double kRatioTop = kChartHeight + 10, kRatioBottom = kChartHeight + 190;
// The panel's box ends 190 units below the chart, which leaves 60 for the size labels, 18 under
// the box, and the axis title, 44 under it.
constexpr double kRatioPanel = 250;  // the picture's height grows by this

struct RatioScale {
    double low, high;
    std::vector<double> ticks;
    double y(double ratio) const
    {
        // Interpolates between the logarithms, so that half and twice the median lie equally far
        // from 1. On an axis from 0.5 to 2, ratio 1 gives t = 0.5, the middle of the panel. Needs
        // ratio and low above 0, and low below high.
        const double t = (std::log(ratio) - std::log(low)) / (std::log(high) - std::log(low));
        return kRatioBottom - t * (kRatioBottom - kRatioTop);
    }
};

RatioScale ratio_scale(double low, double high)
{
    static constexpr double kTicks[] = {0.1,  0.2, 0.25, 0.33, 0.5, 0.67, 0.8, 0.9, 1,  1.1,
                                        1.25, 1.5, 2,    3,    4,   5,    10,  20,  50, 100};
    RatioScale scale{kTicks[0], kTicks[std::size(kTicks) - 1], {}};
    // The axis reaches at least from 0.9 to 1.1, the ticks around these two limits, so 1 lies
    // inside it and its length is never zero, even when every ratio is 1.
    low = std::min(low, 0.95);
    high = std::max(high, 1.05);
    // The last tick at or below `low` wins here, and the last at or above `high` in the descending
    // loop that follows: 0.7 and 1.3 give an axis from 0.67 to 1.5.
    for (double tick : kTicks)
        if (tick <= low)
            scale.low = tick;
    for (auto tick = std::rbegin(kTicks); tick != std::rend(kTicks); ++tick)
        if (*tick >= high)
            scale.high = *tick;
    for (double tick : kTicks)
        if (tick >= scale.low && tick <= scale.high)
            scale.ticks.push_back(tick);
    return scale;
}

// A label's box, for placing labels that do not touch.
struct LabelBox {
    // x is the middle of the text and y its baseline, as the labels are written with a middle
    // anchor.
    double x, y, half_width;
};

bool touches(const LabelBox& a, const LabelBox& b)
{
    // Names touch when they are less than 2 units apart sideways and their baselines less than 14
    // apart. Half widths of 20 and 30 are clear of each other from 52 units between centres, or
    // from one row of 14 units.
    return std::fabs(a.x - b.x) < a.half_width + b.half_width + 2 && std::fabs(a.y - b.y) < 14;
}

// Under the title: how many machines, how many named, and what is not drawn.
std::string counts_line(const FleetInput& fleet, const FleetAnalysis& analysis, size_t drawn)
{
    // Files that were not read count as machines too. Ten machines and two unread, with three
    // named, one of them faster, and one unjudged, give "12 machines: 3 named (1 faster), 1 cannot
    // be judged, 2 not read (not drawn)".
    std::string line = count_text(fleet.machines.size() + fleet.unread.size(), "machine", "machines") + ": ";
    if (!analysis.kinds.front().robust)
        line += "too few can be judged to name outliers";
    else
        line += std::to_string(analysis.named.size()) + " named"
            + (named_faster(analysis) > 0 ? " (" + std::to_string(named_faster(analysis)) + " faster)" : "");
    if (analysis.kinds.size() > 1)
        line += "; " + std::to_string(analysis.kinds.size()) + " kinds, the band the largest's ("
            + count_text(analysis.kinds.front().machines.size(), "machine", "machines") + ")";
    if (analysis.named.size() > drawn)
        line += " (the first " + std::to_string(drawn) + " drawn)";
    if (!analysis.unjudged.empty())
        line += ", " + std::to_string(analysis.unjudged.size()) + " cannot be judged";
    if (!fleet.unread.empty())
        line += ", " + std::to_string(fleet.unread.size()) + " not read";
    if (!analysis.unjudged.empty() || !fleet.unread.empty())
        line += " (not drawn)";
    return line;
}

}  // namespace

std::string render_fleet_chart(const FleetInput& fleet, const FleetAnalysis& analysis,
                               const FleetChartOptions& options)
{
    // The first kind supplies the band and the median line; a named machine of another kind is
    // still compared with its own kind's medians further down.
    const KindAnalysis& kind = analysis.kinds.front();
    const size_t named_count = std::min(analysis.named.size(), kMostNamedLines);
    Drawn drawn = drawn_series(fleet, analysis, options.log_y, named_count);
    // The named machines take part in the scales along with the band, or an outlier's line could
    // leave the plot.
    std::vector<ChartSeries> all = drawn.named;
    all.push_back(drawn.band);
    Scales scales = make_scales(all, options.log_y);
    // The first and last ticks are the ends of the y axis, so replacing them changes the scale
    // itself; this must come before the first use of scales.y.
    if (options.log_y) {
        double low = 0, high = 0;
        bool any = false;
        for (const ChartSeries& s : all)
            for (const SeriesPoint& p : s.points) {
                // The first point sets both ends, since the starting 0 would otherwise win every
                // minimum. Without any point the ticks from make_scales stay.
                low = any ? std::min(low, p.lowest_ns) : p.lowest_ns;
                high = any ? std::max(high, p.highest_ns) : p.highest_ns;
                any = true;
            }
        if (any)
            scales.y_ticks = fitted_log_ticks(low, high);
    }

    // The legend loop at the end relies on this order: the median, the band, then the machines as
    // drawn.
    std::vector<std::string> names = {"fleet median ("
                                          + count_text(kind.machines.size(), "machine", "machines") + ")",
                                      "5th to 95th percentile"};
    for (const ChartSeries& s : drawn.named)
        names.push_back(s.label);
    LegendLayout layout = legend_layout(names);

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string width = std::to_string(static_cast<int>(layout.picture_width));
    const std::string height = std::to_string(static_cast<int>(kChartHeight + kRatioPanel));
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\""
        + height + "\" viewBox=\"0 0 " + width + " " + height
        + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n";
    // The title counts the judged machines alone, while the line beneath it counts those not read
    // as well.
    const std::string title = options.title.empty()
        ? "Memory latency across " + count_text(analysis.judged.size(), "machine", "machines")
        : options.title;
    svg_text(svg, (kPlotLeft + kPlotRight) / 2, 24, "text-anchor=\"middle\" font-size=\"18\"", title);
    svg_text(svg, (kPlotLeft + kPlotRight) / 2, 42,
             "text-anchor=\"middle\" font-size=\"11\" fill=\"#555555\"",
             counts_line(fleet, analysis, named_count));
    chart_frame(svg, scales);
    chart_cache_lines(svg, options.caches, scales);

    const std::vector<SeriesPoint>& band = drawn.band.points;
    // The band can be empty on a log axis, when no region has a 5th percentile above 0; polygon
    // and median line are then both left out.
    if (!band.empty()) {
        std::vector<BandEdge> edges;
        edges.reserve(band.size());
        for (const SeriesPoint& p : band)
            edges.push_back({scales.x(static_cast<double>(p.region_kb)), scales.y(p.highest_ns),
                             scales.y(p.median_ns), scales.y(p.lowest_ns)});
        svg += "<g class=\"fleet-band\">\n<polygon points=\"" + band_polygon(edges) + "\" fill=\""
            + kBandColour + "\" fill-opacity=\"0.3\" stroke=\"none\"/>\n</g>\n";
    }

    // The named machines' lines, then the median over them (with a white
    // edge), so that no line hides it.
    std::vector<LabelBox> placed;
    // Kept apart from the picture until the median is drawn. `placed` spans all machines, so an
    // earlier one has the first choice of place.
    std::string labels;
    for (size_t i = 0; i < drawn.named.size(); ++i) {
        const ChartSeries& s = drawn.named[i];
        const SeriesStyle style = series_style(i);
        const std::string colour = style.colour;
        svg += "<g class=\"series\">\n<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\"";
        if (*style.dashes != '\0')
            svg += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
        svg += " points=\"" + polyline(s.points, scales, &SeriesPoint::median_ns) + "\"/>\n";
        // Medians of this machine's own kind, which need not be the one whose band is drawn.
        const std::vector<RegionBand>& bands = analysis.kinds[analysis.named[i].kind].bands;
        for (const SeriesPoint& p : s.points) {
            std::string tip =
                s.label + ", " + size_label(p.region_kb) + ": " + fleet_ns_text(p.median_ns) + " ns";
            auto b = std::find_if(bands.begin(), bands.end(),
                                  [&](const RegionBand& r) { return r.region_kb == p.region_kb; });
            // A region the kind has no median for keeps a tooltip with the machine's own latency
            // alone.
            if (b != bands.end())
                tip += ", the fleet's median " + fleet_ns_text(b->median_ns) + " ns";
            svg += "<circle cx=\"" + svg_number(scales.x(static_cast<double>(p.region_kb))) + "\" cy=\""
                + svg_number(scales.y(p.median_ns)) + "\" r=\"2.5\" fill=\"" + colour + "\"><title>"
                + xml_text(tip) + "</title></circle>\n";
        }
        svg += "</g>\n";
        // The name beside the region where the machine lies furthest from
        // the fleet, or beside another of its stretches, moved away from the
        // line until it touches no other name; left out (the legend has it)
        // where no place is free.
        const OutlierStretch* furthest = nullptr;
        // Distance is the size of the logarithm of the ratio, so 50 ns and 200 ns against a fleet
        // at 100 ns count as equally far. Of equal stretches the first is kept.
        for (const OutlierStretch& stretch : analysis.named[i].stretches)
            if (!furthest
                || std::fabs(std::log(stretch.latency_ns / stretch.fleet_ns))
                    > std::fabs(std::log(furthest->latency_ns / furthest->fleet_ns)))
                furthest = &stretch;
        // A machine named by a level row alone: beside its largest region.
        double at_kb = furthest ? static_cast<double>(furthest->at_kb)
            : s.points.empty()  ? NAN
                                : static_cast<double>(s.points.back().region_kb);
        // A higher latency is drawn higher up, so a slower machine's name is tried above its line
        // first, on the side away from the fleet.
        const bool above = furthest ? furthest->slower : analysis.named[i].slower;
        // Where the name may go: beside the furthest region first, then
        // beside the machine's other regions of its stretches, nearest first.
        std::vector<const SeriesPoint*> places;
        // Without points this collects nothing, so the NAN that at_kb may then hold never reaches
        // the comparison in the sort.
        for (const SeriesPoint& p : s.points)
            if (std::any_of(analysis.named[i].stretches.begin(), analysis.named[i].stretches.end(),
                            [&](const OutlierStretch& st) {
                                return p.region_kb >= st.first_kb && p.region_kb <= st.last_kb;
                            })
                || static_cast<double>(p.region_kb) == at_kb)
                places.push_back(&p);
        // Nearness is counted in doublings: from 64 KiB, 32 and 128 are both one away. The sort is
        // stable and the points rise by size, so the smaller region comes first in such a tie.
        std::stable_sort(places.begin(), places.end(), [&](const SeriesPoint* a, const SeriesPoint* b) {
            return std::fabs(std::log2(static_cast<double>(a->region_kb) / at_kb))
                < std::fabs(std::log2(static_cast<double>(b->region_kb) / at_kb));
        });
        bool free = false;
        // The estimated width is scaled from the document's font size of 13 to the label's 12,
        // then halved: 130 gives 60.
        LabelBox box{0, 0, name_width_estimate(s.label) * 12 / 13 / 2};
        for (const SeriesPoint* place : places) {
            if (free || (options.log_y && !(place->median_ns > 0)))
                break;
            // Moves the name sideways where needed to keep all of it inside the plot; near an end
            // of the axis it is no longer centred on its region.
            box.x = std::clamp(scales.x(static_cast<double>(place->region_kb)),
                               kPlotLeft + box.half_width + 2, kPlotRight - box.half_width - 2);
            // Clear of the machine's own line under the whole name: on its
            // side of the fleet first, else on the other.
            for (bool up : {above, !above}) {
                // Starts at the region's own point and moves to the machine's highest or lowest
                // point within the name's width plus 6 units, so that a steep line does not run
                // through the text.
                double y_line = scales.y(place->median_ns);
                for (const SeriesPoint& p : s.points)
                    if (std::fabs(scales.x(static_cast<double>(p.region_kb)) - box.x) < box.half_width + 6)
                        y_line = up ? std::min(y_line, scales.y(p.median_ns))
                                    : std::max(y_line, scales.y(p.median_ns));
                // y is the baseline, so a name below the line needs 16 units to clear it and one
                // above just 8. With the line at 200, the tries run 192, 178 and on to 80 upwards,
                // or 216, 230 and on to 328 downwards.
                const double y0 = y_line + (up ? -8 : 16);
                for (int step = 0; step < 9 && !free; ++step) {
                    box.y = y0 + 14.0 * step * (up ? -1 : 1);
                    // The text rises from its baseline, hence the larger margin at the top. Once
                    // this is true the inner loop no longer runs, so box keeps the place that was
                    // found.
                    free = box.y > kPlotTop + 12 && box.y < kPlotBottom - 2
                        && std::none_of(placed.begin(), placed.end(),
                                        [&](const LabelBox& p) { return touches(p, box); });
                }
            }
        }
        if (free) {
            placed.push_back(box);
            svg_text(labels, box.x, box.y, "text-anchor=\"middle\" font-size=\"12\" fill=\"" + colour + "\"",
                     s.label);
        }
    }
    if (!band.empty()) {
        // The same points are drawn twice: the white line, 4.5 wide, shows 1.25 units on either
        // side of the dark one, 2 wide.
        const std::string points = polyline(band, scales, &SeriesPoint::median_ns);
        svg += "<g class=\"fleet-median\">\n<polyline fill=\"none\" stroke=\"#ffffff\" stroke-width=\"4.5\" "
               "points=\""
            + points + "\"/>\n<polyline fill=\"none\" stroke=\"" + std::string(kMedianColour)
            + "\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
        // Goes through the bands again, not the drawn points, because the tooltip needs the count
        // of machines; the log test must therefore match the one in drawn_series, or markers would
        // appear off the line.
        for (const RegionBand& b : kind.bands) {
            if (options.log_y && b.p5_ns <= 0)
                continue;
            svg += "<circle cx=\"" + svg_number(scales.x(static_cast<double>(b.region_kb))) + "\" cy=\""
                + svg_number(scales.y(b.median_ns)) + "\" r=\"2.5\" fill=\"" + kMedianColour + "\"><title>"
                + xml_text(size_label(b.region_kb) + ": median " + fleet_ns_text(b.median_ns)
                           + " ns, 5th to 95th percentile " + fleet_ns_text(b.p5_ns) + " to "
                           + fleet_ns_text(b.p95_ns) + " ns, over "
                           + count_text(b.machines, "machine", "machines"))
                + "</title></circle>\n";
        }
        svg += "</g>\n";
    }
    svg += labels;

    // The ratio panel: each named machine over its own kind's median.
    {
        // Both ends start at the median's own ratio of 1, then widen to hold the band and the
        // machines.
        double low = 1, high = 1;
        for (const RegionBand& b : kind.bands)
            if (b.median_ns > 0 && b.p5_ns > 0) {
                low = std::min(low, b.p5_ns / b.median_ns);
                high = std::max(high, b.p95_ns / b.median_ns);
            }
        // Ratios are collected before any is drawn, since the panel's scale depends on all of
        // them. The x values are already in SVG units.
        std::vector<std::vector<std::pair<double, double>>> ratios;  // per named machine: x, ratio
        for (size_t i = 0; i < drawn.named.size(); ++i) {
            const std::vector<RegionBand>& bands = analysis.kinds[analysis.named[i].kind].bands;
            std::vector<std::pair<double, double>> line;
            for (const SeriesPoint& p : drawn.named[i].points) {
                auto b = std::find_if(bands.begin(), bands.end(),
                                      [&](const RegionBand& r) { return r.region_kb == p.region_kb; });
                // This panel is logarithmic even when the chart above is linear, so zero
                // latencies, which a linear chart keeps, have to be dropped here.
                if (b == bands.end() || !(b->median_ns > 0) || !(p.median_ns > 0))
                    continue;
                const double ratio = p.median_ns / b->median_ns;
                low = std::min(low, ratio);
                high = std::max(high, ratio);
                line.emplace_back(scales.x(static_cast<double>(p.region_kb)), ratio);
            }
            // An empty line is added too, so that ratios[i] keeps the style of machine i.
            ratios.push_back(std::move(line));
        }
        const RatioScale ratio = ratio_scale(low, high);
        svg += "<g class=\"fleet-ratio\">\n";
        // The ticks 1x and those at least a label's height from it and
        // from each other.
        std::vector<double> shown = {1};
        // Tick 1 is in the list from the start, so it is not added twice. On an axis from 0.5 to
        // 10, the ticks 0.8, 0.9, 1.1 and 1.25 lie within 16 units of it and are left out, while
        // 0.67 and 1.5 stay.
        for (double tick : ratio.ticks)
            if (std::none_of(shown.begin(), shown.end(),
                             [&](double t) { return std::fabs(ratio.y(t) - ratio.y(tick)) < 16; }))
                shown.push_back(tick);
        for (double tick : shown) {
            const double y = ratio.y(tick);
            svg_line(svg, kPlotLeft, y, kPlotRight, y,
                     tick == 1 ? "stroke=\"#bbbbbb\"" : "stroke=\"#e6e6e6\"");
            char text[16];
            std::snprintf(text, sizeof text, "%gx", tick);
            svg_text(svg, kPlotLeft - 8, y + 4, "text-anchor=\"end\" font-size=\"11\"", text);
        }
        // The same x scale as in the chart above, so each region stands in one column through both
        // panels.
        for (int e = scales.x_low_log2; e <= scales.x_high_log2; ++e) {
            const double x = scales.x(std::ldexp(1.0, e));
            svg_line(svg, x, kRatioTop, x, kRatioBottom, "stroke=\"#e6e6e6\"");
            svg_text(svg, x, kRatioBottom + 18, "text-anchor=\"middle\" font-size=\"11\"",
                     size_label(int64_t{1} << e));
        }
        // Every slice has its middle at ratio 1; band_polygon gives it the same least thickness as
        // in the chart above.
        std::vector<BandEdge> edges;
        for (const RegionBand& b : kind.bands)
            if (b.median_ns > 0 && b.p5_ns > 0)
                edges.push_back({scales.x(static_cast<double>(b.region_kb)), ratio.y(b.p95_ns / b.median_ns),
                                 ratio.y(1), ratio.y(b.p5_ns / b.median_ns)});
        if (!edges.empty())
            svg += "<polygon points=\"" + band_polygon(edges) + "\" fill=\"" + kBandColour
                + "\" fill-opacity=\"0.3\" stroke=\"none\"/>\n";
        for (size_t i = 0; i < ratios.size(); ++i) {
            const SeriesStyle style = series_style(i);
            std::string points;
            for (const auto& [x, r] : ratios[i])
                points += std::string(points.empty() ? "" : " ")
                              .append(svg_number(x))
                              .append(",")
                              .append(svg_number(ratio.y(r)));
            svg += "<polyline class=\"series-ratio\" fill=\"none\" stroke=\"" + std::string(style.colour)
                + "\" stroke-width=\"1.5\""
                + (*style.dashes != '\0' ? " stroke-dasharray=\"" + std::string(style.dashes) + "\""
                                         : std::string())
                + " points=\"" + points + "\"/>\n";
        }
        // Drawn over the machines' lines, as the median is in the chart above.
        svg_line(svg, kPlotLeft, ratio.y(1), kPlotRight, ratio.y(1),
                 "stroke=\"" + std::string(kMedianColour) + "\" stroke-width=\"2\"");
        chart_box(svg, kRatioTop, kRatioBottom, "Ratio to the fleet's median");
        svg += "</g>\n";
    }

    for (size_t i = 0; i < names.size(); ++i) {
        LegendPlace place = legend_place(layout, i);
        if (i == 0) {
            svg_line(svg, place.x, place.y, place.x + kLegendSampleLength, place.y,
                     "stroke=\"" + std::string(kMedianColour) + "\" stroke-width=\"2\"");
        } else if (i == 1) {
            svg += "<rect x=\"" + svg_number(place.x) + "\" y=\"" + svg_number(place.y - 6) + "\" width=\""
                + svg_number(kLegendSampleLength) + "\" height=\"12\" fill=\"" + kBandColour
                + "\" fill-opacity=\"0.3\"/>\n";
        } else {
            // The two fleet entries come first, so legend entry 2 is machine 0 and takes the style
            // its line was drawn with.
            const SeriesStyle style = series_style(i - 2);
            std::string stroke = "stroke=\"" + std::string(style.colour) + "\" stroke-width=\"2\"";
            if (*style.dashes != '\0')
                stroke += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
            svg_line(svg, place.x, place.y, place.x + kLegendSampleLength, place.y, stroke);
        }
        std::string name = xml_text(names[i]);
        svg += "<text x=\"" + svg_number(place.x + kLegendNameOffset) + "\" y=\"" + svg_number(place.y + 4)
            + "\"";
        // A name estimated as wider than the layout allows is squeezed to that width by the
        // viewer, glyphs included, and not cut off.
        if (name_width_estimate(name) > layout.name_width)
            svg += " textLength=\"" + svg_number(layout.name_width) + "\" lengthAdjust=\"spacingAndGlyphs\"";
        svg += ">" + name + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}
