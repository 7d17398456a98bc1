// A page pair in the chart: a ladder on 4 KiB pages and the same on huge
// pages, the space between their lines shaded and labelled.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/page_pairs.h"
#include "plot/series_style.h"
#include "plot/svg_chart.h"
#include "results/run_series.h"
#include "xml_check.h"

namespace {

std::string value_of(const XmlElement& element, const std::string& name)
{
    for (const auto& [key, value] : element.attributes)
        if (key == name)
            return value;
    return "(none)";
}

std::vector<const XmlElement*> named(const XmlCheck& xml, const std::string& name)
{
    std::vector<const XmlElement*> found;
    for (const XmlElement& element : xml.elements)
        if (element.name == name)
            found.push_back(&element);
    return found;
}

const XmlElement* parent_of(const XmlCheck& xml, const XmlElement& element)
{
    return element.parent < 0 ? nullptr : &xml.elements[static_cast<size_t>(element.parent)];
}

std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The character data of each <text>, in document order (the chart puts no
// markup inside one).
std::vector<std::string> texts(const std::string& svg)
{
    std::vector<std::string> found;
    for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        size_t start = svg.find('>', at) + 1;
        found.push_back(svg.substr(start, svg.find("</text>", start) - start));
    }
    return found;
}

// 4 KiB pages cost more from 1 MiB on; at 2 KiB the two are alike.
ChartSeries small_pages()
{
    return file_series("zen", {{2, 1.5, "1.5"}, {1024, 10, "10"}, {1048576, 100, "100"}});
}
ChartSeries huge_pages()
{
    return file_series("zen-huge", {{2, 1.5, "1.5"}, {1024, 8, "8"}, {1048576, 40, "40"}});
}

// The regions of the report's page-walk row for those two.
const std::vector<int64_t> kFrom1024 = {1024, 1048576};

struct Pair {
    std::string svg;
    XmlCheck xml;
    std::vector<const XmlElement*> lines, shades;
};

Pair draw(const std::vector<ChartSeries>& series, const std::vector<PagePair>& pairs)
{
    ChartOptions options;
    options.page_pairs = pairs;
    Pair drawn{render_chart(series, options), {}, {}, {}};
    drawn.xml = check_xml(drawn.svg);
    EXPECT_EQ(drawn.xml.error, "");
    drawn.lines = named(drawn.xml, "polyline");
    for (const XmlElement* polygon : named(drawn.xml, "polygon")) {
        const XmlElement* group = parent_of(drawn.xml, *polygon);
        if (group && value_of(*group, "class") == "page-walks")
            drawn.shades.push_back(polygon);
    }
    return drawn;
}

}  // namespace

TEST(PagePairChart, TheSpaceBetweenTheTwoLinesIsShadedInThePairsColour)
{
    struct Case {
        const char* what;
        std::vector<ChartSeries> series;
        std::vector<PagePair> pairs;
        size_t small, huge;  // the two lines
    };
    const std::vector<Case> cases = {
        {"4 KiB first", {small_pages(), huge_pages()}, {{0, 1, "", kFrom1024}}, 0, 1},
        {"huge pages first", {huge_pages(), small_pages()}, {{1, 0, "", kFrom1024}}, 1, 0},
    };
    for (const Case& c : cases) {
        Pair drawn = draw(c.series, c.pairs);
        ASSERT_EQ(drawn.lines.size(), 2u) << c.what;
        ASSERT_EQ(drawn.shades.size(), 1u) << c.what;
        const XmlElement &small = *drawn.lines[c.small], &huge = *drawn.lines[c.huge];
        // Along the 4 KiB line's corners, then back along the huge-page line's,
        // from 1024 KiB on: at 2 KiB the two are alike.
        std::vector<std::string> expected = split(value_of(small, "points")),
                                 back = split(value_of(huge, "points"));
        expected.erase(expected.begin());
        back.erase(back.begin());
        expected.insert(expected.end(), back.rbegin(), back.rend());
        EXPECT_EQ(split(value_of(*drawn.shades[0], "points")), expected) << c.what;
        // One colour for the pair, the shading hatched in it (a band's fill
        // is even); the huge-page line dashed, its markers hollow.
        const std::string colour = series_style(0).colour;
        EXPECT_EQ(value_of(small, "stroke"), colour) << c.what;
        EXPECT_EQ(value_of(huge, "stroke"), colour) << c.what;
        EXPECT_EQ(value_of(*drawn.shades[0], "fill"), "url(#page-walks-0)") << c.what;
        const std::vector<const XmlElement*> patterns = named(drawn.xml, "pattern");
        ASSERT_EQ(patterns.size(), 1u) << c.what;
        EXPECT_EQ(value_of(*patterns[0], "id"), "page-walks-0") << c.what;
        EXPECT_EQ(value_of(*patterns[0], "patternTransform"), "rotate(45)") << c.what;
        const XmlElement& hatch =
            drawn.xml.elements[static_cast<size_t>(patterns[0] - drawn.xml.elements.data()) + 2];
        EXPECT_EQ(hatch.name, "line") << c.what;
        EXPECT_EQ(value_of(hatch, "stroke"), colour) << c.what;
        EXPECT_EQ(value_of(small, "stroke-dasharray"), "(none)") << c.what;
        EXPECT_EQ(value_of(huge, "stroke-dasharray"), "5,3") << c.what;
        const XmlElement& hollow =
            drawn.xml.elements[static_cast<size_t>(&huge - drawn.xml.elements.data()) + 1];
        EXPECT_EQ(hollow.name, "use");
        EXPECT_EQ(value_of(hollow, "fill"), "#ffffff") << c.what;
        EXPECT_EQ(value_of(hollow, "stroke"), colour) << c.what;
        // The shading lies beneath both lines.
        EXPECT_LT(drawn.shades[0], drawn.lines[0]) << c.what;
    }
}

TEST(PagePairChart, TheLabelAndTheLegendSayWhichIsWhich)
{
    Pair drawn = draw({small_pages(), huge_pages()}, {{0, 1, "", kFrom1024}});
    const std::vector<std::string> all = texts(drawn.svg);
    const std::vector<std::string> legend(all.end() - 3, all.end());
    EXPECT_EQ(legend, (std::vector<std::string>{"zen (4 KiB pages)", "zen-huge (huge pages)", "page walks"}));
    // The legend's page-walk entry is a swatch of the shading.
    std::vector<const XmlElement*> rects = named(drawn.xml, "rect");
    EXPECT_EQ(value_of(*rects.back(), "fill"), value_of(*drawn.shades[0], "fill"));
    EXPECT_EQ(value_of(*rects.back(), "fill-opacity"), value_of(*drawn.shades[0], "fill-opacity"));

    // In the plot, "page walks" stands in the shading, over the lines: between
    // 1024 KiB and 1 MiB, where the gap is widest (10 against 8 ns, then 100
    // against 40), the 4 KiB line above it and the huge-page line below.
    const XmlElement* label = nullptr;
    for (const XmlElement* text : named(drawn.xml, "text"))
        if (std::strtod(value_of(*text, "x").c_str(), nullptr) <= kPlotRight)
            label = text;
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(std::count(all.begin(), all.end(), "page walks"), 2);
    EXPECT_GT(label, drawn.lines[1]) << "the label is drawn over the lines";
    EXPECT_EQ(value_of(*label, "text-anchor"), "middle");
    const double x = std::strtod(value_of(*label, "x").c_str(), nullptr),
                 y = std::strtod(value_of(*label, "y").c_str(), nullptr);
    // The height of a line at x, between its corners.
    auto height = [x](const XmlElement& line) {
        std::istringstream in(value_of(line, "points"));
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        char comma = 0;
        in >> x0 >> comma >> y0;
        while (in >> x1 >> comma >> y1 && x1 < x) {
            x0 = x1;
            y0 = y1;
        }
        return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
    };
    const std::vector<std::string> corners = split(value_of(*drawn.lines[0], "points"));
    EXPECT_GT(x, std::strtod(corners[1].c_str(), nullptr));
    EXPECT_LE(x + 34, kPlotRight) << "the label's right end leaves the plot";
    EXPECT_GT(y - 4, height(*drawn.lines[0]));
    EXPECT_LT(y - 4, height(*drawn.lines[1]));
}

TEST(PagePairChart, TheRegionsOfTheReportsPageWalkRowAreShadedAndLabelledWhereItFits)
{
    struct Case {
        const char* what;
        ChartSeries small, huge;
        std::string refused;
        std::vector<int64_t> walks_kb;  // the report's page-walk row
        std::vector<size_t> corners;    // of each shaded stretch
        size_t labels;                  // "page walks" texts: the legend's, and the one in the band
    };
    ChartSeries partial = huge_pages();
    partial.points.erase(partial.points.begin() + 1);
    // Above beyond the noise from 2048 KiB on, flat: a band too low for the label.
    ChartSeries close =
        file_series("c", {{2, 1.5, "1.5"}, {1024, 8.4, "8.4"}, {2048, 12, "12"}, {4096, 14, "14"}});
    ChartSeries close_huge =
        file_series("c-huge", {{2, 1.5, "1.5"}, {1024, 8, "8"}, {2048, 10, "10"}, {4096, 12, "12"}});
    ChartSeries low =
        file_series("l", {{2, 1.5, "1.5"}, {2048, 112, "112"}, {65536, 112, "112"}, {1048576, 112, "112"}});
    ChartSeries low_huge = file_series(
        "l-huge", {{2, 1.5, "1.5"}, {2048, 100, "100"}, {65536, 100, "100"}, {1048576, 100, "100"}});
    // Above beyond the noise at 16K-64K too, out of order in its file: the
    // report's row is the stretch from 1024 KiB on, and only it is shaded.
    ChartSeries gaps = file_series("g",
                                   {{8192, 50, "50"},
                                    {2, 1.5, "1.5"},
                                    {16, 30, "30"},
                                    {64, 30, "30"},
                                    {256, 10, "10"},
                                    {1024, 100, "100"}});
    ChartSeries gaps_huge = file_series("g-huge",
                                        {{2, 1.5, "1.5"},
                                         {16, 10, "10"},
                                         {64, 10, "10"},
                                         {256, 10, "10"},
                                         {1024, 20, "20"},
                                         {8192, 21, "21"}});
    const std::vector<Case> cases = {
        {"from 1024 KiB on", small_pages(), huge_pages(), "", kFrom1024, {4}, 2},
        {"the huge-page run lacks 1024 KiB: one region of the row in both",
         small_pages(),
         partial,
         "",
         kFrom1024,
         {},
         0},
        {"no page-walk row: nothing shaded, whatever the lines", small_pages(), huge_pages(), "", {}, {}, 0},
        {"a band too low for the label", close, close_huge, "", {2048, 4096}, {4}, 1},
        {"the row's stretch only, not one above the noise before it",
         gaps,
         gaps_huge,
         "",
         {1024, 8192},
         {4},
         2},
        {"a wide band too low for the label: only in the legend",
         low,
         low_huge,
         "",
         {2048, 65536, 1048576},
         {6},
         1},
        {"a pair refused",
         small_pages(),
         huge_pages(),
         "they are not one machine on two page sizes",
         kFrom1024,
         {},
         0},
    };
    for (const Case& c : cases) {
        Pair drawn = draw({c.small, c.huge}, {{0, 1, c.refused, c.walks_kb}});
        std::vector<size_t> corners;
        for (const XmlElement* shade : drawn.shades)
            corners.push_back(split(value_of(*shade, "points")).size());
        EXPECT_EQ(corners, c.corners) << c.what;
        const std::vector<std::string> all = texts(drawn.svg);
        EXPECT_EQ(static_cast<size_t>(std::count(all.begin(), all.end(), "page walks")), c.labels) << c.what;
    }
}

// The repo's pairs, judged as the report judges them: the shading spans
// exactly the regions of the report's page-walk row.
TEST(PagePairChart, TheRepositorysPairsAreShadedOverTheReportsPageWalkRows)
{
    struct Case {
        const char* small;
        const char* huge;
        std::vector<int64_t> caches_kb;
        int64_t from_kb;  // the report's row: from here to 1G
    };
    const Case cases[] = {
        {"epyc-f23-4k-pages.csv", "epyc-f23-huge-pages.csv", {32, 512, 8192}, 4096},
        {"epyc-f23-4k-pages.csv", "epyc-f23-huge-pages.csv", {}, 4096},
        {"epyc-f26-4k-pages.csv", "epyc-f26-huge-pages.csv", {48, 1024, 32768}, 393216},
        // The top of its L2 10-17% slower on 4 KiB pages: one machine all the same.
        {"epyc-f26-pair-0105-4k-pages-min.csv", "epyc-f26-pair-0105-huge-pages-min.csv", {}, 24567},
        {"epyc-f26-pair-0105-4k-pages-min.csv",
         "epyc-f26-pair-0105-huge-pages-min.csv",
         {48, 1024, 32768},
         24567},
    };
    for (const Case& c : cases) {
        std::vector<RunSeries> series;
        for (const char* name : {c.small, c.huge}) {
            LoadedSeries loaded = load_series(name, {std::string(TEST_DATA_DIR) + "/" + name}, true);
            ASSERT_EQ(loaded.error, "") << name;
            series.push_back(loaded.series);
        }
        std::vector<PagePair> pairs = {{0, 1, "", {}}};
        judge_page_pairs(series, pairs, c.caches_kb);
        ASSERT_EQ(pairs[0].refused, "") << c.small;
        std::vector<int64_t> row;
        for (const SeriesPoint& p : series[0].points)
            if (p.region_kb >= c.from_kb)
                row.push_back(p.region_kb);
        EXPECT_EQ(pairs[0].walks_kb, row) << c.small;

        // Drawn: one stretch, from the row's first region to 1G, along both lines.
        std::vector<ChartSeries> drawn_series;
        drawn_series.reserve(series.size());
        for (RunSeries& s : series)
            drawn_series.push_back({s.name, s.points, false, 1});
        Pair drawn = draw(drawn_series, pairs);
        ASSERT_EQ(drawn.shades.size(), 1u) << c.small;
        EXPECT_EQ(split(value_of(*drawn.shades[0], "points")).size(), 2 * row.size()) << c.small;
    }
}

TEST(PagePairChart, APairTakesOneLookAndTheOtherSeriesTheNext)
{
    ChartSeries other = file_series("other", {{2, 2, "2"}, {1024, 20, "20"}});
    Pair drawn = draw({small_pages(), huge_pages(), other}, {{0, 1, ""}});
    ASSERT_EQ(drawn.lines.size(), 3u);
    EXPECT_EQ(value_of(*drawn.lines[2], "stroke"), series_style(1).colour);
    EXPECT_EQ(value_of(*drawn.lines[2], "stroke-dasharray"), series_style(1).dashes);
    const std::vector<std::string> all = texts(drawn.svg);
    EXPECT_EQ(all.back(), "other");

    // Without pairs nothing is shaded, and every series has its own look.
    Pair plain = draw({small_pages(), huge_pages(), other}, {});
    EXPECT_TRUE(plain.shades.empty());
    EXPECT_EQ(plain.svg.find("page"), std::string::npos);
    EXPECT_EQ(value_of(*plain.lines[1], "stroke"), series_style(1).colour);
}
