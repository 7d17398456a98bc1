// Runs merged into one series, and the command line's grouping of files into series.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/series_arguments.h"
#include "results/run_series.h"

namespace {

using Points = std::vector<ResultPoint>;

Points run(const std::vector<std::pair<int64_t, std::string>>& points)
{
    Points r;
    for (const auto& [region, text] : points)
        r.push_back({region, std::stod(text), text});
    return r;
}

// A point as "REGION:MEDIAN[LOWEST..HIGHEST]xRUNS", from the texts.
std::string shown(const RunSeries& series)
{
    std::string text;
    for (const SeriesPoint& p : series.points)
        text += std::to_string(p.region_kb) + ":" + p.median_text + "[" + p.lowest_text + ".."
            + p.highest_text + "]x" + std::to_string(p.runs) + " ";
    return text;
}

}  // namespace

TEST(RunSeries, EachRegionIsTheMedianAndSpreadOfTheRunsThatHaveIt)
{
    struct Case {
        const char* what;
        std::vector<Points> runs;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"one run: its points as they are, in file order, a repeated region twice",
         {run({{4, "2.5"}, {2, "1.5"}, {4, "2.7"}})},
         "4:2.5[2.5..2.5]x1 2:1.5[1.5..1.5]x1 4:2.7[2.7..2.7]x1 "},
        {"an odd count: the middle run, whatever the order of the files",
         {run({{2, "1.7"}, {4, "30"}}), run({{2, "1.5"}, {4, "9"}}), run({{2, "1.6"}, {4, "10"}})},
         "2:1.6[1.5..1.7]x3 4:10[9..30]x3 "},
        {"an even count: the mean of the middle two",
         {run({{2, "1.5"}}), run({{2, "1.8"}}), run({{2, "1.6"}}), run({{2, "9"}})},
         "2:1.7[1.5..9]x4 "},
        {"two runs", {run({{8, "100"}}), run({{8, "120.5"}})}, "8:110.25[100..120.5]x2 "},
        {"a region missing from some runs uses those that have it, in order of region size",
         {run({{2, "1.5"}, {8, "3"}}), run({{2, "1.7"}, {4, "2"}, {8, "5"}}), run({{2, "1.6"}})},
         "2:1.6[1.5..1.7]x3 4:2[2..2]x1 8:4[3..5]x2 "},
        {"a run with no points adds nothing", {run({{2, "1.5"}}), run({})}, "2:1.5[1.5..1.5]x1 "},
        {"the texts as the files wrote them",
         {run({{2, "1.50"}}), run({{2, "1.5e0"}}), run({{2, "2"}})},
         "2:1.5e0[1.50..2]x3 "},
    };
    for (const Case& c : cases) {
        RunSeries series = merge_runs("s", c.runs);
        EXPECT_EQ(shown(series), c.expected) << c.what;
        EXPECT_EQ(series.run_count, c.runs.size()) << c.what;
    }
}

TEST(RunSeries, TheMedianOfTwoExtremesDoesNotOverflow)
{
    RunSeries series = merge_runs("s", {run({{2, "3.4e38"}}), run({{2, "3.4e38"}})});
    EXPECT_DOUBLE_EQ(series.points[0].median_ns, 3.4e38);
}

TEST(SeriesArguments, FilesAfterSeriesAreItsRunsAndOthersAreSeriesOfTheirOwn)
{
    SeriesArguments arguments;
    // --label names the files outside --series in order, wherever it stands.
    add_file(arguments, "runs/first.csv");
    add_file(arguments, "b.csv");
    arguments.labels.push_back("one");
    ASSERT_EQ(start_series(arguments, "zen3"), "");
    add_file(arguments, "zen3-1.csv");
    add_file(arguments, "-");
    ASSERT_EQ(start_series(arguments, "m2"), "");
    add_file(arguments, "m2.csv");
    ASSERT_EQ(finish_series(arguments), "");
    std::string text;
    for (const SeriesFiles& s : arguments.series) {
        text += s.name + (s.merged ? "*" : "") + "=";
        for (const std::string& file : s.files)
            text += file + ",";
        text += " ";
    }
    EXPECT_EQ(text, "one=runs/first.csv, b=b.csv, zen3*=zen3-1.csv,-, m2*=m2.csv, ");
}
