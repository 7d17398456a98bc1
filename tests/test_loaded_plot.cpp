// latladder-plot on loaded files: the curves, where their steps are drawn,
// and the program on a real run of machine D.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/chart_axes.h"
#include "plot/loaded_chart.h"
#include "plot/svg_chart.h"
#include "run_process.h"
#include "xml_check.h"

namespace {

// The idle row has 0 load threads and the others 7, and an idle row is given the delay -1, as the
// file reader does for "-".
LoadedRow step(const std::string& mix, long delay, double gbs, double ns)
{
    return {mix, delay, mix == "idle" ? 0u : 7u, gbs, ns, 0};
}

// An attribute that is absent reads as an empty string, so a solid line without a dash pattern
// still compares as different from a dashed one.
std::string attribute(const XmlElement& element, const std::string& name)
{
    for (const auto& [key, value] : element.attributes)
        if (key == name)
            return value;
    return "";
}

}  // namespace

TEST(LoadedChart, EachMixACurveFromTheIdleStepByBandwidth)
{
    // Five rows become six points: the idle step is repeated as the start of both curves, giving 4
    // for read and 2 for read-write.
    std::vector<LoadedCurve> curves =
        loaded_curves("d",
                      {step("idle", -1, 0, 100), step("read", 0, 80, 300), step("read", 100, 90, 280),
                       step("read", 300, 40, 150), step("read-write", 0, 60, 200)});
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].label, "d read");
    ASSERT_EQ(curves[0].steps.size(), 4u);
    // Ordered by bandwidth (0, 40, 80, 90 GB/s), not by delay or by place in the input, so delay
    // 300 comes before 0 and 100.
    const long delays[] = {-1, 300, 0, 100};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(curves[0].steps[i].delay, delays[i]) << i;
    EXPECT_EQ(curves[1].label, "d read-write");
    ASSERT_EQ(curves[1].steps.size(), 2u);
    EXPECT_EQ(curves[1].steps[0].delay, -1);
}

TEST(LoadedChart, StepsStandAtTheirBandwidthAndLatencyInLooksApartWithoutColour)
{
    // Axes from 0 to linear_ticks' top: 100 GB/s and 400 ns for these.
    std::vector<LoadedCurve> curves = loaded_curves(
        "d", {step("idle", -1, 0, 100), step("read", 0, 90, 350), step("read-write", 0, 50, 200)});
    std::string svg = render_loaded_chart(curves, "t");
    XmlCheck xml = check_xml(svg);
    ASSERT_EQ(xml.error, "");
    // The two lambdas below divide by 100 and 400. If the ticks ended elsewhere, the expected
    // points would be wrong, so the tops are asserted first.
    ASSERT_EQ(linear_ticks(90).back(), 100);
    ASSERT_EQ(linear_ticks(350).back(), 400);
    auto x = [](double gbs) { return kPlotLeft + (kPlotRight - kPlotLeft) * gbs / 100; };
    // SVG's y grows downwards, so latency is taken off the bottom edge: 350 ns of 400 stands seven
    // eighths of the way up the plot.
    auto y = [](double ns) { return kPlotBottom - (kPlotBottom - kPlotTop) * ns / 400; };
    char expected[160];
    // The points are compared as text, so they need the same two decimals and the same separators
    // as the drawing.
    std::snprintf(expected, sizeof expected, "%.2f,%.2f %.2f,%.2f", x(0), y(100), x(90), y(350));
    std::vector<std::string> lines, dashes;
    for (const XmlElement& element : xml.elements) {
        if (element.name == "polyline") {
            lines.push_back(attribute(element, "points"));
            // Pushed together with the points, so one index means the same curve in both lists.
            dashes.push_back(attribute(element, "stroke-dasharray"));
        }
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], expected);
    // The curves must be told apart by their dashes, not by colour alone.
    EXPECT_NE(dashes[0], dashes[1]);
    EXPECT_NE(svg.find("<title>d read-write, read-write delay 0: 50.00 GB/s, 200.00 ns</title>"),
              std::string::npos);
    EXPECT_NE(svg.find(">Bandwidth the load threads drew (GB/s)</text>"), std::string::npos);
}

TEST(LoadedPlotCommand, DrawsALoadedFileAndRefusesWhatOnlyALadderHas)
{
    const std::string run = std::string(TEST_DATA_DIR) + "/loaded-epyc-f26.csv";
    ProcessResult drawn = run_process({PLOT_BIN, "-o", "-", run});
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    XmlCheck xml = check_xml(drawn.out);
    EXPECT_EQ(xml.error, "");
    size_t series = 0;
    // The comparison adds 1 for a match and 0 otherwise, so this counts the series groups, one for
    // each of the two mixes.
    for (const XmlElement& element : xml.elements)
        series += element.name == "g" && attribute(element, "class") == "series";
    EXPECT_EQ(series, 2u);
    ProcessResult caches = run_process({PLOT_BIN, "-o", "-", "--caches", run});
    // An option that does not suit the files ends with 64, while a file that does not suit the
    // others ends with 2, as below.
    EXPECT_EQ(caches.exit_status, 64);
    EXPECT_EQ(caches.err.substr(0, caches.err.find('\n')),
              "latladder-plot: --caches draws a ladder's files, not loaded files such as " + run);
    std::string ladder = std::string(TEST_DATA_DIR) + "/zen3-run.csv";
    ProcessResult mixed = run_process({PLOT_BIN, "-o", "-", run, ladder});
    EXPECT_EQ(mixed.exit_status, 2);
    // The first file settles the kind, and the message names the later one that differs from it.
    EXPECT_EQ(mixed.err,
              "latladder-plot: " + ladder + ": not a loaded file (latladder-loaded's), as " + run + " is\n");
}
