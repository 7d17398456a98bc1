// latladder-report's CSV: text a spreadsheet would take for a formula, and
// the tidy table of every run's regions.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_format.h"
#include "report/text_grid.h"
#include "results/run_series.h"

TEST(ReportCsv, TextCellsThatWouldStartAFormulaStartWithAnApostrophe)
{
    struct Case {
        std::string cell;
        bool numeric;
        std::string written;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"=1+2", false, "'=1+2"},
        {"+41", false, "'+41"},
        {"-x", false, "'-x"},
        {"@SUM(A1)", false, "'@SUM(A1)"},
        {"=HYPERLINK(\"http://x\",\"y\")", false, "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=a,b", false, "\"'=a,b\""},
        {"a=b", false, "a=b"},
        {" =x", false, " =x"},
        {"'=x", false, "'=x"},
        {"", false, ""},
        // A tab or CR is a control character, shown as U+FFFD before anything else.
        {"\tx", false, fffd + "x"},
        {"\r=x", false, fffd + "=x"},
        // Numbers are written as they are, negative ones too.
        {"-5.25", true, "-5.25"},
        {"1e+300", true, "1e+300"},
    };
    for (const Case& c : cases) {
        TextGrid grid{{{"h", c.numeric}}, {{c.cell}}};
        EXPECT_EQ(grid_as_csv(grid), "h\n" + c.written + "\n") << c.cell;
    }
    // Headers are text whatever their column holds.
    TextGrid headers{{{"=1+2 median_ns", true}, {"-b", false}}, {}};
    EXPECT_EQ(grid_as_csv(headers), "'=1+2 median_ns,'-b\n");
}

namespace {

SeriesRun run(std::string file, std::vector<RunPoint> points)
{
    return {std::move(file), std::move(points), true};
}

}  // namespace

TEST(ReportCsv, TheTidyTableHasARowPerSeriesRunAndRegionAsTheFilesGaveThem)
{
    RunSeries a;
    a.name = "zen3, 2 runs";
    a.run_count = 2;
    a.runs = {run("a1.csv", {{2, 1.5}, {4, 0.1 + 0.2}}), run("a2.csv", {{4, 1e-7}, {2, 3}, {8, 120.125}})};
    RunSeries b;
    b.name = "=m2";
    b.run_count = 1;
    b.runs = {run("b.csv", {{1048576, 180.5}})};
    // Made by hand with no runs: its one run is its points.
    RunSeries c = merge_runs("c", {{{2, 2.25, "2.25"}, {4, 0, "0"}}});
    ASSERT_TRUE(c.runs.empty());
    EXPECT_EQ(format_tidy_table({a, b, c}).error, "");
    EXPECT_EQ(format_tidy_table({a, b, c}).text,
              "series,run,region_kb,latency_ns\n"
              "\"zen3, 2 runs\",1,2,1.5\n"
              "\"zen3, 2 runs\",1,4,0.30000000000000004\n"
              "\"zen3, 2 runs\",2,4,1e-07\n"
              "\"zen3, 2 runs\",2,2,3\n"
              "\"zen3, 2 runs\",2,8,120.125\n"
              "'=m2,1,1048576,180.5\n"
              "c,1,2,2.25\n"
              "c,1,4,0\n");

    // A series of several runs with none known is refused rather than
    // given as medians dressed as runs.
    RunSeries merged = merge_runs("m", {{{2, 1, "1"}}, {{2, 3, "3"}}});
    merged.runs.clear();
    TidyTable refused = format_tidy_table({c, merged});
    EXPECT_EQ(refused.error, "m: its runs as read are not known, so the tidy table cannot give them");
    EXPECT_EQ(refused.text, "");
}
