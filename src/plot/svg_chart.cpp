#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "chart_axes.h"

namespace {

// Distinguishable on white and for the common colour-vision deficiencies.
constexpr const char* kPalette[] = {
    "#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9", "#000000", "#8c564b",
};

std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // Control characters are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
                out += c;
        }
    }
    return out;
}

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
    svg += "<text x=\"" + number(x) + "\" y=\"" + number(y) + "\" " + attributes + ">" + escape(content)
        + "</text>\n";
}

}  // namespace

std::string render_chart(const std::vector<ChartSeries>& series, const ChartOptions& options)
{
    Scales scales = make_scales(series, options.log_y);
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string width = std::to_string(static_cast<int>(kChartWidth));
    const std::string height = std::to_string(static_cast<int>(kChartHeight));
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\""
        + height + "\" viewBox=\"0 0 " + width + " " + height
        + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n";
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
        const char* colour = kPalette[i % std::size(kPalette)];
        const ChartSeries& s = series[i];
        svg += "<g>\n<polyline fill=\"none\" stroke=\"" + std::string(colour)
            + "\" stroke-width=\"2\" points=\"";
        for (size_t k = 0; k < s.points.size(); ++k) {
            if (k)
                svg += ' ';
            svg += number(scales.x(static_cast<double>(s.points[k].region_kb))) + ","
                + number(scales.y(s.points[k].latency_ns));
        }
        svg += "\"/>\n";
        for (const ResultPoint& p : s.points) {
            svg += "<circle cx=\"" + number(scales.x(static_cast<double>(p.region_kb))) + "\" cy=\""
                + number(scales.y(p.latency_ns)) + "\" r=\"3.5\" fill=\"" + colour + "\"><title>"
                + std::to_string(p.region_kb) + " KiB: " + escape(p.latency_text) + " ns</title></circle>\n";
        }
        svg += "</g>\n";
    }

    // Legend, to the right of the plot.
    for (size_t i = 0; i < series.size(); ++i) {
        const char* colour = kPalette[i % std::size(kPalette)];
        double y = kPlotTop + 10 + 22 * static_cast<double>(i);
        line(svg, kPlotRight + 16, y, kPlotRight + 40, y,
             "stroke=\"" + std::string(colour) + "\" stroke-width=\"2\"");
        svg += "<circle cx=\"" + number(kPlotRight + 28) + "\" cy=\"" + number(y) + "\" r=\"3.5\" fill=\""
            + colour + "\"/>\n";
        text(svg, kPlotRight + 48, y + 4, "", series[i].label);
    }
    svg += "</svg>\n";
    return svg;
}
