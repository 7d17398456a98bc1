/*
 * Renders charts from small hand-made series and checks the SVG that comes back, partly by
 * searching its text for exact fragments and partly by parsing it with check_xml into a flat list
 * of elements in document order. The helpers move through that list by parent index and hand out
 * pointers into it, so the XmlCheck must outlive whatever was looked up. For the broadest test,
 * read_drawing rebuilds series, bands and legend entries from the SVG, and these are compared with
 * coordinates worked out anew from the input. Two further tests cover the cache levels: how they
 * are labelled and how they are read from a folder.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "caches/cache_sizes.h"
#include "plot/cache_lines.h"
#include "plot/series_style.h"
#include "plot/svg_chart.h"
#include "xml_check.h"

namespace {

// Three points at known places: the ends of a 2K .. 1M axis and its middle
// decade.  x: 80 + (log2(kb) - 1) / 19 * 640.
ChartSeries fixture()
{
    // Regions are in KiB. The middle one lands at x = 80 + (10 - 1) / 19 * 640 = 383.16, which the
    // tests below expect as text. The string beside each latency is the form a tooltip shows, so
    // it travels with the number.
    return file_series("run", {{2, 1.5, "1.5"}, {1024, 10, "10"}, {1048576, 100, "100"}});
}

// Returns null when the element lacks the attribute, which lets a caller tell a missing attribute
// from an empty one. The pointer leads into the element itself and is good only as long as that
// element is.
const std::string* attribute(const XmlElement& element, const std::string& name)
{
    for (const auto& [key, value] : element.attributes)
        if (key == name)
            return &value;
    return nullptr;
}

// A missing attribute becomes NAN and not 0, because 0 would pass an upper bound check. Every
// ordered comparison with NAN is false, as is equality, so EXPECT_LE or EXPECT_EQ on a missing
// attribute fails.
double number_of(const XmlElement& element, const std::string& name)
{
    const std::string* value = attribute(element, name);
    return value ? std::strtod(value->c_str(), nullptr) : NAN;
}

// Looks at the direct parent only: a marker inside the series group counts, but the title inside
// that marker does not. Legend samples use the same element names outside such a group, and this
// is what keeps them apart.
bool in_series(const XmlCheck& xml, const XmlElement& element)
{
    // An element without a parent has a negative index, which must not reach the cast to size_t
    // below.
    if (element.parent < 0)
        return false;
    const XmlElement& parent = xml.elements[static_cast<size_t>(element.parent)];
    const std::string* kind = attribute(parent, "class");
    return parent.name == "g" && kind != nullptr && *kind == "series";
}

// Every point a series puts in the chart: its markers and its line's corners.
std::vector<std::pair<double, double>> series_marks(const XmlCheck& xml)
{
    std::vector<std::pair<double, double>> marks;
    for (const XmlElement& element : xml.elements) {
        if (!in_series(xml, element))
            continue;
        if (element.name == "use")
            marks.push_back({number_of(element, "x"), number_of(element, "y")});
        // The line's corners are one attribute, such as "80.00,463.70 383.16,428.00". Each turn of
        // the loop reads a number, the comma and a number, and stream extraction skips the blank
        // before the next pair. Reading stops at the end or at text that is no number, so a bad
        // corner shows up as a missing mark.
        if (const std::string* points = attribute(element, "points")) {
            std::istringstream in(*points);
            double x = 0, y = 0;
            char comma = 0;
            while (in >> x >> comma >> y)
                marks.push_back({x, y});
        }
    }
    // With one marker and one corner for each point, a series of n points gives 2n marks.
    return marks;
}

// The markers of the series, where they stand, as the chart writes them.
std::vector<std::pair<std::string, std::string>> markers(const std::string& svg)
{
    // The parsed document is local, so the coordinates are copied out as strings. Comparing text
    // and not doubles also pins the two decimals the chart writes.
    XmlCheck xml = check_xml(svg);
    std::vector<std::pair<std::string, std::string>> found;
    for (const XmlElement& element : xml.elements)
        if (element.name == "use" && in_series(xml, element))
            found.push_back({*attribute(element, "x"), *attribute(element, "y")});
    return found;
}

// A linear latency axis from 0; logarithmic is the default.
ChartOptions linear_axis()
{
    ChartOptions options;
    options.log_y = false;
    return options;
}

// The edges count as inside, and there is no tolerance: a mark written a hundredth past an edge is
// outside. NAN is outside too, since its comparisons are false.
bool inside_plot(const std::pair<double, double>& mark)
{
    return mark.first >= kPlotLeft && mark.first <= kPlotRight && mark.second >= kPlotTop
        && mark.second <= kPlotBottom;
}

}  // namespace

// The expected places follow from the axis. Linear, 10 of 100 gives 470 - 0.1 * 420 = 428.00.
// Logarithmic, 1.5 lies log10(1.5) = 0.176 of a decade above 1, so 470 - 0.176 * 210 comes to
// 433.02. The x values are the same in both cases because log_y touches only the y axis.
TEST(SvgChart, MarkersLandWhereTheAxesPutThem)
{
    struct Case {
        bool log_y;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    const Case cases[] = {
        // linear: 0 .. 100 over 470 .. 50
        {false, {{"80.00", "463.70"}, {"383.16", "428.00"}, {"720.00", "50.00"}}},
        // log: 1 .. 100 over 470 .. 50, 210 a decade
        {true, {{"80.00", "433.02"}, {"383.16", "260.00"}, {"720.00", "50.00"}}},
    };
    for (const Case& c : cases) {
        ChartOptions options;
        options.log_y = c.log_y;
        EXPECT_EQ(markers(render_chart({fixture()}, options)), c.expected) << "log_y " << c.log_y;
    }
}

// Labels are searched with the closing > of their tag and the opening < of the next one, so that
// ">20<" cannot be found inside "200" or in an attribute. The second series has a name with markup
// characters, which must come out escaped.
TEST(SvgChart, CarriesTicksTooltipsAndLegend)
{
    ChartSeries second = file_series("second & <other>", {{4, 2, "2"}, {8, 3.25, "3.25"}});
    std::string svg = render_chart({fixture(), second}, linear_axis());
    for (const char* label :
         {">2K<", ">4K<", ">512K<", ">1M<", ">0<", ">20<", ">100<",
          ">Region size (bytes; K = KiB, M = MiB, G = GiB)<", ">Latency (ns)<", ">Memory latency<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    // The region in a tooltip stays in KiB, 1024 here, while the axis shortens the same size to
    // 1M.
    EXPECT_NE(svg.find("<title>1024 KiB: 10 ns</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>8 KiB: 3.25 ns</title>"), std::string::npos);
    EXPECT_NE(svg.find(">second &amp; &lt;other&gt;<"), std::string::npos);
    // Each series has its own colour.
    EXPECT_NE(svg.find("stroke=\"#0072b2\""), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#d55e00\""), std::string::npos);

    // The default axis is logarithmic, a decade a tick, with 2 and 5 times
    // each between them; no 0.
    std::string log_svg = render_chart({fixture()}, {});
    for (const char* label : {">1<", ">2<", ">5<", ">10<", ">20<", ">50<", ">100<"})
        EXPECT_NE(log_svg.find(label), std::string::npos) << label;
    // The data ends at exactly 100, a decade boundary, so the axis must stop there and not open
    // another decade with 200 and 500.
    for (const char* label : {">0<", ">200<", ">500<"})
        EXPECT_EQ(log_svg.find(label), std::string::npos) << label;
    // Asking for the logarithmic axis by name must give the very same text as the default options.
    ChartOptions log;
    log.log_y = true;
    EXPECT_EQ(log_svg, render_chart({fixture()}, log));
}

// 512K stands at 80 + (9 - 1) / 19 * 640 = 349.47, and its line runs over the full height of the
// plot, from 50 to 470. The 4G cache lies beyond the last region, so neither its line nor its
// label may appear, and it must not stretch the axis.
TEST(SvgChart, CacheLinesStandAtTheirSizes)
{
    ChartOptions options;
    options.caches = {{"L1d 32K", 32}, {"L2 512K", 512}, {"L9 4G", 4194304}};
    std::string svg = render_chart({fixture()}, options);
    EXPECT_NE(svg.find("<line x1=\"349.47\" y1=\"50.00\" x2=\"349.47\" y2=\"470.00\" stroke=\"#777777\" "
                       "stroke-dasharray=\"6,4\"/>"),
              std::string::npos);
    EXPECT_NE(svg.find(">L1d 32K<"), std::string::npos);
    EXPECT_NE(svg.find(">L2 512K<"), std::string::npos);
    EXPECT_EQ(svg.find("L9 4G"), std::string::npos) << "outside the axis";
}

TEST(SvgChart, ACacheAtTheAxisEndsIsDrawn)
{
    // A run cut off at its L3's size: the axis ends at 8M, on the L3's line;
    // one that starts at its L1's size begins on it.
    ChartOptions options;
    // L3 equals the last region of the first chart and L1 the first region of the second. Both
    // ends of the axis therefore have to be inclusive: a strict comparison on either side would
    // lose one of these lines at x = 720 or x = 80.
    options.caches = {{"L1 32K", 32}, {"L2 512K", 512}, {"L3 8M", 8192}};
    std::string cut =
        render_chart({file_series("cut", {{2, 1.5, "1.5"}, {1024, 10, "10"}, {8192, 30, "30"}})}, options);
    EXPECT_NE(cut.find("<line x1=\"720.00\" y1=\"50.00\" x2=\"720.00\" y2=\"470.00\" stroke=\"#777777\""),
              std::string::npos)
        << "no line at the right edge";
    EXPECT_NE(cut.find(">L3 8M<"), std::string::npos);
    std::string late = render_chart({file_series("late", {{32, 1.5, "1.5"}, {1024, 10, "10"}})}, options);
    EXPECT_NE(late.find("<line x1=\"80.00\" y1=\"50.00\" x2=\"80.00\" y2=\"470.00\" stroke=\"#777777\""),
              std::string::npos)
        << "no line at the left edge";
    EXPECT_EQ(late.find("L3 8M"), std::string::npos) << "past the axis";
}

// A level read from the machine may carry a "d" for a data cache, but a size given on the command
// line says nothing of its type. Both ways must end in the same labels, so the "d" goes, and given
// sizes are numbered by their place in the list: 32, 512, 32768 become L1, L2, L3.
TEST(CacheLines, EitherOptionLabelsALevelAlike)
{
    struct Case {
        const char* what;
        std::vector<CacheLevel> machine;  // as read_cache_levels labels them
        std::vector<int64_t> given_kb;    // the same sizes with --cache-sizes
        std::vector<std::string> lines;   // "LABEL@KiB"
    };
    // In the second case L2d 1M and L2 2M share a level and become one line at 2M. In the third,
    // L2 and L3 share a size but not a level, so merging has to go by level and never by size.
    const std::vector<Case> cases = {
        {"data and unified",
         {{"L1d 32K", 32}, {"L2 512K", 512}, {"L3 32M", 32768}},
         {32, 512, 32768},
         {"L1 32K@32", "L2 512K@512", "L3 32M@32768"}},
        {"one level's data and unified cache are one line, at the larger",
         {{"L1d 48K", 48}, {"L2d 1M", 1024}, {"L2 2M", 2048}},
         {48, 2048},
         {"L1 48K@48", "L2 2M@2048"}},
        {"two levels of one size keep their own",
         {{"L1d 32K", 32}, {"L2 1M", 1024}, {"L3 1M", 1024}},
         {},
         {"L1 32K@32", "L2 1M@1024", "L3 1M@1024"}},
        {"a two-digit level", {{"L12 4G", 4194304}}, {}, {"L12 4G@4194304"}},
    };
    // Joins label and size into one string, so that a mismatch prints as readable text such as "L2
    // 512K@512" and both fields are checked at once.
    auto shown = [](const std::vector<CacheLevel>& lines) {
        std::vector<std::string> text;
        text.reserve(lines.size());
        for (const CacheLevel& line : lines)
            text.push_back(line.label + "@" + std::to_string(line.size_kb));
        return text;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(machine_cache_lines(c.machine)), c.lines) << c.what;
        // An empty list marks a case that is tried only as levels of a machine.
        if (!c.given_kb.empty()) {
            EXPECT_EQ(shown(given_cache_lines(c.given_kb)), c.lines) << c.what;
        }
    }
}

// Builds a folder with one index directory per cache, each holding the files level, type and size.
// The largest cache comes first and an instruction cache is among them, so the expected list shows
// that the result is sorted by size and that instruction caches are left out. 32768K also has to
// shorten to 32M in the label.
TEST(CacheSizes, ReadsDataAndUnifiedCachesInOrderOfSize)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    fs::path folder = fs::temp_directory_path() / ("latladder-cache-" + std::to_string(getpid()));
    struct Index {
        const char* level;
        const char* type;
        const char* size;
    };
    const Index indices[] = {
        {"3", "Unified", "32768K"},
        {"1", "Data", "32K"},
        {"1", "Instruction", "32K"},
        {"2", "Unified", "512K"},
    };
    for (size_t i = 0; i < std::size(indices); ++i) {
        fs::path index = folder / ("index" + std::to_string(i));
        fs::create_directories(index);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before they are read.
        std::ofstream(index / "level") << indices[i].level << "\n";
        std::ofstream(index / "type") << indices[i].type << "\n";
        std::ofstream(index / "size") << indices[i].size << "\n";
    }
    auto levels = read_cache_levels(folder.string());
    // Removed before the first ASSERT, which would leave the test at once and the folder behind.
    fs::remove_all(folder);
    ASSERT_TRUE(levels.has_value());
    std::vector<std::string> labels;
    for (const CacheLevel& level : *levels)
        labels.push_back(level.label + "@" + std::to_string(level.size_kb));
    EXPECT_EQ(labels, (std::vector<std::string>{"L1d 32K@32", "L2 512K@512", "L3 32M@32768"}));

    // A folder that does not exist gives no value at all, which a caller can tell from a folder
    // that was read.
    EXPECT_FALSE(read_cache_levels((folder / "missing").string()).has_value());
}

// Each case strains the arithmetic of an axis: the ends of the float range, a span of zero when
// there is one point or when all latencies are 0, and values a hair off a decade, where
// 1000.0000001 needs room above 1000 and 0.99999999999 room below 1.
TEST(SvgChart, ExtremeLatenciesStayInsideThePlotWithFiniteNumbers)
{
    struct Case {
        const char* what;
        std::vector<ResultPoint> points;
        bool log_y;
    };
    const std::vector<Case> cases = {
        {"the largest float", {{2, kLargestLatencyNs, "3.4028e+38"}, {4, 1, "1"}}, false},
        {"the largest float, log", {{2, kLargestLatencyNs, "3.4028e+38"}, {4, 1, "1"}}, true},
        {"the whole float range, log",
         {{2, kSmallestLatencyNs, "1.4013e-45"}, {1048576, kLargestLatencyNs, "3.4028e+38"}},
         true},
        {"the smallest float", {{2, kSmallestLatencyNs, "1.4013e-45"}, {4, 0, "0"}}, false},
        {"all zero", {{2, 0, "0"}, {8, 0, "0"}}, false},
        {"one point", {{2147483647, 184.49, "184.49"}}, false},
        {"one point, log", {{1, 1000, "1000"}}, true},
        {"just above a decade, log",
         {{2, 1000.0000001, "1000.0000001"}, {4, 0.99999999999, "0.99999999999"}},
         true},
    };
    for (const Case& c : cases) {
        ChartOptions options;
        options.log_y = c.log_y;
        // The sizes 0 and -8 have no finite logarithm and so no place on the x axis. They must not
        // put a number such as -inf into the picture.
        options.caches = {{"none", 0}, {"negative", -8}, {"L1d 32K", 32}};
        std::string svg = render_chart({file_series("run", c.points)}, options);
        XmlCheck xml = check_xml(svg);
        ASSERT_EQ(xml.error, "") << c.what;
        // The search covers the whole SVG, names and styles included, so a label used here must
        // not contain these letters itself.
        EXPECT_EQ(svg.find("nan"), std::string::npos) << c.what;
        EXPECT_EQ(svg.find("inf"), std::string::npos) << c.what;
        std::vector<std::pair<double, double>> marks = series_marks(xml);
        // A marker and a corner for each point. Without this count a point left out of the chart
        // would slip past the loop below, which looks just at the marks that are there.
        EXPECT_EQ(marks.size(), 2 * c.points.size()) << c.what;
        for (const auto& mark : marks)
            EXPECT_TRUE(inside_plot(mark)) << c.what << ": " << mark.first << "," << mark.second;
    }
}

// A browser refuses an XML document with bytes that are not UTF-8 or with characters XML does not
// allow, so names from outside must be cleaned on their way in. The title shows the difference:
// the lone byte after "caf" becomes U+FFFD, while the encoded surrogate and U+FFFF vanish and
// leave the three blanks around them side by side.
TEST(SvgChart, TextThatIsNoValidUtf8StaysWellFormed)
{
    ChartOptions options;
    options.title = "caf\xE9 \xED\xA0\x80 \xEF\xBF\xBF <&>";  // Latin-1, a surrogate, U+FFFF
    ChartSeries series = fixture();
    // The control byte and the cut-off sequence after "ller" leave a single U+FFFD between them.
    series.label = "M\xFCller\x01\xF0\x9F";
    std::string svg = render_chart({series}, options);
    EXPECT_EQ(check_xml(svg).error, "");
    EXPECT_NE(svg.find(">caf\xEF\xBF\xBD   &lt;&amp;&gt;<"), std::string::npos);
    EXPECT_NE(svg.find(">M\xEF\xBF\xBDller\xEF\xBF\xBD<"), std::string::npos);
}

// The height must stay as it is, so a legend this long has to grow sideways into more columns and
// widen the picture. Two things are counted: the distinct looks of the series and the names to the
// right of the plot.
TEST(SvgChart, TwoHundredSeriesLookApartAndTheLegendStaysInThePicture)
{
    std::vector<ChartSeries> series;
    series.reserve(200);
    for (int i = 0; i < 200; ++i)
        series.push_back(file_series("series " + std::to_string(i), {{2, 1.0 + i, "1"}, {4, 2.0 + i, "2"}}));
    std::string svg = render_chart(series, {});
    XmlCheck xml = check_xml(svg);
    ASSERT_EQ(xml.error, "");
    double width = number_of(xml.elements[0], "width");
    EXPECT_GT(width, kChartWidth) << "200 names do not fit in one column";
    EXPECT_EQ(number_of(xml.elements[0], "height"), kChartHeight);

    std::set<std::tuple<std::string, std::string, std::string>> looks;
    size_t names = 0;
    for (size_t i = 0; i < xml.elements.size(); ++i) {
        const XmlElement& element = xml.elements[i];
        // A series group is followed in document order by its line and then its first marker,
        // hence the fixed offsets. There is no merged series here, so no group of bands gets in
        // between.
        if (element.name == "g") {
            const XmlElement& line = xml.elements[i + 1];
            const XmlElement& marker = xml.elements[i + 2];
            // A solid line has no stroke-dasharray. It counts as the empty string, which makes
            // solid one more look among the dashed ones.
            const std::string* dashes = attribute(line, "stroke-dasharray");
            looks.insert(
                {*attribute(line, "stroke"), dashes ? *dashes : "", *attribute(marker, "xlink:href")});
        }
        // Element 0 is the root, so this keeps its direct children. Elements inside the series
        // groups are passed over, and defs holds shapes that are not drawn where they are defined.
        if (element.parent != 0 || element.name == "defs")
            continue;
        // Everything outside the series, the legend with it, is inside the picture.
        for (const char* x : {"x", "x1", "x2"}) {
            if (attribute(element, x)) {
                EXPECT_LE(number_of(element, x), width) << element.name;
            }
        }
        for (const char* y : {"y", "y1", "y2"}) {
            if (attribute(element, y)) {
                EXPECT_LE(number_of(element, y), kPlotBottom + 50) << element.name;
            }
        }
        // Legend names are the texts right of the plot; tick labels and titles are not counted. A
        // text without an x gives NAN, for which the comparison is false.
        names += element.name == "text" && number_of(element, "x") > kPlotRight ? 1 : 0;
    }
    EXPECT_EQ(looks.size(), 200u) << "two series look the same";
    EXPECT_EQ(names, 200u);
    for (int i : {0, 18, 19, 199})
        EXPECT_NE(svg.find(">series " + std::to_string(i) + "<"), std::string::npos) << i;
}

// A style is a colour, a marker index from 0 to kMarkerShapes - 1 and a dash pattern. No two
// indices below kDistinctSeries may share all three. The first eight must differ in colour alone,
// because colour is what a reader tells apart first.
TEST(SvgChart, SeriesStylesDifferUpToTheirCount)
{
    std::set<std::tuple<std::string, int, std::string>> looks;
    for (size_t i = 0; i < kDistinctSeries; ++i) {
        SeriesStyle style = series_style(i);
        EXPECT_GE(style.marker, 0);
        EXPECT_LT(style.marker, kMarkerShapes);
        looks.insert({style.colour, style.marker, style.dashes});
    }
    EXPECT_EQ(looks.size(), kDistinctSeries);
    std::set<std::string> colours;
    for (size_t i = 0; i < 8; ++i)
        colours.insert(series_style(i).colour);
    EXPECT_EQ(colours.size(), 8u) << "the first eight differ in colour";
}

// Three stages: a short name leaves the width alone, a longer one widens the picture, and one of
// 200 wide letters widens it and is also squeezed. So the widening has a limit, and past it
// textLength forces the name into the space that is left.
TEST(SvgChart, ALongNameWidensThePictureOrIsSqueezedIntoIt)
{
    struct Case {
        std::string name;
        bool wider, squeezed;
    };
    const std::vector<Case> cases = {
        {"zen3", false, false},
        {"a name of twenty-five ch", true, false},
        {std::string(200, 'W'), true, true},
    };
    for (const Case& c : cases) {
        ChartSeries series = fixture();
        series.label = c.name;
        XmlCheck xml = check_xml(render_chart({series}, {}));
        ASSERT_EQ(xml.error, "");
        double width = number_of(xml.elements[0], "width");
        EXPECT_EQ(width > kChartWidth, c.wider) << c.name;
        // With no merged series there is no entry about bands after the legend, so the last
        // element of the document is the name itself.
        const XmlElement& name = xml.elements.back();
        ASSERT_EQ(name.name, "text");
        EXPECT_EQ(attribute(name, "textLength") != nullptr, c.squeezed) << c.name;
        if (c.squeezed) {
            EXPECT_LE(number_of(name, "x") + number_of(name, "textLength"), width);
        }
    }
}

namespace {

// Runs merged into a series: per region the median, the lowest and the
// highest run, and how many runs have it.
ChartSeries merged_fixture()
{
    // A merged point holds region, median, lowest, highest and number of runs, then the three
    // latencies as text. The highest of the middle point is written "12.0" on purpose: a tooltip
    // that formatted the number itself would say 12, so the tests can see that the given text is
    // used.
    ChartSeries series{"merged", {}, true, 3};
    series.points = {
        {2, 1.5, 0.5, 2, 3, "1.5", "0.5", "2"},
        {1024, 10, 8, 12, 3, "10", "8", "12.0"},
        {1048576, 100, 90, 200, 1, "100", "90", "200"},
    };
    return series;
}

// An attribute's value, "(none)" when the element lacks it.
std::string value_of(const XmlElement& element, const std::string& name)
{
    const std::string* value = attribute(element, name);
    return value ? *value : "(none)";
}

// Returns pointers into xml.elements in document order. The XmlCheck must stay alive and unchanged
// while they are in use, and position() relies on them pointing into that same list.
std::vector<const XmlElement*> elements_named(const XmlCheck& xml, const std::string& name)
{
    std::vector<const XmlElement*> found;
    for (const XmlElement& element : xml.elements)
        if (element.name == name)
            found.push_back(&element);
    return found;
}

// Where an element stands in the document.
size_t position(const XmlCheck& xml, const XmlElement* element)
{
    return static_cast<size_t>(element - xml.elements.data());
}

}  // namespace

// Linear, the lowest run of 8 lies at 470 - 8 / 200 * 420 = 453.20 and the highest of 12 at
// 444.80, on either side of the median's 449.00. The polygon walks the lowest runs to the right
// and the highest back to the left, which closes it without crossing itself.
TEST(SvgChart, AMergedSeriesIsItsMediansOverABandFromTheLowestToTheHighestRun)
{
    struct Case {
        bool log_y;
        std::string band;  // the lowest runs left to right, then the highest back
        std::vector<std::pair<std::string, std::string>> markers;
        const char* end;  // the y axis reaches the lowest and highest runs, not only the medians
    };
    // The medians alone, 1.5 to 100, would fit an axis from 1 to 100. The lowest run of 0.5 pulls
    // the logarithmic axis down to 0.1 and the highest of 200 pulls it up to 1000, so the axis has
    // to be measured over the whole band.
    const Case cases[] = {
        // linear: 0 .. 200 over 470 .. 50
        {false,
         "80.00,468.95 383.16,453.20 720.00,281.00 720.00,50.00 383.16,444.80 80.00,465.80",
         {{"80.00", "466.85"}, {"383.16", "449.00"}, {"720.00", "260.00"}},
         ">200<"},
        // log: 0.1 .. 1000 over 470 .. 50, 105 a decade
        {true,
         "80.00,396.61 383.16,270.18 720.00,159.80 720.00,123.39 383.16,251.69 80.00,333.39",
         {{"80.00", "346.51"}, {"383.16", "260.00"}, {"720.00", "155.00"}},
         ">0.1<"},
    };
    for (const Case& c : cases) {
        ChartOptions options;
        options.log_y = c.log_y;
        std::string svg = render_chart({merged_fixture()}, options);
        XmlCheck xml = check_xml(svg);
        ASSERT_EQ(xml.error, "") << c.log_y;
        std::vector<const XmlElement*> polygons = elements_named(xml, "polygon");
        ASSERT_EQ(polygons.size(), 1u) << c.log_y;
        EXPECT_EQ(value_of(*polygons[0], "points"), c.band) << c.log_y;
        EXPECT_EQ(value_of(*polygons[0], "fill"), "#0072b2");
        EXPECT_EQ(value_of(*polygons[0], "fill-opacity"), "0.18");
        EXPECT_EQ(value_of(*polygons[0], "stroke"), "none");
        EXPECT_EQ(markers(svg), c.markers) << c.log_y;
        EXPECT_NE(svg.find(c.end), std::string::npos) << c.log_y;
    }
}

// The second series has a single run, so its spread is 16.4 to 16.4 and it must read "1 run" and
// not "1 runs". Even then it is drawn as a merged series, with band, swatch and count.
TEST(SvgChart, AMergedSeriesTellsItsSpreadAndRuns)
{
    ChartSeries one_run{"single", {{4096, 16.4, 16.4, 16.4, 1, "16.4", "16.4", "16.4"}}, true, 1};
    std::string svg = render_chart({merged_fixture(), one_run}, {});
    const std::string dash = "\xE2\x80\x93";  // U+2013 between the lowest and the highest run
    for (const std::string& tooltip : {
             "<title>2 KiB: 1.5 ns, 0.5" + dash + "2 over 3 runs</title>",
             "<title>1024 KiB: 10 ns, 8" + dash + "12.0 over 3 runs</title>",
             "<title>1048576 KiB: 100 ns, 90" + dash + "200 over 1 run</title>",
             "<title>4096 KiB: 16.4 ns, 16.4" + dash + "16.4 over 1 run</title>",
         })
        EXPECT_NE(svg.find(tooltip), std::string::npos) << tooltip;
    EXPECT_NE(svg.find(">merged (3 runs)<"), std::string::npos);
    EXPECT_NE(svg.find(">single (1 run)<"), std::string::npos);

    // Each legend entry: a swatch of the band, then the sample line over it;
    // and last an entry of its own that says what the bands span.
    XmlCheck xml = check_xml(svg);
    ASSERT_EQ(xml.error, "");
    std::vector<const XmlElement*> swatches;
    // The fill opacity is what tells a swatch from other rectangles in the picture. It must match
    // the opacity of the bands, or the legend would show a different tint.
    for (const XmlElement* rect : elements_named(xml, "rect"))
        if (const std::string* opacity = attribute(*rect, "fill-opacity"); opacity && *opacity == "0.18")
            swatches.push_back(rect);
    // Two series' swatches, then the key's: a part for each band, in the
    // band's own fill, side by side.
    std::vector<const XmlElement*> polygons = elements_named(xml, "polygon");
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(swatches.size(), 4u);
    // The text follows the last swatch directly: the entry that explains the bands has no sample
    // line, because it stands for no series.
    const XmlElement& key = xml.elements[position(xml, swatches.back()) + 1];
    EXPECT_EQ(key.name, "text");
    for (size_t b = 0; b < 2; ++b) {
        const XmlElement& part = *swatches[2 + b];
        EXPECT_EQ(value_of(part, "fill"), value_of(*polygons[b], "fill")) << b;
        EXPECT_EQ(value_of(part, "fill-opacity"), value_of(*polygons[b], "fill-opacity")) << b;
    }
    // The second part begins exactly where the first ends, with neither gap nor overlap.
    EXPECT_EQ(number_of(*swatches[3], "x"), number_of(*swatches[2], "x") + number_of(*swatches[2], "width"));
    // Searching up to the closing svg tag also proves that this entry comes last in the document.
    EXPECT_NE(svg.find(">band: lowest to highest run</text>\n</svg>"), std::string::npos);
    // Drops the two parts of the explaining entry and keeps the swatches of the two series, each
    // of which has a sample line right after it.
    swatches.resize(2);
    for (const XmlElement* swatch : swatches) {
        const XmlElement& sample = xml.elements[position(xml, swatch) + 1];
        EXPECT_EQ(sample.name, "line");
        EXPECT_EQ(value_of(sample, "stroke"), value_of(*swatch, "fill"));
        EXPECT_EQ(number_of(sample, "x1"), number_of(*swatch, "x"));
        // The sample line passes through the inside of its swatch, just as a median line passes
        // through its band.
        EXPECT_LT(number_of(*swatch, "y"), number_of(sample, "y1"));
        EXPECT_GT(number_of(*swatch, "y") + number_of(*swatch, "height"), number_of(sample, "y1"));
    }
}

// SVG paints in document order, so what comes later covers what came before. A band written
// together with its own series would tint the lines of earlier series, so all bands must precede
// the first line.
TEST(SvgChart, BandsLieBeneathEveryLineAndAFileHasNone)
{
    ChartSeries second = merged_fixture(), third = merged_fixture();
    second.label = "second";
    third.label = "third";
    XmlCheck xml = check_xml(render_chart({fixture(), second, third}, {}));
    ASSERT_EQ(xml.error, "");
    std::vector<const XmlElement*> polygons = elements_named(xml, "polygon");
    ASSERT_EQ(polygons.size(), 2u) << "a band for each merged series, none for the file";
    // The colour goes by the place in the list of series and not by the count of bands: the file
    // takes style 0, so the first band has style 1.
    EXPECT_EQ(value_of(*polygons[0], "fill"), series_style(1).colour);
    EXPECT_EQ(value_of(*polygons[1], "fill"), series_style(2).colour);
    std::vector<const XmlElement*> lines = elements_named(xml, "polyline");
    ASSERT_EQ(lines.size(), 3u);
    for (const XmlElement* band : polygons)
        EXPECT_LT(position(xml, band), position(xml, lines.front())) << "a band covers the first series";
}

// With one plain series nothing of the merged form may show. The name stands alone as ">run<",
// without a count of runs, and the fragments below belong to bands, swatches, spreads and counts.
TEST(SvgChart, AFileSeriesIsDrawnWithoutBandOrSpread)
{
    std::string svg = render_chart({fixture()}, {});
    EXPECT_NE(svg.find("<title>1024 KiB: 10 ns</title>"), std::string::npos);
    EXPECT_NE(svg.find(">run<"), std::string::npos);
    for (const char* absent :
         {"<polygon", "bands", "fill-opacity", " over ", "run)", "page", "#ffffff\" stroke"})
        EXPECT_EQ(svg.find(absent), std::string::npos) << absent;
}

TEST(SvgChart, AMergedSeriesIsDrawnInOrderOfRegionSize)
{
    // A region the first run lacks comes last from the merge.
    ChartSeries series = merged_fixture();
    // The points now run 2, 1048576, 1024. The expected line and band equal those of the sorted
    // series on the same linear axis, so the chart has to sort by region itself. Otherwise the
    // line would double back and the band would cross itself.
    std::swap(series.points[1], series.points[2]);
    XmlCheck xml = check_xml(render_chart({series}, linear_axis()));
    ASSERT_EQ(xml.error, "");
    std::vector<const XmlElement*> lines = elements_named(xml, "polyline"),
                                   bands = elements_named(xml, "polygon");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(value_of(*lines[0], "points"), "80.00,466.85 383.16,449.00 720.00,260.00");
    EXPECT_EQ(value_of(*bands[0], "points"),
              "80.00,468.95 383.16,453.20 720.00,281.00 720.00,50.00 383.16,444.80 80.00,465.80");
}

// The regions 3 to 24567 KiB lie between the powers of two 2K and 32M, and the axis must reach
// exactly these. An axis taken from the first point would start far above 3K, and one begun at 1K
// would waste a doubling.
TEST(SvgChart, AFileOutOfOrderIsDrawnInOrderOfRegionSizeOnAnAxisThatHoldsEveryRegion)
{
    // The first region no power of two: the axis starts at the one below it.
    ChartSeries series = file_series("f", {{24567, 100, "100"}, {3, 1, "1"}, {1536, 10, "10"}, {6, 1, "1"}});
    std::string svg = render_chart({series}, linear_axis());
    XmlCheck xml = check_xml(svg);
    ASSERT_EQ(xml.error, "");
    std::vector<const XmlElement*> lines = elements_named(xml, "polyline");
    ASSERT_EQ(lines.size(), 1u);
    std::vector<double> xs;
    std::istringstream corners(value_of(*lines[0], "points"));
    // Splitting at blanks gives corners such as "x,y". strtod stops at the comma, so it yields the
    // x alone.
    for (std::string corner; corners >> corner;)
        xs.push_back(std::strtod(corner.c_str(), nullptr));
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << value_of(*lines[0], "points");
    for (double x : xs) {
        EXPECT_GE(x, kPlotLeft);
        EXPECT_LE(x, kPlotRight);
    }
    EXPECT_GT(xs.front(), kPlotLeft) << "3K lies above the axis' start, 2K";
    EXPECT_NE(svg.find(">2K</text>"), std::string::npos);
    EXPECT_NE(svg.find(">32M</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">1K</text>"), std::string::npos) << "no wider than the regions";
}

namespace {

// A marker of a series as drawn: its shape, colour, place and tooltip.
struct DrawnMarker {
    // The values stay text as written in the SVG, so comparisons are exact and a missing attribute
    // shows as "(none)".
    std::string shape, fill, x, y, tooltip;
};

struct DrawnSeries {
    std::string stroke, dashes;
    std::vector<std::string> corners;  // of its line, "x,y"
    std::vector<DrawnMarker> markers;
};

// An entry is filled step by step while the legend is read, and an empty field means that its
// element has not come yet. read_drawing depends on this to decide where one entry ends and the
// next begins. A solid sample line has "(none)" as its dashes, not an empty string.
struct LegendEntry {
    std::string swatch;  // the band's fill, "" without one; several side by side apart by commas
    std::string swatch_opacity;
    std::string stroke, dashes, shape, fill, name;
};

// The bands point into the XmlCheck the drawing was read from, so that must live as long as the
// drawing. The other fields are copies.
struct Drawing {
    std::vector<const XmlElement*> bands;  // in document order
    std::vector<DrawnSeries> series;
    std::vector<LegendEntry> legend;
};

// The character data of every `name` element in document order; the chart
// puts no markup inside a title or text.
std::vector<std::string> contents(const std::string& svg, const std::string& name)
{
    // Works on the raw text, so entities stay escaped. For the name "text", a piece like <text
    // x="5">zen3</text> gives "zen3". An element whose content is followed by anything but its own
    // closing tag is left out, which read_drawing notices as a difference in counts.
    const std::string close = "</" + name + ">";
    std::vector<std::string> found;
    for (size_t at = svg.find("<" + name); at != std::string::npos; at = svg.find("<" + name, at + 1)) {
        char after = svg[at + 1 + name.size()];
        if (after != '>' && after != ' ')
            continue;  // another element whose name begins the same
        size_t start = svg.find('>', at) + 1;
        size_t end = svg.find('<', start);
        if (svg.compare(end, close.size(), close) == 0)
            found.push_back(svg.substr(start, end - start));
    }
    return found;
}

std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The series, bands and legend entries of a chart, read back from its SVG.
// The legend is what follows the series: per entry a swatch for a merged
// series, the sample line, its marker and the name.
Drawing read_drawing(const std::string& svg, const XmlCheck& xml)
{
    // The parsed elements are matched with their content by position: the n-th title element
    // belongs to titles[n], and likewise for texts. That holds only if both lists are complete,
    // hence the two counts checked first.
    const std::vector<std::string> titles = contents(svg, "title"), texts = contents(svg, "text");
    EXPECT_EQ(titles.size(), elements_named(xml, "title").size());
    EXPECT_EQ(texts.size(), elements_named(xml, "text").size());
    Drawing drawing;
    size_t title = 0, text = 0;
    for (const XmlElement& element : xml.elements) {
        // Axes, ticks and cache lines are also direct children of the root, but they come before
        // the series. Once a series has been seen, such a child belongs to the legend.
        const bool top = element.parent == 0, legend = top && !drawing.series.empty();
        const XmlElement* parent =
            element.parent < 0 ? nullptr : &xml.elements[static_cast<size_t>(element.parent)];
        if (element.name == "g" && value_of(element, "class") == "series") {
            drawing.series.emplace_back();
        } else if (element.name == "polygon" && parent && value_of(*parent, "class") == "bands") {
            drawing.bands.push_back(&element);
        } else if (element.name == "polyline" && in_series(xml, element)) {
            drawing.series.back().stroke = value_of(element, "stroke");
            drawing.series.back().dashes = value_of(element, "stroke-dasharray");
            drawing.series.back().corners = split(value_of(element, "points"));
        } else if (element.name == "use" && in_series(xml, element)) {
            // The tooltip stays empty here, since it is a title element inside the marker and
            // therefore comes after it. The branch for titles fills it in on the last marker.
            drawing.series.back().markers.push_back({value_of(element, "xlink:href"),
                                                     value_of(element, "fill"), value_of(element, "x"),
                                                     value_of(element, "y"), ""});
        } else if (element.name == "title") {
            if (parent && parent->name == "use" && in_series(xml, *parent) && title < titles.size())
                drawing.series.back().markers.back().tooltip = titles[title];
            // Counted for each title, also one that belongs to no marker. Skipping any would shift
            // the tooltips of the markers after it.
            ++title;
        } else if (legend && element.name == "rect") {
            // Another rectangle joins the last entry while that has a swatch but neither line nor
            // name. Two swatches followed by a text thus give one entry with both fills joined by
            // a comma, whereas a swatch after a finished entry starts a new one.
            if (!drawing.legend.empty() && !drawing.legend.back().swatch.empty()
                && drawing.legend.back().stroke.empty() && drawing.legend.back().name.empty())
                drawing.legend.back().swatch += "," + value_of(element, "fill");  // a swatch in parts
            else
                drawing.legend.push_back(
                    {value_of(element, "fill"), value_of(element, "fill-opacity"), "", "", "", "", ""});
        } else if (legend && element.name == "line") {
            // The last entry without a stroke is one whose swatch has just been read, and this is
            // its line. If it already has a stroke it is complete, and the line opens the entry of
            // a series without a band.
            if (drawing.legend.empty() || !drawing.legend.back().stroke.empty())
                drawing.legend.emplace_back();
            drawing.legend.back().stroke = value_of(element, "stroke");
            drawing.legend.back().dashes = value_of(element, "stroke-dasharray");
        } else if (legend && element.name == "use" && !drawing.legend.empty()) {
            drawing.legend.back().shape = value_of(element, "xlink:href");
            drawing.legend.back().fill = value_of(element, "fill");
        }
        if (element.name == "text") {
            if (legend && !drawing.legend.empty() && text < texts.size())
                drawing.legend.back().name = texts[text];
            // Like the titles, the texts are counted whether or not they belong to the legend:
            // tick labels come earlier and must move the index on.
            ++text;
        }
    }
    return drawing;
}

// Output longer than 31 characters would be cut off by snprintf, far above what the short numbers
// here need.
std::string format(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Ten series with values of their own, three of them merged runs; the
// ninth and tenth take up the first colours again with another marker.
// Their regions span 2K .. 1M along x, their latencies 0 .. 150 along y.
std::vector<ChartSeries> ten_series()
{
    std::vector<ChartSeries> all;
    for (size_t i = 0; i < 10; ++i) {
        // Series 1, 4 and 9 are merged, so merged ones stand between plain ones, and one of them
        // is past the eighth, where colours repeat. A mix-up of series index and band index would
        // then show.
        const bool merged = i == 1 || i == 4 || i == 9;
        ChartSeries series{"series " + std::to_string(i), {}, merged, merged ? 3u : 1u};
        const double d = static_cast<double>(i);
        for (auto [kb, median] : {std::pair{2, 1 + d}, {32, 40 + 3 * d}, {1024, 90.5 + 5 * d}}) {
            // The largest value is the highest run of series 9 at 1024 KiB: 90.5 + 45 + 2 = 137.5.
            // That puts the top of the axis at 150. The smallest stays above 0, at 1.
            const double lowest = merged ? median - 0.5 : median, highest = merged ? median + 2 : median;
            // At 32 KiB one of the three runs is absent, so the tooltip there says 2 runs while
            // the legend still says 3.
            const size_t runs = merged ? (kb == 32 ? 2 : 3) : 1;
            series.points.push_back({kb, median, lowest, highest, runs, format("%g", median),
                                     format("%g", lowest), format("%g", highest)});
        }
        all.push_back(series);
    }
    return all;
}

}  // namespace

TEST(SvgChart, EverySeriesKeepsItsOwnLookValuesAndLegendEntry)
{
    const std::vector<ChartSeries> series = ten_series();
    const std::string svg = render_chart(series, linear_axis());
    const XmlCheck xml = check_xml(svg);
    ASSERT_EQ(xml.error, "");
    // The expected places are divided by 150, so with another top of the axis each of them would
    // be off. Stopping here gives one clear message in place of a long list of mismatches.
    ASSERT_NE(svg.find(">150<"), std::string::npos) << "the y axis the places below assume";
    // Works out a place from the scale alone, apart from the chart's own code. The regions span 9
    // doublings, 2 to 1024 KiB, so 32 KiB at 40 ns gives 80 + 4 / 9 * 640 = 364.44 and 470 - 40 /
    // 150 * 420 = 358.00.
    const auto place = [](int64_t kb, double ns) {
        return format("%.2f",
                      kPlotLeft + (std::log2(static_cast<double>(kb)) - 1) / 9 * (kPlotRight - kPlotLeft))
            + "," + format("%.2f", kPlotBottom - ns / 150 * (kPlotBottom - kPlotTop));
    };

    const Drawing drawing = read_drawing(svg, xml);
    // The loop indexes series and legend by the same i, so both sizes must be right before it
    // starts.
    ASSERT_EQ(drawing.series.size(), series.size());
    // Every series' entry, and last what the bands span.
    ASSERT_EQ(drawing.legend.size(), series.size() + 1);
    EXPECT_EQ(drawing.legend.back().name, "band: lowest to highest run");
    std::set<std::tuple<std::string, std::string, std::string>> looks;
    std::set<std::string> colours;
    size_t bands = 0;
    for (size_t i = 0; i < series.size(); ++i) {
        const ChartSeries& given = series[i];
        const DrawnSeries& drawn = drawing.series[i];
        const LegendEntry& entry = drawing.legend[i];
        SCOPED_TRACE(given.label);
        // Marker shape, stroke and dashes together must be unique. Stroke alone cannot be, since
        // the ninth and tenth series take up the first colours again.
        looks.insert({drawn.stroke, entry.shape, drawn.dashes});
        if (i < 8)
            colours.insert(drawn.stroke);

        // Its line, markers and legend entry share one colour, marker and dashes.
        EXPECT_EQ(entry.stroke, drawn.stroke);
        EXPECT_EQ(entry.fill, drawn.stroke);
        EXPECT_EQ(entry.dashes, drawn.dashes);
        EXPECT_EQ(entry.name, given.merged ? given.label + " (3 runs)" : given.label);

        // Its markers stand on its line at its own values, and tell them.
        ASSERT_EQ(drawn.corners.size(), given.points.size());
        ASSERT_EQ(drawn.markers.size(), given.points.size());
        std::vector<std::string> lowest, highest;
        for (size_t k = 0; k < given.points.size(); ++k) {
            const SeriesPoint& p = given.points[k];
            const DrawnMarker& marker = drawn.markers[k];
            EXPECT_EQ(marker.fill, drawn.stroke) << k;
            EXPECT_EQ(marker.shape, entry.shape) << k;
            EXPECT_EQ(drawn.corners[k], place(p.region_kb, p.median_ns)) << k;
            // The marker's two coordinates joined by a comma must equal the corner character by
            // character, so both are rounded alike.
            EXPECT_EQ(marker.x + "," + marker.y, drawn.corners[k]) << k;
            std::string tooltip = std::to_string(p.region_kb) + " KiB: " + p.median_text + " ns";
            if (given.merged)
                tooltip += ", " + p.lowest_text + "\xE2\x80\x93" + p.highest_text + " over "
                    + std::to_string(p.runs) + (p.runs == 1 ? " run" : " runs");
            EXPECT_EQ(marker.tooltip, tooltip) << k;
            lowest.push_back(place(p.region_kb, p.lowest_ns));
            // Inserting at the front reverses the order, so that after the loop the highest runs
            // read from right to left. Joined to the lowest below, they give the outline of the
            // band in the order the polygon is drawn.
            highest.insert(highest.begin(), place(p.region_kb, p.highest_ns));
        }

        // A merged series' band and swatch are in its colour, the band over its own runs.
        if (!given.merged) {
            EXPECT_EQ(entry.swatch, "");
            continue;
        }
        EXPECT_EQ(entry.swatch, drawn.stroke);
        ASSERT_LT(bands, drawing.bands.size());
        // Bands come in the order of their series, so the next unread band must belong to this
        // merged series. The index moves on only here, and the check after the loop makes sure
        // that none is left over.
        const XmlElement& band = *drawing.bands[bands++];
        EXPECT_EQ(value_of(band, "fill"), drawn.stroke);
        lowest.insert(lowest.end(), highest.begin(), highest.end());
        EXPECT_EQ(split(value_of(band, "points")), lowest);
    }
    EXPECT_EQ(bands, drawing.bands.size()) << "a band without its series";
    // What the bands span: a swatch of each band's own fill, side by side.
    std::string band_fills;
    // Joined by commas just as read_drawing joins a swatch in parts, so the two strings can be
    // compared directly.
    for (const XmlElement* band : drawing.bands)
        band_fills += (band_fills.empty() ? "" : ",") + value_of(*band, "fill");
    EXPECT_EQ(drawing.legend.back().swatch, band_fills);
    EXPECT_EQ(drawing.legend.back().swatch_opacity, value_of(*drawing.bands.front(), "fill-opacity"));
    EXPECT_EQ(looks.size(), series.size()) << "two series look the same";
    EXPECT_EQ(colours.size(), 8u) << "two of the first eight share a colour";
    EXPECT_NE(drawing.legend[8].shape, drawing.legend[0].shape) << "the ninth repeats the first colour";
    // Told apart in greyscale: the first five differ in marker and in dashes too.
    std::set<std::string> shapes, dashes;
    // The first five must be told apart without colour, by marker alone and by dashes alone. A
    // solid line is read as "(none)" and counts as one of the five patterns.
    for (size_t i = 0; i < 5; ++i) {
        shapes.insert(drawing.legend[i].shape);
        dashes.insert(drawing.legend[i].dashes);
    }
    EXPECT_EQ(shapes.size(), 5u) << "two of the first five share a marker";
    EXPECT_EQ(dashes.size(), 5u) << "two of the first five share their dashes";
}
