#include "fleet_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart_axes.h"
#include "chart_frame.h"
#include "chart_scales.h"
#include "fleet/fleet_outliers.h"
#include "legend_layout.h"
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
    return {region_kb, median, low, high, 1, "", "", ""};
}

Drawn drawn_series(const FleetInput& fleet, const FleetAnalysis& analysis, bool log_y, size_t named_count)
{
    Drawn drawn;
    drawn.band.label = "fleet";
    drawn.band.merged = true;
    for (const RegionBand& band : analysis.kinds.front().bands)
        if (!log_y || band.p5_ns > 0)
            drawn.band.points.push_back(point(band.region_kb, band.median_ns, band.p5_ns, band.p95_ns));
    for (size_t i = 0; i < named_count; ++i) {
        const FleetMachine& machine = fleet.machines[analysis.named[i].machine];
        ChartSeries series{machine.name, {}, false, 1};
        for (const CurvePoint& p : machine.curve)
            if (!log_y || p.median_ns > 0)
                series.points.push_back(point(p.region_kb, p.median_ns, p.median_ns, p.median_ns));
        std::sort(series.points.begin(), series.points.end(),
                  [](const SeriesPoint& a, const SeriesPoint& b) { return a.region_kb < b.region_kb; });
        drawn.named.push_back(std::move(series));
    }
    return drawn;
}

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

// Under the title: how many machines, how many named, and what is not drawn.
std::string counts_line(const FleetInput& fleet, const FleetAnalysis& analysis, size_t drawn)
{
    std::string line = count_text(fleet.machines.size() + fleet.unread.size(), "machine", "machines") + ": ";
    if (!analysis.kinds.front().robust)
        line += "too few can be judged to name outliers";
    else
        line += std::to_string(analysis.named.size()) + " named";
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
    const size_t named_count = std::min(analysis.named.size(), kMostNamedLines);
    Drawn drawn = drawn_series(fleet, analysis, options.log_y, named_count);
    std::vector<ChartSeries> all = drawn.named;
    all.push_back(drawn.band);
    Scales scales = make_scales(all, options.log_y);

    std::vector<std::string> names = {"fleet median ("
                                          + count_text(analysis.judged.size(), "machine", "machines") + ")",
                                      "5th to 95th percentile"};
    for (const ChartSeries& s : drawn.named)
        names.push_back(s.label);
    LegendLayout layout = legend_layout(names);

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string width = std::to_string(static_cast<int>(layout.picture_width));
    const std::string height = std::to_string(static_cast<int>(kChartHeight));
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\""
        + height + "\" viewBox=\"0 0 " + width + " " + height
        + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n";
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
    if (!band.empty()) {
        std::vector<SeriesPoint> back(band.rbegin(), band.rend());
        svg += "<g class=\"fleet-band\">\n<polygon points=\""
            + polyline(band, scales, &SeriesPoint::lowest_ns) + " "
            + polyline(back, scales, &SeriesPoint::highest_ns) + "\" fill=\"" + kBandColour
            + "\" fill-opacity=\"0.3\" stroke=\"none\"/>\n</g>\n";
        svg += "<g class=\"fleet-median\">\n<polyline fill=\"none\" stroke=\"" + std::string(kMedianColour)
            + "\" stroke-width=\"2\" points=\"" + polyline(band, scales, &SeriesPoint::median_ns) + "\"/>\n";
        for (const RegionBand& b : analysis.kinds.front().bands) {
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

    std::string labels;
    for (size_t i = 0; i < drawn.named.size(); ++i) {
        const ChartSeries& s = drawn.named[i];
        const SeriesStyle style = series_style(i);
        const std::string colour = style.colour;
        svg += "<g class=\"series\">\n<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"";
        if (*style.dashes != '\0')
            svg += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
        svg += " points=\"" + polyline(s.points, scales, &SeriesPoint::median_ns) + "\"/>\n";
        for (const SeriesPoint& p : s.points) {
            std::string tip =
                s.label + ", " + size_label(p.region_kb) + ": " + fleet_ns_text(p.median_ns) + " ns";
            const std::vector<RegionBand>& bands = analysis.kinds[analysis.named[i].kind].bands;
            auto b = std::find_if(bands.begin(), bands.end(),
                                  [&](const RegionBand& r) { return r.region_kb == p.region_kb; });
            if (b != bands.end())
                tip += ", the fleet's median " + fleet_ns_text(b->median_ns) + " ns";
            svg += "<circle cx=\"" + svg_number(scales.x(static_cast<double>(p.region_kb))) + "\" cy=\""
                + svg_number(scales.y(p.median_ns)) + "\" r=\"3\" fill=\"" + colour + "\"><title>"
                + xml_text(tip) + "</title></circle>\n";
        }
        svg += "</g>\n";
        // The name beside the region where the machine lies furthest from the fleet.
        const OutlierStretch* furthest = nullptr;
        for (const OutlierStretch& stretch : analysis.named[i].stretches)
            if (!furthest
                || std::fabs(std::log(stretch.latency_ns / stretch.fleet_ns))
                    > std::fabs(std::log(furthest->latency_ns / furthest->fleet_ns)))
                furthest = &stretch;
        if (furthest && (!options.log_y || furthest->latency_ns > 0)) {
            const double x = scales.x(static_cast<double>(furthest->at_kb));
            const double y = scales.y(furthest->latency_ns) + (furthest->slower ? -8 : 16);
            svg_text(labels, x, y, "text-anchor=\"middle\" font-size=\"12\" fill=\"" + colour + "\"",
                     s.label);
        }
    }
    svg += labels;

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
            const SeriesStyle style = series_style(i - 2);
            std::string stroke = "stroke=\"" + std::string(style.colour) + "\" stroke-width=\"2\"";
            if (*style.dashes != '\0')
                stroke += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
            svg_line(svg, place.x, place.y, place.x + kLegendSampleLength, place.y, stroke);
        }
        std::string name = xml_text(names[i]);
        svg += "<text x=\"" + svg_number(place.x + kLegendNameOffset) + "\" y=\"" + svg_number(place.y + 4)
            + "\"";
        if (name_width_estimate(name) > layout.name_width)
            svg += " textLength=\"" + svg_number(layout.name_width) + "\" lengthAdjust=\"spacingAndGlyphs\"";
        svg += ">" + name + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}
