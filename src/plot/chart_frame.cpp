/*
 * Builds SVG text by appending elements to a string the caller owns, so the order of calls is the
 * order of painting. svg_number formats the coordinates, svg_line and svg_text make elements from
 * them, and the larger functions place those through the Scales they are given. Text passed to
 * svg_text is escaped, while styles and attributes are written raw and must already be valid XML.
 */
#include "chart_frame.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "chart_axes.h"
#include "svg_chart.h"
#include "xml_text.h"

std::string svg_number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void svg_line(std::string& svg, double x1, double y1, double x2, double y2, const std::string& style)
{
    svg += "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" + svg_number(x2)
        + "\" y2=\"" + svg_number(y2) + "\" " + style + "/>\n";
}

void svg_text(std::string& svg, double x, double y, const std::string& attributes, const std::string& content)
{
    svg += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" " + attributes + ">"
        + xml_text(content) + "</text>\n";
}

void chart_frame(std::string& svg, const Scales& scales)
{
    // e counts doublings of 1 KiB, so e = 5 is the line at 32 KiB; the shift below needs e from 0
    // to 62.
    for (int e = scales.x_low_log2; e <= scales.x_high_log2; ++e) {
        double x = scales.x(std::ldexp(1.0, e));
        svg_line(svg, x, kPlotTop, x, kPlotBottom, "stroke=\"#e6e6e6\"");
        svg_text(svg, x, kPlotBottom + 18, "text-anchor=\"middle\" font-size=\"11\"",
                 size_label(int64_t{1} << e));
    }
    for (double tick : scales.y_ticks) {
        double y = scales.y(tick);
        svg_line(svg, kPlotLeft, y, kPlotRight, y, "stroke=\"#e6e6e6\"");
        svg_text(svg, kPlotLeft - 8, y + 4, "text-anchor=\"end\" font-size=\"11\"", tick_label(tick));
    }
    if (scales.log_y)
        for (double tick : minor_log_ticks(scales.y_ticks)) {
            double y = scales.y(tick);
            svg_line(svg, kPlotLeft, y, kPlotRight, y, "stroke=\"#f2f2f2\"");
            svg_text(svg, kPlotLeft - 8, y + 4, "text-anchor=\"end\" font-size=\"10\" fill=\"#666666\"",
                     tick_label(tick));
        }
    // Comes after the grid so that the frame covers the ends of its lines.
    chart_box(svg, kPlotTop, kPlotBottom, "Latency (ns)");
}

void chart_box(std::string& svg, double top, double bottom, const std::string& y_title)
{
    svg += "<rect x=\"" + svg_number(kPlotLeft) + "\" y=\"" + svg_number(top) + "\" width=\""
        + svg_number(kPlotRight - kPlotLeft) + "\" height=\"" + svg_number(bottom - top)
        + "\" fill=\"none\" stroke=\"#444444\"/>\n";
    svg_text(svg, (kPlotLeft + kPlotRight) / 2, bottom + 44, "text-anchor=\"middle\"",
             "Region size (bytes; K = KiB, M = MiB, G = GiB)");
    // Rotating about the text's own anchor turns it in place, centred between top and bottom.
    const std::string middle = svg_number((top + bottom) / 2);
    svg += "<text x=\"24\" y=\"" + middle + "\" text-anchor=\"middle\" transform=\"rotate(-90 24 " + middle
        + ")\">" + y_title + "</text>\n";
}

void chart_cache_lines(std::string& svg, const std::vector<CacheLevel>& caches, const Scales& scales)
{
    int shown = 0;
    for (const CacheLevel& cache : caches) {
        if (cache.size_kb < 1)
            continue;
        double x = scales.x(static_cast<double>(cache.size_kb));
        // The 0.01 keeps a cache size lying exactly on an end of the axis when rounding puts it
        // just outside.
        if (x < kPlotLeft - 0.01 || x > kPlotRight + 0.01)
            continue;
        svg_line(svg, x, kPlotTop, x, kPlotBottom, "stroke=\"#777777\" stroke-dasharray=\"6,4\"");
        // Labels step through rows 14, 28 and 42 units below the top, then start again; skipped
        // caches take no row.
        svg_text(svg, x + 4, kPlotTop + 14 + 14 * (shown++ % 3), "font-size=\"11\" fill=\"#555555\"",
                 cache.label);
    }
}
