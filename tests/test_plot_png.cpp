// latladder-plot's -o by the name's kind: SVG, PNG where the build draws it
// (its pixels: the curve's colour where the curve is), and names of kinds it
// cannot write, refused.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/chart_kind.h"
#include "plot/png_chart.h"
#include "run_process.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// The eight bytes a PNG starts with. None of them is zero, so the string built from the literal
// holds all eight, and the escape \x89 ends before P, which is no hex digit.
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

class PlotKinds : public PlotFolder {};

// The numbers of the first "ATTRIBUTE="..."" after `from` in `svg`.
std::vector<double> numbers_after(const std::string& svg, const std::string& from,
                                  const std::string& attribute)
{
    // The attribute is looked for from `from` onwards, so the same attribute on an earlier element
    // is passed over. Both have to be in `svg`: the offsets below are counted from where they are
    // found.
    size_t at = svg.find(from);
    at = svg.find(attribute + "=\"", at);
    size_t end = svg.find('"', at + attribute.size() + 2);
    // The 2 steps over the equals sign and the opening quote: for viewBox="0 0 9 5" the text
    // starts 7 + 2 characters after the v and ends before the closing quote.
    std::string text = svg.substr(at + attribute.size() + 2, end - at - attribute.size() - 2);
    // SVG lets commas or spaces part the numbers of a list; with the commas made spaces, "80,300
    // 90,200" reads as four numbers.
    for (char& c : text)
        if (c == ',')
            c = ' ';
    std::istringstream in(text);
    std::vector<double> values;
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}

struct Picture {
    int width = 0, height = 0;
    std::string rgb;  // width * height * 3 bytes
    int channel(int x, int y, int c) const
    {
        // Rows follow each other without padding: in a picture 10 wide, the green of (1, 2) is
        // byte (2 * 10 + 1) * 3 + 1 = 64. Where char is signed, 0xb2 would come out negative
        // without the cast.
        return static_cast<unsigned char>(rgb[(static_cast<size_t>(y) * width + x) * 3 + c]);
    }
    // Whether the pixel at (x, y) is within `tolerance` of the colour #RRGGBB.
    bool is(int x, int y, unsigned rgb_colour, int tolerance) const
    {
        // Shifts of 16, 8 and 0 take red, green and blue in turn: 0x0072b2 gives 0, 114 and 178.
        // The tolerance holds for each channel by itself, not for their sum.
        for (int c = 0; c < 3; ++c)
            if (std::abs(channel(x, y, c) - static_cast<int>((rgb_colour >> (16 - 8 * c)) & 0xFF))
                > tolerance)
                return false;
        return true;
    }
};

}  // namespace

TEST_F(PlotKinds, TheNameSaysWhatIsWrittenAndAKindItCannotWriteIsRefused)
{
    // The ending counts in either case, and a name without one gets an SVG.
    for (const char* name : {"chart.svg", "chart.SVG", "chart"}) {
        std::string out = (folder_ / name).string();
        ProcessResult run = plot({"-o", out, kRealRun});
        EXPECT_EQ(run.exit_status, 0) << name << ": " << run.err;
        EXPECT_TRUE(read(out).starts_with("<?xml")) << name;
    }
    // Only the last ending decides, so chart.png.txt is no PNG, and chart.svgz is not taken for
    // SVG. A refusal must come before the output file is created.
    for (const char* name : {"chart.pdf", "chart.jpg", "chart.svgz", "chart.png.txt"}) {
        std::string out = (folder_ / name).string();
        ProcessResult run = plot({"-o", out, kRealRun});
        EXPECT_EQ(run.exit_status, 64) << name;
        EXPECT_TRUE(run.err.starts_with("latladder-plot: cannot write " + out + ": ")) << run.err;
        EXPECT_NE(run.err.find("SVG"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(out)) << name;
    }
    for (const char* name : {"chart.png", "chart.PNG"}) {
        std::string out = (folder_ / name).string();
        ProcessResult run = plot({"-o", out, kRealRun});
        // What is expected follows the build: the same names are written where PNG is drawn and
        // refused as a usage mistake where it is not.
        if (png_charts_drawn()) {
            EXPECT_EQ(run.exit_status, 0) << name << ": " << run.err;
            EXPECT_TRUE(read(out).starts_with(kPngSignature)) << name;
        } else {
            EXPECT_EQ(run.exit_status, 64) << name;
            // Both names end in four characters, .png or .PNG, so cutting four leaves the stem,
            // and the suggested name ends in a small .svg for either.
            std::string svg = out.substr(0, out.size() - 4) + ".svg";
            EXPECT_TRUE(run.err.starts_with("latladder-plot: cannot write " + out + ": ")) << run.err;
            EXPECT_NE(run.err.find("give -o " + svg + ", then rsvg-convert"), std::string::npos) << run.err;
            // The refusal is made a second time here, in the test's own process, so the command
            // has to print it unaltered, between its name and the line about --help.
            EXPECT_EQ(run.err,
                      "latladder-plot: " + chart_output(out, png_absence()).refused + "\n"
                          + "Try 'latladder-plot --help' for more information.\n");
            std::string convert = "rsvg-convert -o " + out;
            convert += ' ';
            convert += svg;
            EXPECT_NE(run.err.find(convert), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(out)) << name;
        }
    }
}

TEST_F(PlotKinds, APngShowsTheCurveWhereTheSvgDrawsIt)
{
    if (!png_charts_drawn())
        GTEST_SKIP() << "this build draws no PNG (no librsvg)";
    const char* pngtopnm = "/usr/bin/pngtopnm";
    if (!host_programs_run() || !fs::exists(pngtopnm))
        GTEST_SKIP() << "needs pngtopnm (netpbm); .ci/run installs it";
    std::string svg_path = (folder_ / "chart.svg").string();
    std::string png_path = (folder_ / "chart.png").string();
    // Both charts are of the same run, so that coordinates read from the SVG can be looked up as
    // pixels of the PNG.
    ASSERT_EQ(plot({"-o", svg_path, kRealRun}).exit_status, 0);
    ProcessResult drawn = plot({"-o", png_path, kRealRun});
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;

    // Decoded by netpbm, not by the library that wrote it.
    ProcessResult ppm = run_process({pngtopnm, png_path});
    ASSERT_EQ(ppm.exit_status, 0) << ppm.err;
    std::istringstream header(ppm.out);
    std::string magic;
    Picture picture;
    int max = 0;
    header >> magic >> picture.width >> picture.height >> max;
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(max, 255);
    // Reading `max` stops at the one whitespace byte that ends the header, and the pixels start
    // right after it: in "P6\n800 600\n255\n" that is 14 + 1 = 15. Skipping whitespace instead
    // could swallow pixel bytes that look like it.
    picture.rgb = ppm.out.substr(static_cast<size_t>(header.tellg()) + 1);
    // With exactly this size, each lookup inside the width and height stays inside `rgb`.
    ASSERT_EQ(picture.rgb.size(), static_cast<size_t>(picture.width) * picture.height * 3);

    std::string svg = read(svg_path);
    // A viewBox is min-x, min-y, width and height. The PNG having the same width and height makes
    // one SVG unit one pixel, which the lookups below rest on.
    std::vector<double> size = numbers_after(svg, "<svg", "viewBox");
    ASSERT_EQ(size.size(), 4u);
    EXPECT_EQ(picture.width, static_cast<int>(size[2]));
    EXPECT_EQ(picture.height, static_cast<int>(size[3]));

    // The one series is drawn in #0072b2: its marker at every point, and its
    // line halfway between each two.
    constexpr unsigned kSeries = 0x0072b2;
    std::vector<double> points = numbers_after(svg, "<g class=\"series\">", "points");
    ASSERT_GE(points.size(), 8u);
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        int x = static_cast<int>(points[i]), y = static_cast<int>(points[i + 1]);
        EXPECT_TRUE(picture.is(x, y, kSeries, 8)) << "no marker at " << points[i] << "," << points[i + 1];
        // The last point has no next one, so n points are checked for n - 1 lines: with eight
        // numbers, i = 6 checks a marker only.
        if (i + 3 < points.size()) {
            double mx = (points[i] + points[i + 2]) / 2, my = (points[i + 1] + points[i + 3]) / 2;
            bool on_line = false;
            // A thin line is blended with the background at its edges and may lie beside the
            // truncated midpoint, so one near match among the nine pixels around it is enough,
            // with a wider tolerance than a marker's.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    on_line = on_line
                        || picture.is(static_cast<int>(mx) + dx, static_cast<int>(my) + dy, kSeries, 40);
            EXPECT_TRUE(on_line) << "no line at " << mx << "," << my;
        }
    }
    // The background is white; the plot area's frame, #444444 along x = 80,
    // shares its pixel columns 79 and 80, grey.
    EXPECT_TRUE(picture.is(2, 2, 0xffffff, 0));
    // A line centred on x = 80 covers half of each column: (0x44 + 0xff) / 2 is (68 + 255) / 2 =
    // 161.5, and 0xa1 is 161.
    EXPECT_TRUE(picture.is(79, 300, 0xa1a1a1, 32) && picture.is(80, 300, 0xa1a1a1, 32));
    size_t series_pixels = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            series_pixels += picture.is(x, y, kSeries, 24) ? 1 : 0;
    // The lower bound wants a real curve, the upper one, a tenth of the picture, rules out an area
    // flooded with its colour.
    EXPECT_GT(series_pixels, 500u);
    EXPECT_LT(series_pixels, static_cast<size_t>(picture.width) * picture.height / 10);
}

TEST_F(PlotKinds, TheFleetChartIsWrittenInTheKindItsNameSays)
{
    // The empty third argument holds the place of the output name, which args[2] changes for each
    // kind while the files after it stay.
    std::vector<std::string> args = {"--fleet", "-o", ""};
    for (const fs::directory_entry& entry : fs::directory_iterator(std::string(TEST_DATA_DIR) + "/fleet"))
        if (entry.path().extension() == ".csv")
            args.push_back(entry.path().string());
    args[2] = (folder_ / "fleet.svg").string();
    ProcessResult svg = plot(args);
    EXPECT_EQ(svg.exit_status, 0) << svg.err;
    EXPECT_TRUE(read(args[2]).starts_with("<?xml"));
    args[2] = (folder_ / "fleet.png").string();
    ProcessResult png = plot(args);
    EXPECT_EQ(png.exit_status, png_charts_drawn() ? 0 : 64) << png.err;
    EXPECT_EQ(read(args[2]).starts_with(kPngSignature), png_charts_drawn());
    args[2] = (folder_ / "fleet.pdf").string();
    ProcessResult pdf = plot(args);
    EXPECT_EQ(pdf.exit_status, 64);
    EXPECT_FALSE(fs::exists(args[2]));
}

TEST_F(PlotKinds, APngOfTextInAnyScriptIsDrawn)
{
    if (!png_charts_drawn())
        GTEST_SKIP() << "this build draws no PNG (no librsvg)";
    // Whatever fonts the system has (boxes where it has none for a
    // script), the chart is drawn and written whole.
    std::string out = (folder_ / "chart.png").string();
    // Chinese, Greek and an emoji.
    const std::string title =
        "\xE8\xBF\x90\xE8\xA1\x8C \xCE\xBC\xCE\xAD\xCF\x84\xCF\x81\xCE\xB7\xCF\x83\xCE\xB7 "
        "\xF0\x9F\x9A\x80";
    // The label has & and <, which are markup in XML and have to be escaped to be drawn as text.
    ProcessResult run =
        plot({"--title", title, "--label", "\xE6\xB8\xAC\xE5\xAE\x9A & <run>", "-o", out, kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string png = read(out);
    EXPECT_TRUE(png.starts_with(kPngSignature));
    // The closing chunk of a PNG carries no data, so its type and checksum are the same in each
    // file.
    EXPECT_TRUE(png.ends_with(std::string("IEND\xAE\x42\x60\x82", 8))) << "the PNG is cut short";
}

TEST(ChartKind, ABuildWithoutPngSaysWhyShortlyAndOffersOnlyWhatDebianHas)
{
    struct Case {
        const char* what;
        PngAbsence absence;
        const char* why;  // what the refusal says of the build
        bool install;     // whether it says to install librsvg2-dev
    };
    const std::vector<Case> cases = {
        {"librsvg not found", PngAbsence::kNotFound, "librsvg was not found", true},
        {"switched off", PngAbsence::kSwitchedOff, "it was built with -DLATLADDER_PNG=OFF", false},
        {"a cross build", PngAbsence::kCrossBuild, "a cross build takes no librsvg", false},
    };
    for (const Case& c : cases) {
        // The absence is passed in, so all three refusals are checked whatever this build itself
        // can draw.
        ChartOutput output = chart_output("run.png", c.absence);
        const std::string& refused = output.refused;
        EXPECT_EQ(output.kind, ChartKind::kPng) << c.what;
        EXPECT_TRUE(refused.starts_with("cannot write run.png: this latladder-plot draws no PNG ("))
            << c.what << ": " << refused;
        EXPECT_NE(refused.find(c.why), std::string::npos) << c.what << ": " << refused;
        // Compares two truths: the advice must be there for the first case and must be missing
        // from the other two, where installing the package would not help.
        EXPECT_EQ(refused.find("install librsvg2-dev") != std::string::npos, c.install)
            << c.what << ": " << refused;
        EXPECT_TRUE(
            refused.ends_with("); give -o run.svg, then rsvg-convert -o run.png run.svg (librsvg2-bin)"))
            << c.what << ": " << refused;
        EXPECT_EQ(refused.find("magick"), std::string::npos) << c.what << ": not in Debian 12";
        EXPECT_LE(refused.size(), 220u) << c.what << ": " << refused;
    }
    EXPECT_EQ(chart_output("run.png", PngAbsence::kDrawn).refused, "");
}
