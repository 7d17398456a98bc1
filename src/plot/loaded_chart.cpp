/*
 * Groups loaded rows into curves and renders the curves as one SVG string. loaded_curves splits a
 * machine's rows by mix; render_loaded_chart takes the curves of all series together, since the
 * largest bandwidth and latency among them set the scales they share. It appends the background,
 * grid, frame, curves and legend in that order, and the order matters because later SVG elements
 * paint over earlier ones. A curve's look and legend place both follow from its index in the list.
 */
#include "loaded_chart.h"

#include <algorithm>
#include <cstdio>

#include "chart_axes.h"
#include "chart_frame.h"
#include "legend_layout.h"
#include "series_style.h"
#include "svg_chart.h"
#include "xml_text.h"

namespace {

// The marker shapes around (0, 0), in the order of SeriesStyle::marker, as
// the latency chart draws them.
constexpr const char* kMarkers[] = {
    "<circle id=\"m0\" r=\"3.5\"/>",
    "<rect id=\"m1\" x=\"-3.2\" y=\"-3.2\" width=\"6.4\" height=\"6.4\"/>",
    "<path id=\"m2\" d=\"M0,-4.4L4,3L-4,3Z\"/>",
    "<path id=\"m3\" d=\"M0,-4.6L4.6,0L0,4.6L-4.6,0Z\"/>",
    "<path id=\"m4\" d=\"M0,4.4L4,-3L-4,-3Z\"/>",
    "<path id=\"m5\" d=\"M-1.3,-4.3h2.6v3h3v2.6h-3v3h-2.6v-3h-3v-2.6h3Z\"/>",
};
// The chart links to a shape as "#m" plus the marker number, so a number without a shape here
// would draw nothing. The build stops when the counts differ.
static_assert(std::size(kMarkers) == kMarkerShapes);

// Maps figures to picture coordinates, with 0 at the left and bottom edges and the last tick at
// the right and top. Both tick lists must be non-empty and end above 0, because the last tick is
// the divisor. With x ticks ending at 200, a step at 50 GB/s lies a quarter of the way across.
struct LinearScales {
    std::vector<double> x_ticks, y_ticks;
    double x(double gbs) const { return kPlotLeft + (kPlotRight - kPlotLeft) * gbs / x_ticks.back(); }
    // SVG's y grows downwards, so the height is taken off the bottom edge and a higher latency
    // gets a smaller y.
    double y(double ns) const { return kPlotBottom - (kPlotBottom - kPlotTop) * ns / y_ticks.back(); }
};

// The curve and its legend sample both take their attributes from here, which keeps them alike. An
// empty dashes string means a solid line, and then no dash attribute is written.
std::string stroke(const SeriesStyle& style)
{
    std::string text = "stroke=\"" + std::string(style.colour) + "\" stroke-width=\"2\"";
    if (*style.dashes)
        text += " stroke-dasharray=\"" + std::string(style.dashes) + "\"";
    return text;
}

// A negative delay marks the idle step, which is shown by its latency alone. snprintf cuts the
// text at 127 characters, so a very long mix name loses the figures after it. The text is not
// escaped here; the caller passes it through xml_text.
std::string tooltip(const LoadedRow& step)
{
    char text[128];
    if (step.delay < 0)
        std::snprintf(text, sizeof text, "idle: %.2f ns", step.latency_ns);
    else
        std::snprintf(text, sizeof text, "%s delay %ld: %.2f GB/s, %.2f ns", step.mix.c_str(), step.delay,
                      step.bandwidth_gbs, step.latency_ns);
    return text;
}

}  // namespace

// Curves come in the order in which their mixes first appear in the rows. Idle rows open no curve,
// so a machine with nothing but an idle row gives an empty list.
std::vector<LoadedCurve> loaded_curves(const std::string& name, const std::vector<LoadedRow>& rows)
{
    std::vector<LoadedCurve> curves;
    // Points into rows, and the last idle row wins if there are several. It stays null when there
    // is none, and the curves then start at their first loaded step.
    const LoadedRow* idle = nullptr;
    for (const LoadedRow& row : rows)
        if (row.delay < 0)
            idle = &row;
    for (const LoadedRow& row : rows) {
        if (row.delay < 0)
            continue;
        std::string label = name + " " + row.mix;
        auto curve = std::find_if(curves.begin(), curves.end(),
                                  [&](const LoadedCurve& c) { return c.label == label; });
        if (curve == curves.end()) {
            curves.push_back({label, {}});
            // push_back may move the vector's storage, which invalidates the iterator, so it is
            // taken afresh from the end.
            curve = curves.end() - 1;
        }
        curve->steps.push_back(row);
    }
    for (LoadedCurve& curve : curves) {
        // The sort is stable, so steps of equal bandwidth keep the order of their rows.
        std::stable_sort(curve.steps.begin(), curve.steps.end(), [](const LoadedRow& a, const LoadedRow& b) {
            return a.bandwidth_gbs < b.bandwidth_gbs;
        });
        // Inserted after the sort, the idle step comes first whatever bandwidth its row holds.
        if (idle)
            curve.steps.insert(curve.steps.begin(), *idle);
    }
    return curves;
}

std::string render_loaded_chart(const std::vector<LoadedCurve>& curves, const std::string& title)
{
    double most_gbs = 0, most_ns = 0;
    for (const LoadedCurve& curve : curves)
        for (const LoadedRow& step : curve.steps) {
            most_gbs = std::max(most_gbs, step.bandwidth_gbs);
            most_ns = std::max(most_ns, step.latency_ns);
        }
    // With no curves, or nothing above 0, the ticks are made for 1 instead, since the scales
    // divide by the last tick.
    LinearScales scales{linear_ticks(most_gbs > 0 ? most_gbs : 1), linear_ticks(most_ns > 0 ? most_ns : 1)};
    std::vector<std::string> names;
    names.reserve(curves.size());
    for (const LoadedCurve& curve : curves)
        names.push_back(curve.label);
    LegendLayout layout = legend_layout(names);

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The fraction is cut off once, here, and the same text serves the document's size, its
    // viewBox and the background, so the three agree.
    const std::string width = std::to_string(static_cast<int>(layout.picture_width));
    const std::string height = std::to_string(static_cast<int>(kChartHeight));
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "version=\"1.1\" width=\""
        + width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height
        + "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"13\">\n<defs>\n";
    for (const char* shape : kMarkers)
        svg += std::string(shape) + "\n";
    svg += "</defs>\n<rect x=\"0\" y=\"0\" width=\"" + width + "\" height=\"" + height
        + "\" fill=\"#ffffff\"/>\n";
    svg_text(svg, (kPlotLeft + kPlotRight) / 2, 30, "text-anchor=\"middle\" font-size=\"18\"", title);

    for (double tick : scales.x_ticks) {
        double x = scales.x(tick);
        svg_line(svg, x, kPlotTop, x, kPlotBottom, "stroke=\"#e6e6e6\"");
        svg_text(svg, x, kPlotBottom + 18, "text-anchor=\"middle\" font-size=\"11\"", tick_label(tick));
    }
    for (double tick : scales.y_ticks) {
        double y = scales.y(tick);
        svg_line(svg, kPlotLeft, y, kPlotRight, y, "stroke=\"#e6e6e6\"");
        svg_text(svg, kPlotLeft - 8, y + 4, "text-anchor=\"end\" font-size=\"11\"", tick_label(tick));
    }
    svg += "<rect x=\"" + svg_number(kPlotLeft) + "\" y=\"" + svg_number(kPlotTop) + "\" width=\""
        + svg_number(kPlotRight - kPlotLeft) + "\" height=\"" + svg_number(kPlotBottom - kPlotTop)
        + "\" fill=\"none\" stroke=\"#444444\"/>\n";
    svg_text(svg, (kPlotLeft + kPlotRight) / 2, kPlotBottom + 44, "text-anchor=\"middle\"",
             "Bandwidth the load threads drew (GB/s)");
    // The label's anchor is also the centre of its rotation, so it turns in place beside the
    // middle of the axis.
    const std::string middle = svg_number((kPlotTop + kPlotBottom) / 2);
    svg += "<text x=\"24\" y=\"" + middle + "\" text-anchor=\"middle\" transform=\"rotate(-90 24 " + middle
        + ")\">Latency (ns)</text>\n";

    for (size_t i = 0; i < curves.size(); ++i) {
        SeriesStyle style = series_style(i);
        svg += "<g class=\"series\">\n<polyline fill=\"none\" " + stroke(style) + " points=\"";
        for (size_t k = 0; k < curves[i].steps.size(); ++k) {
            const LoadedRow& step = curves[i].steps[k];
            if (k)
                svg += ' ';
            svg += svg_number(scales.x(step.bandwidth_gbs));
            svg += ',';
            svg += svg_number(scales.y(step.latency_ns));
        }
        svg += "\"/>\n";
        // Markers follow the polyline so that they lie on top of it. The label and mix may hold
        // characters such as & or <, which would break the document unescaped.
        for (const LoadedRow& step : curves[i].steps)
            svg += "<use xlink:href=\"#m" + std::to_string(style.marker) + "\" x=\""
                + svg_number(scales.x(step.bandwidth_gbs)) + "\" y=\"" + svg_number(scales.y(step.latency_ns))
                + "\" fill=\"" + style.colour + "\"><title>"
                + xml_text(curves[i].label + ", " + tooltip(step)) + "</title></use>\n";
        LegendPlace place = legend_place(layout, i);
        svg_line(svg, place.x, place.y, place.x + kLegendSampleLength, place.y, stroke(style));
        svg += "<use xlink:href=\"#m" + std::to_string(style.marker) + "\" x=\""
            + svg_number(place.x + kLegendSampleLength / 2) + "\" y=\"" + svg_number(place.y) + "\" fill=\""
            + style.colour + "\"/>\n";
        svg_text(svg, place.x + kLegendNameOffset, place.y + 4, "", curves[i].label);
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}
