#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "chart_axes.h"
#include "chart_scales.h"
#include "legend_layout.h"
#include "series_style.h"
#include "xml_text.h"

namespace {

// The marker shapes around (0, 0), in the order of SeriesStyle::marker.
constexpr const char* kMarkerDefinitions[] = {
    "<circle id=\"m0\" r=\"3.5\"/>",
    "<rect id=\"m1\" x=\"-3.2\" y=\"-3.2\" width=\"6.4\" height=\"6.4\"/>",
    "<path id=\"m2\" d=\"M0,-4.4L4,3L-4,3Z\"/>",
    "<path id=\"m3\" d=\"M0,-4.6L4.6,0L0,4.6L-4.6,0Z\"/>",
    "<path id=\"m4\" d=\"M0,4.4L4,-3L-4,-3Z\"/>",
    "<path id=\"m5\" d=\"M-1.3,-4.3h2.6v3h3v2.6h-3v3h-2.6v-3h-3v-2.6h3Z\"/>",
};
static_assert(std::size(kMarkerDefinitions) == kMarkerShapes);

// The height of a band's swatch in the legend, around its sample line.
constexpr double kSwatchHeight = 12;

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void line(std::string& svg, double x1, double y1, double x2, double y2, const std::string& style)
{
    svg += "<line x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" + number(x2) + "\" y2=\""
        + number(y2) + "\" " + style + "/>\n";
}

void text(std::string& svg, double x, double y, const std::string& attributes, const std::string& content)
{
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" " + attributes + ">" + xml_text(content)
        + "</text>\n";
}

std::string stroke(const SeriesStyle& style)
{
    std::string attributes = "stroke=\"" + std::string(style.colour) + "\" stroke-width=\"2\"";
    if (*style.dashes != '\0')
        attributes += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
    return attributes;
}

// How a band is filled: the series' colour, faint.
std::string band_fill(const SeriesStyle& style)
{
    return "fill=\"" + std::string(style.colour) + "\" fill-opacity=\"0.18\"";
}

// "1 run", "3 runs".
std::string runs_text(size_t runs)
{
    return std::to_string(runs) + (runs == 1 ? " run" : " runs");
}

// The start of a marker element at (x, y): the caller closes it, or gives
// it a tooltip.
std::string marker(const SeriesStyle& style, double x, double y)
{
    return "<use xlink:href=\"#m" + std::to_string(style.marker) + "\" x=\"" + number(x) + "\" y=\""
        + number(y) + "\" fill=\"" + style.colour + "\"";
}

// The name a series goes by in the legend: a merged one's with its run count.
std::string legend_name(const ChartSeries& series)
{
    if (!series.merged)
        return series.label;
    return series.label + " (" + runs_text(series.run_count) + ")";
}

void legend(std::string& svg, const std::vector<ChartSeries>& series, const LegendLayout& layout)
{
    for (size_t i = 0; i < series.size(); ++i) {
        SeriesStyle style = series_style(i);
        LegendPlace place = legend_place(layout, i);
        if (series[i].merged)  // a swatch of the band behind the sample line
            svg += "<rect x=\"" + number(place.x) + "\" y=\"" + number(place.y - kSwatchHeight / 2)
                + "\" width=\"" + number(kLegendSampleLength) + "\" height=\"" + number(kSwatchHeight) + "\" "
                + band_fill(style) + "/>\n";
        line(svg, place.x, place.y, place.x + kLegendSampleLength, place.y, stroke(style));
        svg += marker(style, place.x + kLegendSampleLength / 2, place.y) + "/>\n";
        std::string name = xml_text(legend_name(series[i]));
        svg += "<text x=\"" + number(place.x + kLegendNameOffset) + "\" y=\"" + number(place.y + 4) + "\"";
        if (name_width_estimate(name) > layout.name_width)
            svg += " textLength=\"" + number(layout.name_width) + "\" lengthAdjust=\"spacingAndGlyphs\"";
        svg += ">";
        svg += name;
        svg += "</text>\n";
    }
}

// A point's tooltip: the value, and for a merged series the spread of the
// runs that have the region.
std::string tooltip(const ChartSeries& series, const SeriesPoint& p)
{
    std::string text = std::to_string(p.region_kb) + " KiB: " + xml_text(p.median_text) + " ns";
    if (series.merged)
        text += ", " + xml_text(p.lowest_text) + "\xE2\x80\x93" + xml_text(p.highest_text) + " over "
            + runs_text(p.runs);
    return text;
}

// A merged series' band: along the lowest runs from left to right, and back
// along the highest.
void band(std::string& svg, const ChartSeries& series, const SeriesStyle& style, const Scales& scales)
{
    svg += "<polygon points=\"";
    for (const SeriesPoint& p : series.points)
        svg += number(scales.x(static_cast<double>(p.region_kb))) + "," + number(scales.y(p.lowest_ns)) + " ";
    for (auto p = series.points.rbegin(); p != series.points.rend(); ++p) {
        svg += number(scales.x(static_cast<double>(p->region_kb))) + "," + number(scales.y(p->highest_ns));
        if (std::next(p) != series.points.rend())
            svg += ' ';
    }
    svg += "\" " + band_fill(style) + " stroke=\"none\"/>\n";
}

// The series as drawn: a merged one in order of region size, since its
// merge puts a region the first run lacks after those it has.
std::vector<ChartSeries> drawing_order(std::vector<ChartSeries> series)
{
    for (ChartSeries& s : series)
        if (s.merged)
            std::stable_sort(
                s.points.begin(), s.points.end(),
                [](const SeriesPoint& a, const SeriesPoint& b) { return a.region_kb < b.region_kb; });
    return series;
}

// The chart of series in the order they are drawn.
std::string draw_chart(const std::vector<ChartSeries>& series, const ChartOptions& options)
{
    Scales scales = make_scales(series, options.log_y);
    std::vector<std::string> names;
    names.reserve(series.size());
    for (const ChartSeries& s : series)
        names.push_back(legend_name(s));
    LegendLayout layout = legend_layout(names);

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string width = std::to_string(static_cast<int>(layout.picture_width));
    const std::string height = std::to_string(static_cast<int>(kChartHeight));
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "version=\"1.1\" width=\""
        + width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height
        + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n";
    svg += "<defs>\n";
    for (const char* shape : kMarkerDefinitions)
        svg += std::string(shape) + "\n";
    svg += "</defs>\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n";
    text(svg, (kPlotLeft + kPlotRight) / 2, 30, "text-anchor=\"middle\" font-size=\"18\"", options.title);

    // Grid and ticks: every power of two along x, round values along y.
    for (int e = scales.x_low_log2; e <= scales.x_high_log2; ++e) {
        double x = scales.x(std::ldexp(1.0, e));
        line(svg, x, kPlotTop, x, kPlotBottom, "stroke=\"#e6e6e6\"");
        text(svg, x, kPlotBottom + 18, "text-anchor=\"middle\" font-size=\"11\"",
             size_label(int64_t{1} << e));
    }
    for (double tick : scales.y_ticks) {
        double y = scales.y(tick);
        line(svg, kPlotLeft, y, kPlotRight, y, "stroke=\"#e6e6e6\"");
        text(svg, kPlotLeft - 8, y + 4, "text-anchor=\"end\" font-size=\"11\"", tick_label(tick));
    }
    svg += "<rect x=\"" + number(kPlotLeft) + "\" y=\"" + number(kPlotTop) + "\" width=\""
        + number(kPlotRight - kPlotLeft) + "\" height=\"" + number(kPlotBottom - kPlotTop)
        + "\" fill=\"none\" stroke=\"#444444\"/>\n";
    text(svg, (kPlotLeft + kPlotRight) / 2, kPlotBottom + 44, "text-anchor=\"middle\"", "Region size");
    svg += "<text x=\"24\" y=\"" + number((kPlotTop + kPlotBottom) / 2)
        + "\" text-anchor=\"middle\" transform=\"rotate(-90 24 " + number((kPlotTop + kPlotBottom) / 2)
        + ")\">Latency (ns)</text>\n";

    // Cache sizes, where they fall inside the x axis.
    int shown = 0;
    for (const CacheLevel& cache : options.caches) {
        if (cache.size_kb < 1)
            continue;
        double x = scales.x(static_cast<double>(cache.size_kb));
        if (x < kPlotLeft - 0.01 || x > kPlotRight + 0.01)
            continue;
        line(svg, x, kPlotTop, x, kPlotBottom, "stroke=\"#777777\" stroke-dasharray=\"6,4\"");
        text(svg, x + 4, kPlotTop + 14 + 14 * (shown++ % 3), "font-size=\"11\" fill=\"#555555\"",
             cache.label);
    }

    // The bands of the merged series, beneath every series' line.
    if (std::any_of(series.begin(), series.end(), [](const ChartSeries& s) { return s.merged; })) {
        svg += "<g class=\"bands\">\n";
        for (size_t i = 0; i < series.size(); ++i)
            if (series[i].merged)
                band(svg, series[i], series_style(i), scales);
        svg += "</g>\n";
    }

    // The series: a line through the points in table order, a marker at
    // each with the exact value as a tooltip.
    for (size_t i = 0; i < series.size(); ++i) {
        SeriesStyle style = series_style(i);
        const ChartSeries& s = series[i];
        svg += "<g class=\"series\">\n<polyline fill=\"none\" " + stroke(style) + " points=\"";
        for (size_t k = 0; k < s.points.size(); ++k) {
            if (k)
                svg += ' ';
            svg += number(scales.x(static_cast<double>(s.points[k].region_kb))) + ","
                + number(scales.y(s.points[k].median_ns));
        }
        svg += "\"/>\n";
        for (const SeriesPoint& p : s.points) {
            svg += marker(style, scales.x(static_cast<double>(p.region_kb)), scales.y(p.median_ns))
                + "><title>" + tooltip(s, p) + "</title></use>\n";
        }
        svg += "</g>\n";
    }

    legend(svg, series, layout);
    svg += "</svg>\n";
    return svg;
}

}  // namespace

ChartSeries file_series(std::string label, const std::vector<ResultPoint>& points)
{
    ChartSeries series{std::move(label), {}};
    series.points.reserve(points.size());
    for (const ResultPoint& p : points)
        series.points.push_back({p.region_kb, p.latency_ns, p.latency_ns, p.latency_ns, 1, p.latency_text,
                                 p.latency_text, p.latency_text});
    return series;
}

std::string render_chart(const std::vector<ChartSeries>& series, const ChartOptions& options)
{
    return draw_chart(drawing_order(series), options);
}
