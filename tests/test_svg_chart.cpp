#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cache_sizes.h"
#include "svg_chart.h"

namespace {

// Three points at known places: the ends of a 2K .. 1M axis and its middle
// decade.  x: 80 + (log2(kb) - 1) / 19 * 640.
ChartSeries fixture()
{
    return {"run", {{2, 1.5, "1.5"}, {1024, 10, "10"}, {1048576, 100, "100"}}};
}

std::vector<std::pair<std::string, std::string>> markers(const std::string& svg)
{
    std::vector<std::pair<std::string, std::string>> found;
    std::regex circle("<circle cx=\"([0-9.]+)\" cy=\"([0-9.]+)\" r=\"3.5\" fill=\"[^\"]+\"><title>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator(); ++it)
        found.push_back({(*it)[1], (*it)[2]});
    return found;
}

}  // namespace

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

TEST(SvgChart, CarriesTicksTooltipsAndLegend)
{
    ChartSeries second{"second & <other>", {{4, 2, "2"}, {8, 3.25, "3.25"}}};
    std::string svg = render_chart({fixture(), second}, {});
    for (const char* label : {">2K<", ">4K<", ">512K<", ">1M<", ">0<", ">20<", ">100<", ">Region size<",
                              ">Latency (ns)<", ">Memory latency<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_NE(svg.find("<title>1024 KiB: 10 ns</title>"), std::string::npos);
    EXPECT_NE(svg.find("<title>8 KiB: 3.25 ns</title>"), std::string::npos);
    EXPECT_NE(svg.find(">second &amp; &lt;other&gt;<"), std::string::npos);
    // Each series has its own colour.
    EXPECT_NE(svg.find("stroke=\"#0072b2\""), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#d55e00\""), std::string::npos);

    ChartOptions log;
    log.log_y = true;
    std::string log_svg = render_chart({fixture()}, log);
    for (const char* label : {">1<", ">10<", ">100<"})
        EXPECT_NE(log_svg.find(label), std::string::npos) << label;
}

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

TEST(CacheSizes, ReadsDataAndUnifiedCachesInOrderOfSize)
{
    namespace fs = std::filesystem;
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
        std::ofstream(index / "level") << indices[i].level << "\n";
        std::ofstream(index / "type") << indices[i].type << "\n";
        std::ofstream(index / "size") << indices[i].size << "\n";
    }
    auto levels = read_cache_levels(folder.string());
    fs::remove_all(folder);
    ASSERT_TRUE(levels.has_value());
    std::vector<std::string> labels;
    for (const CacheLevel& level : *levels)
        labels.push_back(level.label + "@" + std::to_string(level.size_kb));
    EXPECT_EQ(labels, (std::vector<std::string>{"L1d 32K@32", "L2 512K@512", "L3 32M@32768"}));

    EXPECT_FALSE(read_cache_levels((folder / "missing").string()).has_value());
}
