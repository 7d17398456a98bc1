#include "svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "chart_axes.h"
#include "chart_frame.h"
#include "chart_scales.h"
#include "legend_layout.h"
#include "results/page_pair.h"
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

// The huge-page line of a pair: its partner's look, with these dashes and
// hollow markers (no other series has them).
constexpr const char* kHugePageDashes = "5,3";

enum class Pages { kUnpaired, kSmall, kHuge };

// What each series is drawn as: its look (an index for series_style) and
// its part in a page pair.
struct Roles {
    std::vector<size_t> look;
    std::vector<Pages> pages;
};

Roles roles_of(size_t count, const std::vector<PagePair>& pairs)
{
    Roles roles{std::vector<size_t>(count, 0), std::vector<Pages>(count, Pages::kUnpaired)};
    std::vector<size_t> partner(count, 0);
    for (const PagePair& pair : pairs) {
        roles.pages[pair.small_pages] = Pages::kSmall;
        roles.pages[pair.huge_pages] = Pages::kHuge;
        partner[pair.huge_pages] = pair.small_pages;
    }
    size_t next = 0;
    for (size_t i = 0; i < count; ++i)
        if (roles.pages[i] != Pages::kHuge)
            roles.look[i] = next++;
    for (size_t i = 0; i < count; ++i)
        if (roles.pages[i] == Pages::kHuge)
            roles.look[i] = roles.look[partner[i]];
    return roles;
}

std::string stroke(const SeriesStyle& style, Pages pages)
{
    std::string attributes = "stroke=\"" + std::string(style.colour) + "\" stroke-width=\"2\"";
    const char* dashes = pages == Pages::kHuge ? kHugePageDashes : style.dashes;
    if (*dashes != '\0')
        attributes += " stroke-dasharray=\"" + std::string(dashes) + "\"";
    return attributes;
}

// How a band is filled: the series' colour, faint.
std::string band_fill(const SeriesStyle& style)
{
    return "fill=\"" + std::string(style.colour) + "\" fill-opacity=\"0.18\"";
}

// How the space between a page pair's lines is filled: hatched in their
// colour (the pattern page_walk_pattern defines for pair `pair`), unlike a
// band's even fill, in greyscale too.
std::string page_walk_fill(size_t pair)
{
    return "fill=\"url(#page-walks-" + std::to_string(pair) + ")\"";
}

// The hatching of pair `pair`'s shading: diagonal lines in its colour over
// a faint ground.
std::string page_walk_pattern(size_t pair, const SeriesStyle& style)
{
    const std::string colour = style.colour;
    return "<pattern id=\"page-walks-" + std::to_string(pair)
        + "\" patternUnits=\"userSpaceOnUse\" width=\"6\" height=\"6\" patternTransform=\"rotate(45)\">"
          "<rect width=\"6\" height=\"6\" fill=\""
        + colour + "\" fill-opacity=\"0.1\"/><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"" + colour
        + "\" stroke-width=\"2.5\" stroke-opacity=\"0.55\"/></pattern>\n";
}

// "1 run", "3 runs".
std::string runs_text(size_t runs)
{
    return std::to_string(runs) + (runs == 1 ? " run" : " runs");
}

// The start of a marker element at (x, y): the caller closes it, or gives
// it a tooltip.
std::string marker(const SeriesStyle& style, Pages pages, double x, double y)
{
    std::string use = "<use xlink:href=\"#m" + std::to_string(style.marker) + "\" x=\"" + svg_number(x)
        + "\" y=\"" + svg_number(y) + "\" fill=\"";
    if (pages == Pages::kHuge)
        return use + "#ffffff\" stroke=\"" + style.colour + "\" stroke-width=\"1.5\"";
    return use + style.colour + "\"";
}

// The name a series goes by in the legend: a merged one's with its run
// count, one of a page pair's with its pages.
std::string legend_name(const ChartSeries& series, Pages pages)
{
    std::string notes = series.merged ? runs_text(series.run_count) : "";
    if (pages != Pages::kUnpaired)
        notes +=
            std::string(notes.empty() ? "" : ", ") + (pages == Pages::kHuge ? "huge pages" : "4 KiB pages");
    return notes.empty() ? series.label : series.label + " (" + notes + ")";
}

// The legend's name for what a merged series' band spans.
constexpr const char* kBandName = "band: lowest to highest run";

// An entry of the legend: a series, the shading of a page pair, or what
// the bands span.
enum class Entry { kSeries, kPageWalks, kBands };
struct LegendEntry {
    std::string name;
    SeriesStyle style;
    Pages pages;                          // for a series: its sample line's look
    Entry entry;                          // a series' sample line and marker; else a swatch alone
    bool band_swatch;                     // a merged series' band behind its sample line
    size_t pair;                          // for page walks: which pair's shading
    std::vector<SeriesStyle> bands = {};  // for what the bands span: each merged series' look, in order
};

// Each series in order, each shaded pair's shading after the later of its
// two, and, after them all, what a band spans when a series has one.
std::vector<LegendEntry> legend_entries(const std::vector<ChartSeries>& series, const Roles& roles,
                                        const std::vector<PagePair>& pairs, const std::vector<bool>& shaded)
{
    std::vector<LegendEntry> entries;
    std::vector<SeriesStyle> bands;
    for (size_t i = 0; i < series.size(); ++i) {
        SeriesStyle style = series_style(roles.look[i]);
        entries.push_back({legend_name(series[i], roles.pages[i]), style, roles.pages[i], Entry::kSeries,
                           series[i].merged, 0});
        if (series[i].merged)
            bands.push_back(style);
        for (size_t p = 0; p < pairs.size(); ++p)
            if (std::max(pairs[p].small_pages, pairs[p].huge_pages) == i && shaded[p])
                entries.push_back({"page walks", style, Pages::kUnpaired, Entry::kPageWalks, false, p});
    }
    if (!bands.empty())
        entries.push_back({kBandName, bands.front(), Pages::kUnpaired, Entry::kBands, false, 0, bands});
    return entries;
}

// A swatch in the legend, or the part `part` of `parts` side by side.
void swatch(std::string& svg, const LegendPlace& place, const std::string& fill, size_t part = 0,
            size_t parts = 1)
{
    double width = kLegendSampleLength / static_cast<double>(parts);
    svg += "<rect x=\"" + svg_number(place.x + width * static_cast<double>(part)) + "\" y=\""
        + svg_number(place.y - kSwatchHeight / 2) + "\" width=\"" + svg_number(width) + "\" height=\""
        + svg_number(kSwatchHeight) + "\" " + fill + "/>\n";
}

void legend(std::string& svg, const std::vector<LegendEntry>& entries, const LegendLayout& layout)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const LegendEntry& entry = entries[i];
        LegendPlace place = legend_place(layout, i);
        if (entry.band_swatch)  // a swatch of the band behind the sample line
            swatch(svg, place, band_fill(entry.style));
        if (entry.entry == Entry::kSeries) {
            svg_line(svg, place.x, place.y, place.x + kLegendSampleLength, place.y,
                     stroke(entry.style, entry.pages));
            svg += marker(entry.style, entry.pages, place.x + kLegendSampleLength / 2, place.y) + "/>\n";
        } else if (entry.entry == Entry::kPageWalks) {
            swatch(svg, place, page_walk_fill(entry.pair));
        } else {  // what the bands span: each band's own fill, side by side
            for (size_t b = 0; b < entry.bands.size(); ++b)
                swatch(svg, place, band_fill(entry.bands[b]), b, entry.bands.size());
        }
        std::string name = xml_text(entry.name);
        svg += "<text x=\"" + svg_number(place.x + kLegendNameOffset) + "\" y=\"" + svg_number(place.y + 4)
            + "\"";
        if (name_width_estimate(name) > layout.name_width)
            svg += " textLength=\"" + svg_number(layout.name_width) + "\" lengthAdjust=\"spacingAndGlyphs\"";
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
        svg += svg_number(scales.x(static_cast<double>(p.region_kb))) + ","
            + svg_number(scales.y(p.lowest_ns)) + " ";
    for (auto p = series.points.rbegin(); p != series.points.rend(); ++p) {
        svg += svg_number(scales.x(static_cast<double>(p->region_kb))) + ","
            + svg_number(scales.y(p->highest_ns));
        if (std::next(p) != series.points.rend())
            svg += ' ';
    }
    svg += "\" " + band_fill(style) + " stroke=\"none\"/>\n";
}

// A region both lines of a page pair have: where it stands, and the two
// lines' heights there.
struct Both {
    double x, y_small, y_huge;
};

// The height of a line between the corners of `both`, at `x` within them.
double height_at(const std::vector<Both>& both, double x, double Both::*line)
{
    size_t i = 1;
    while (i + 1 < both.size() && both[i].x < x)
        ++i;
    const Both &a = both[i - 1], &b = both[i];
    double t = b.x > a.x ? std::clamp((x - a.x) / (b.x - a.x), 0.0, 1.0) : 0.0;
    return a.*line + t * (b.*line - a.*line);
}

// The label's height: it goes only where the shading is this tall all
// along the label's width (in its 12-unit font, with a little room).
constexpr double kLabelHeight = 14;

// The label "page walks", where the most room is between the 4 KiB line
// (above) and the huge-page one (below) all along the label's width, within
// one shaded stretch; "" when no stretch is tall enough for it.
std::string page_walk_label(const std::vector<std::vector<Both>>& stretches, const SeriesStyle& style)
{
    constexpr double kHalfLabel = 34;  // about half of "page walks" in its 12-unit font
    double best_x = 0, best_y = 0, best_room = -1e300;
    for (const std::vector<Both>& both : stretches) {
        const double left = both.front().x, right = both.back().x;
        if (right - left < 2 * kHalfLabel)
            continue;
        for (const Both& b : both) {
            // The label centred on the region, pushed inwards at the ends.
            double centre = std::clamp(b.x, left + kHalfLabel, right - kHalfLabel);
            double from = centre - kHalfLabel, to = centre + kHalfLabel;
            double top = std::max(height_at(both, from, &Both::y_small), height_at(both, to, &Both::y_small));
            double bottom =
                std::min(height_at(both, from, &Both::y_huge), height_at(both, to, &Both::y_huge));
            for (const Both& inside : both) {
                if (inside.x > from && inside.x < to) {
                    top = std::max(top, inside.y_small);
                    bottom = std::min(bottom, inside.y_huge);
                }
            }
            if (bottom - top > best_room) {
                best_room = bottom - top;
                best_x = centre;
                best_y = (top + bottom) / 2;
            }
        }
    }
    if (best_room < kLabelHeight)
        return "";
    std::string label;
    svg_text(label, best_x, best_y + 4,
             "text-anchor=\"middle\" font-size=\"12\" fill=\"" + std::string(style.colour) + "\"",
             "page walks");
    return label;
}

// The stretches of the regions the report's page-walk row spans
// (pair.walks_kb) that both lines have, two regions or more each, in order
// of region; none for a pair refused.
std::vector<std::vector<Both>> page_walk_stretches(const ChartSeries& small, const ChartSeries& huge,
                                                   const PagePair& pair, const Scales& scales)
{
    std::vector<std::vector<Both>> stretches;
    if (!pair.refused.empty())
        return stretches;
    std::vector<Both> current;
    auto close = [&]() {
        if (current.size() >= 2)
            stretches.push_back(current);
        current.clear();
    };
    for (const PairRegion& r : pair_regions(small.points, huge.points)) {
        if (std::find(pair.walks_kb.begin(), pair.walks_kb.end(), r.region_kb) == pair.walks_kb.end()) {
            close();
            continue;
        }
        current.push_back(
            {scales.x(static_cast<double>(r.region_kb)), scales.y(r.small_ns), scales.y(r.huge_ns)});
    }
    close();
    return stretches;
}

// Each stretch of a pair's shading: along the 4 KiB line from left to
// right and back along the huge-page one; and into `label`, drawn over the
// lines, "page walks" where it fits.
void page_walks(std::string& svg, std::string& label, const std::vector<std::vector<Both>>& stretches,
                size_t pair, const SeriesStyle& style)
{
    if (!stretches.empty())
        svg += "<defs>" + page_walk_pattern(pair, style) + "</defs>\n";
    for (const std::vector<Both>& both : stretches) {
        svg += "<polygon points=\"";
        for (const Both& b : both)
            svg += svg_number(b.x) + "," + svg_number(b.y_small) + " ";
        for (auto b = both.rbegin(); b != both.rend(); ++b) {
            svg += svg_number(b->x) + "," + svg_number(b->y_huge);
            if (std::next(b) != both.rend())
                svg += ' ';
        }
        svg += "\" " + page_walk_fill(pair) + " stroke=\"none\"/>\n";
    }
    label += page_walk_label(stretches, style);
}

// The series as drawn: each in order of region size, whatever order its
// file gave them in (a merge puts a region the first run lacks after those
// it has).
std::vector<ChartSeries> drawing_order(std::vector<ChartSeries> series)
{
    for (ChartSeries& s : series)
        std::stable_sort(s.points.begin(), s.points.end(), [](const SeriesPoint& a, const SeriesPoint& b) {
            return a.region_kb < b.region_kb;
        });
    return series;
}

// The chart of series in the order they are drawn.
std::string draw_chart(const std::vector<ChartSeries>& series, const ChartOptions& options)
{
    Scales scales = make_scales(series, options.log_y);
    const Roles roles = roles_of(series.size(), options.page_pairs);
    std::vector<std::vector<std::vector<Both>>> stretches;
    std::vector<bool> shaded;
    for (const PagePair& pair : options.page_pairs) {
        stretches.push_back(
            page_walk_stretches(series[pair.small_pages], series[pair.huge_pages], pair, scales));
        shaded.push_back(!stretches.back().empty());
    }
    const std::vector<LegendEntry> entries = legend_entries(series, roles, options.page_pairs, shaded);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const LegendEntry& entry : entries)
        names.push_back(entry.name);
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
    svg_text(svg, (kPlotLeft + kPlotRight) / 2, 30, "text-anchor=\"middle\" font-size=\"18\"", options.title);

    chart_frame(svg, scales);
    chart_cache_lines(svg, options.caches, scales);

    // The page pairs' shading, beneath the bands and every series' line.
    std::string page_walk_labels;
    if (std::find(shaded.begin(), shaded.end(), true) != shaded.end()) {
        svg += "<g class=\"page-walks\">\n";
        for (size_t p = 0; p < options.page_pairs.size(); ++p)
            page_walks(svg, page_walk_labels, stretches[p], p,
                       series_style(roles.look[options.page_pairs[p].small_pages]));
        svg += "</g>\n";
    }

    // The bands of the merged series, beneath every series' line.
    if (std::any_of(series.begin(), series.end(), [](const ChartSeries& s) { return s.merged; })) {
        svg += "<g class=\"bands\">\n";
        for (size_t i = 0; i < series.size(); ++i)
            if (series[i].merged)
                band(svg, series[i], series_style(roles.look[i]), scales);
        svg += "</g>\n";
    }

    // The series: a line through the points in table order, a marker at
    // each with the exact value as a tooltip.
    for (size_t i = 0; i < series.size(); ++i) {
        SeriesStyle style = series_style(roles.look[i]);
        const Pages pages = roles.pages[i];
        const ChartSeries& s = series[i];
        svg += "<g class=\"series\">\n<polyline fill=\"none\" " + stroke(style, pages) + " points=\"";
        for (size_t k = 0; k < s.points.size(); ++k) {
            if (k)
                svg += ' ';
            svg += svg_number(scales.x(static_cast<double>(s.points[k].region_kb))) + ","
                + svg_number(scales.y(s.points[k].median_ns));
        }
        svg += "\"/>\n";
        for (const SeriesPoint& p : s.points) {
            svg += marker(style, pages, scales.x(static_cast<double>(p.region_kb)), scales.y(p.median_ns))
                + "><title>" + tooltip(s, p) + "</title></use>\n";
        }
        svg += "</g>\n";
    }

    svg += page_walk_labels;
    legend(svg, entries, layout);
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
