#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

#include "chart_axes.h"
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

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

struct Scales {
    int x_low_log2, x_high_log2;  // the x axis, powers of two of KiB
    std::vector<double> y_ticks;  // first and last are the ends of the axis
    bool log_y;

    double x(double size_kb) const
    {
        double t = (std::log2(size_kb) - x_low_log2) / (x_high_log2 - x_low_log2);
        return kPlotLeft + t * (kPlotRight - kPlotLeft);
    }
    double y(double latency) const
    {
        double low = y_ticks.front(), high = y_ticks.back();
        double t = log_y ? (std::log10(latency) - std::log10(low)) / (std::log10(high) - std::log10(low))
                         : (latency - low) / (high - low);
        return kPlotBottom - t * (kPlotBottom - kPlotTop);
    }
};

Scales make_scales(const std::vector<ChartSeries>& series, bool log_y)
{
    double min_kb = std::numeric_limits<double>::max(), max_kb = 0;
    double min_ns = std::numeric_limits<double>::max(), max_ns = 0;
    for (const ChartSeries& s : series) {
        for (const ResultPoint& p : s.points) {
            min_kb = std::min(min_kb, static_cast<double>(p.region_kb));
            max_kb = std::max(max_kb, static_cast<double>(p.region_kb));
            min_ns = std::min(min_ns, p.latency_ns);
            max_ns = std::max(max_ns, p.latency_ns);
        }
    }
    Scales scales{};
    scales.x_low_log2 = static_cast<int>(std::floor(std::log2(min_kb)));
    scales.x_high_log2 = static_cast<int>(std::ceil(std::log2(max_kb)));
    if (scales.x_high_log2 <= scales.x_low_log2)
        scales.x_high_log2 = scales.x_low_log2 + 1;
    scales.log_y = log_y;
    scales.y_ticks = log_y ? decade_ticks(min_ns, max_ns) : linear_ticks(max_ns);
    return scales;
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

// The start of a marker element at (x, y): the caller closes it, or gives
// it a tooltip.
std::string marker(const SeriesStyle& style, double x, double y)
{
    return "<use xlink:href=\"#m" + std::to_string(style.marker) + "\" x=\"" + number(x) + "\" y=\""
        + number(y) + "\" fill=\"" + style.colour + "\"";
}

void legend(std::string& svg, const std::vector<ChartSeries>& series, const LegendLayout& layout)
{
    for (size_t i = 0; i < series.size(); ++i) {
        SeriesStyle style = series_style(i);
        LegendPlace place = legend_place(layout, i);
        line(svg, place.x, place.y, place.x + kLegendSampleLength, place.y, stroke(style));
        svg += marker(style, place.x + kLegendSampleLength / 2, place.y) + "/>\n";
        std::string name = xml_text(series[i].label);
        svg += "<text x=\"" + number(place.x + kLegendNameOffset) + "\" y=\"" + number(place.y + 4) + "\"";
        if (name_width_estimate(name) > layout.name_width)
            svg += " textLength=\"" + number(layout.name_width) + "\" lengthAdjust=\"spacingAndGlyphs\"";
        svg += ">";
        svg += name;
        svg += "</text>\n";
    }
}

}  // namespace

std::string render_chart(const std::vector<ChartSeries>& series, const ChartOptions& options)
{
    Scales scales = make_scales(series, options.log_y);
    std::vector<std::string> names;
    names.reserve(series.size());
    for (const ChartSeries& s : series)
        names.push_back(s.label);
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
                + number(scales.y(s.points[k].latency_ns));
        }
        svg += "\"/>\n";
        for (const ResultPoint& p : s.points) {
            svg += marker(style, scales.x(static_cast<double>(p.region_kb)), scales.y(p.latency_ns))
                + "><title>" + std::to_string(p.region_kb) + " KiB: " + xml_text(p.latency_text)
                + " ns</title></use>\n";
        }
        svg += "</g>\n";
    }

    legend(svg, series, layout);
    svg += "</svg>\n";
    return svg;
}
