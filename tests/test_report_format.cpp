// latladder-report's tables and their writers, on data made by hand.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/json_text.h"
#include "report/report_format.h"
#include "report/report_json.h"
#include "report/report_table.h"
#include "report/text_grid.h"
#include "text/utf8_text.h"
#include "test_report_json.h"

namespace {

// The commands in it are written for the platform's shell.
#ifndef _WIN32
#define HUGE_PAGE_HINT                                                                                       \
    "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one the machine's 4 KiB "    \
    "run "                                                                                                   \
    "ran on), then give latladder-report huge.csv --huge-pages huge after that run"
#else
// PowerShell has no taskset to hold the run to a core N, so this text asks for a quiet machine
// instead, and Tee-Object takes the place of tee. It is a macro because kMemoryNote joins it to
// its own literals at compile time, which a variable would not allow.
#define HUGE_PAGE_HINT                                                                                       \
    "latladder-huge.exe | Tee-Object huge.csv (the machine as quiet as when the machine's 4 KiB run ran), "  \
    "then give latladder-report.exe huge.csv --huge-pages huge after that run"
#endif
// The expected JSON below pastes this text between quotes as it stands, so it must stay free of
// double quotes, backslashes and control characters. The Markdown expectation passes it through
// markdown_text instead, because the pipe in the command is a character that writer escapes.
const char* const kMemoryNote =
    "memory: what a load costs past the caches, page-table walks included (past the "
    "TLB's reach every load also walks the page table); memory's own latency needs a run on huge pages as "
    "well: " HUGE_PAGE_HINT;
// The same, for capacities found from the curve: the command gives none.
const char* const kMemoryNoteFromCurve = kMemoryNote;

SeriesReport zen3()
{
    // The 1 is the run count that JSON writes as "runs". No clock rate is set here, so a table of
    // this series has no cycles until a test sets ghz.
    SeriesReport series{"zen3", 1, {}, std::nullopt, {}, false};
    // A row holds the name, the capacity found and the capacity given in KiB, the latency in ns,
    // the first and last region in KiB, the number of regions, and the reason for a gap. L3 has
    // 8192 found against 32768 given, so a writer that swapped the two would fail. Memory's two
    // zeros mean no capacity: "-" in text, an empty field in CSV, null in JSON.
    series.report.levels = {{"L1", 32, 32, 1.5, 2, 32, 7, ""},
                            {"L2", 512, 512, 4.25, 48, 512, 7, ""},
                            {"L3", 8192, 32768, 20.375, 600, 8192, 10, ""},
                            {"memory", 0, 0, 120, 10240, 1048576, 12, ""}};
    // The note does not name its series; level_table puts "zen3: " in front, as the expected notes
    // show.
    series.report.notes = {
        "L3: the curve shows about 8M of it, not the 32M given; that is what this run had"};
    return series;
}

// A second machine: an L3 with no region in it, memory from one region.
SeriesReport m2()
{
    // Three runs against zen3's one, so a count taken from the wrong series would show in the JSON
    // test.
    SeriesReport series{"m2", 3, {}, std::nullopt, {}, false};
    // L3 has a NaN latency and no regions, yet its reason is left empty: the text "no region falls
    // in the level" in the expected tables is supplied by the code under test. Memory starts and
    // ends at 48, which must print as "48K (1)" and not as a range.
    series.report.levels = {{"L1", 32, 32, 1.0, 2, 32, 7, ""},
                            {"L2", 512, 512, 8.5, 48, 512, 7, ""},
                            {"L3", 32768, 32768, NAN, 0, 0, 0, ""},
                            {"memory", 0, 0, 90, 48, 48, 1, ""}};
    return series;
}

// With a single series and no clock rate, the table must leave out the ratio and cycles columns
// altogether, not print them empty.
LevelTable one_series()
{
    return level_table({zen3()}, CapacitySource::kGiven, {32, 512, 32768});
}

LevelTable two_series_at_2ghz()
{
    SeriesReport a = zen3();
    SeriesReport b = m2();
    // One clock for both series: cycles are then ns times 2, so 20.375 ns gives 40.75 cycles, and
    // the ghz at the top of the JSON is 2.
    a.ghz = b.ghz = 2.0;
    return level_table({a, b}, CapacitySource::kGiven, {32, 512, 32768});
}

// Builds one run from region sizes in KiB and latencies as text. Both the parsed value and the
// text are kept, since the region table prints measured values as they were written. The text must
// start with a number, because std::stod throws otherwise.
std::vector<ResultPoint> run(const std::vector<std::pair<int64_t, std::string>>& points)
{
    std::vector<ResultPoint> r;
    r.reserve(points.size());
    for (const auto& [region, text] : points)
        r.push_back({region, std::stod(text), text});
    return r;
}

// Two runs of "a"; one of "b", which lacks 4K and has 16K.
RegionTable two_region_series()
{
    // Two values for a region give their mean as the median: 1.5 and 1.25 give 1.375, 1.75 and
    // 2.00 give 1.875, 3 and 5 give 4.
    RunSeries a = merge_runs(
        "a", {run({{2, "1.5"}, {4, "1.75"}, {8, "3"}}), run({{2, "1.25"}, {4, "2.00"}, {8, "5"}})});
    // The regions are out of order on purpose: the expected rows still run 2K, 4K, 8K, 16K. With
    // one run, the median, lowest and highest of a region are the same value.
    RunSeries b = merge_runs("b", {run({{8, "4.5"}, {2, "3"}, {16, "9e0"}})});
    return region_table({a, b});
}

}  // namespace

TEST(ReportFormat, TheLevelTableInEachFormat)
{
    // No row has a gap to explain, so there is no "missing" column, and the last column is not
    // padded. The notes follow after an empty line: the capacities first, then the series' own,
    // then the memory note.
    const std::string text =
        "series  level   capacity      ns  regions\n"
        "zen3    L1           32K    1.50  2K-32K (7)\n"
        "zen3    L2          512K    4.25  48K-512K (7)\n"
        "zen3    L3            8M   20.38  600K-8M (10)\n"
        "zen3    memory         -  120.00  10M-1G (12)\n"
        "\n"
        "capacities: as given, 32K, 512K and 32M\n"
        "zen3: L3: the curve shows about 8M of it, not the 32M given; that is what this run had\n"
        + std::string(kMemoryNote) + "\n";
    // The same cells as the text table, but the notes become list items and go through Markdown
    // escaping. The hand-written ones hold no character that needs it, so only the memory note is
    // passed to markdown_text here.
    const std::string markdown =
        "| series | level | capacity | ns | regions |\n"
        "|---|---|---:|---:|---|\n"
        "| zen3 | L1 | 32K | 1.50 | 2K-32K (7) |\n"
        "| zen3 | L2 | 512K | 4.25 | 48K-512K (7) |\n"
        "| zen3 | L3 | 8M | 20.38 | 600K-8M (10) |\n"
        "| zen3 | memory | - | 120.00 | 10M-1G (12) |\n"
        "\n"
        "- capacities: as given, 32K, 512K and 32M\n"
        "- zen3: L3: the curve shows about 8M of it, not the 32M given; that is what this "
        "run had\n- "
        + markdown_text(kMemoryNote) + "\n";
    // CSV is for programs: sizes are plain KiB, latencies are not rounded to two decimals, and the
    // notes are left out. The reason, range and left-out columns are there even when every row
    // leaves them empty, hence the six commas that end each row.
    const std::string csv =
        "series,level,capacity_kb,given_kb,latency_ns,first_region_kb,last_region_kb,regions,missing,"
        "range_from_kb,range_from_ns,range_to_kb,range_to_ns,left_out_kb\n"
        "zen3,L1,32,32,1.5,2,32,7,,,,,,\n"
        "zen3,L2,512,512,4.25,48,512,7,,,,,,\n"
        "zen3,L3,8192,32768,20.375,600,8192,10,,,,,,\n"
        "zen3,memory,,,120,10240,1048576,12,,,,,,\n";
    // JSON keeps the same members in every level whatever the table holds: where the text table
    // drops the cycles and ratio columns, they are null here, and an empty list stands for no
    // regions left out.
    const std::string json =
        "{\n"
        "  \"report\": \"levels\",\n"
        "  \"capacities\": \"given\",\n"
        "  \"capacities_kb\": [32, 512, 32768],\n"
        "  \"ghz\": null,\n"
        "  \"series\": [\n"
        "    {\n"
        "      \"name\": \"zen3\",\n"
        "      \"runs\": 1,\n"
        "      \"ghz\": null,\n"
        "      \"huge_pages\": false,\n"
        "      \"levels\": [\n"
        "        {\"level\": \"L1\", \"capacity_kb\": 32, \"given_kb\": 32, \"latency_ns\": 1.5, \"cycles\": "
        "null, "
        "\"ratio\": null, \"first_region_kb\": 2, \"last_region_kb\": 32, \"regions\": 7, \"missing\": "
        "null, \"range\": null, \"left_out_kb\": []},\n"
        "        {\"level\": \"L2\", \"capacity_kb\": 512, \"given_kb\": 512, \"latency_ns\": 4.25, "
        "\"cycles\": null, "
        "\"ratio\": null, \"first_region_kb\": 48, \"last_region_kb\": 512, \"regions\": 7, \"missing\": "
        "null, \"range\": null, \"left_out_kb\": []},\n"
        "        {\"level\": \"L3\", \"capacity_kb\": 8192, \"given_kb\": 32768, \"latency_ns\": 20.375, "
        "\"cycles\": "
        "null, \"ratio\": null, \"first_region_kb\": 600, \"last_region_kb\": 8192, \"regions\": 10, "
        "\"missing\": null, \"range\": null, \"left_out_kb\": []},\n"
        "        {\"level\": \"memory\", \"capacity_kb\": null, \"given_kb\": null, \"latency_ns\": 120, "
        "\"cycles\": "
        "null, \"ratio\": null, \"first_region_kb\": 10240, \"last_region_kb\": 1048576, \"regions\": 12, "
        "\"missing\": null, \"range\": null, \"left_out_kb\": []}\n"
        "      ]\n"
        "    }\n"
        "  ],\n"
        "  \"page_walks\": [],\n"
        "  \"notes\": [\n"
        "    \"capacities: as given, 32K, 512K and 32M\",\n"
        "    \"zen3: L3: the curve shows about 8M of it, not the 32M given; that is what this run had\",\n"
        "    \""
        + std::string(kMemoryNote)
        + "\"\n"
          "  ]\n"
          "}\n";
    // Whole outputs are compared, so a change in spacing, column order or the final line end fails
    // too.
    EXPECT_EQ(format_level_table(one_series(), ReportFormat::kText), text);
    EXPECT_EQ(format_level_table(one_series(), ReportFormat::kMarkdown), markdown);
    EXPECT_EQ(format_level_table(one_series(), ReportFormat::kCsv), csv);
    EXPECT_EQ(format_level_table(one_series(), ReportFormat::kJson), json);
}

TEST(ReportFormat, TwoSeriesGetRatiosToTheFirstAndGhzGivesCycles)
{
    LevelTable table = two_series_at_2ghz();
    // A ratio is this series' latency over the first series' for the same level: 1.0 / 1.5 gives
    // 0.67, 8.5 / 4.25 gives 2.00 and 90 / 120 gives 0.75. The empty L3 brings in the "missing"
    // column; rows with nothing to say there end without trailing spaces.
    EXPECT_EQ(format_level_table(table, ReportFormat::kText),
              "series  level   capacity      ns  cycles  ratio  regions       missing\n"
              "zen3    L1           32K    1.50     3.0   1.00  2K-32K (7)\n"
              "zen3    L2          512K    4.25     8.5   1.00  48K-512K (7)\n"
              "zen3    L3            8M   20.38    40.8   1.00  600K-8M (10)\n"
              "zen3    memory         -  120.00   240.0   1.00  10M-1G (12)\n"
              "m2      L1           32K    1.00     2.0   0.67  2K-32K (7)\n"
              "m2      L2          512K    8.50    17.0   2.00  48K-512K (7)\n"
              "m2      L3           32M       -       -      -  none          no region falls in the level\n"
              "m2      memory         -   90.00   180.0   0.75  48K (1)\n"
              "\n"
              "capacities: as given, 32K, 512K and 32M\n"
              "zen3: L3: the curve shows about 8M of it, not the 32M given; that is what this run had\n"
                  + std::string(kMemoryNote) + "\n");
    // Ratios have six significant digits here, 0.666667 where the text has 0.67, and the clock
    // rate is repeated in every row so that a row can be read by itself. The empty L3 keeps its
    // capacities and clock but leaves latency, cycles, ratio and regions' ends empty, with 0 as
    // its count.
    EXPECT_EQ(format_level_table(table, ReportFormat::kCsv),
              "series,level,capacity_kb,given_kb,latency_ns,cycles,ghz,ratio,first_region_kb,last_region_kb,"
              "regions,"
              "missing,range_from_kb,range_from_ns,range_to_kb,range_to_ns,left_out_kb\n"
              "zen3,L1,32,32,1.5,3,2,1,2,32,7,,,,,,\n"
              "zen3,L2,512,512,4.25,8.5,2,1,48,512,7,,,,,,\n"
              "zen3,L3,8192,32768,20.375,40.75,2,1,600,8192,10,,,,,,\n"
              "zen3,memory,,,120,240,2,1,10240,1048576,12,,,,,,\n"
              "m2,L1,32,32,1,2,2,0.666667,2,32,7,,,,,,\n"
              "m2,L2,512,512,8.5,17,2,2,48,512,7,,,,,,\n"
              "m2,L3,32768,32768,,,2,,,,0,no region falls in the level,,,,,\n"
              "m2,memory,,,90,180,2,0.75,48,48,1,,,,,,\n");

    // The JSON is read back by the test's own reader, and numbers are compared as text, so a value
    // written with other digits fails even if it is the same double. The ASSERT stops the test
    // before it looks into a document that did not parse.
    JsonRead read = read_json(format_level_table(table, ReportFormat::kJson));
    ASSERT_EQ(read.error, "");
    const JsonValue& doc = read.value;
    EXPECT_EQ(doc["ghz"].text, "2");
    const JsonValue& second = doc["series"][1];
    EXPECT_EQ(second["name"].text, "m2");
    EXPECT_EQ(second["runs"].text, "3");
    EXPECT_EQ(second["levels"][0]["ratio"].text, "0.666667");
    EXPECT_EQ(second["levels"][1]["cycles"].text, "17");
    const JsonValue& empty_level = second["levels"][2];
    // A level without regions must give null for what was not measured, never 0, which a reader
    // could take for a latency. The count alone is a true 0.
    for (const char* field : {"latency_ns", "cycles", "ratio", "first_region_kb", "last_region_kb"})
        EXPECT_TRUE(empty_level[field].is_null()) << field;
    EXPECT_EQ(empty_level["regions"].text, "0");
    EXPECT_EQ(doc["series"][0]["levels"][3]["ratio"].text, "1");
    const std::vector<std::string> fields = {"level",   "capacity_kb", "given_kb",        "latency_ns",
                                             "cycles",  "ratio",       "first_region_kb", "last_region_kb",
                                             "regions", "missing",     "range",           "left_out_kb"};
    // The vectors are compared in order, so a member added, dropped or moved fails. The level
    // checked is one that has no range and no region left out, to show that those members are
    // written all the same.
    EXPECT_EQ(second["levels"][3].order, fields);
}

TEST(ReportFormat, RatiosMatchLevelsByNameAndNeedALatencyAboveZero)
{
    // Found from the curve, the series need not have the same levels.
    SeriesReport first{"first", 1, {}, std::nullopt, {}, false};
    // L2 at 0 ns is there to be a bad divisor for the second series' ratio. The given capacities
    // are 0, as nothing was given.
    first.report.levels = {{"L1", 32, 0, 2, 2, 32, 7, ""},
                           {"L2", 1024, 0, 0, 48, 1024, 9, ""},
                           {"memory", 0, 0, 100, 1536, 1048576, 20, ""}};
    first.report.found_from_curve = true;
    SeriesReport second{"second", 1, {}, std::nullopt, {}, false};
    // The extra L3 moves memory from index 2 in the first series to index 3 here. Matching by
    // position would divide L3's 20 by memory's 100 and find nothing for memory.
    second.report.levels = {{"L1", 48, 0, 3, 2, 48, 8, ""},
                            {"L2", 512, 0, 5, 64, 512, 6, ""},
                            {"L3", 8192, 0, 20, 600, 8192, 10, ""},
                            {"memory", 0, 0, 150, 10240, 1048576, 12, ""}};
    second.report.found_from_curve = true;
    LevelTable table = level_table({first, second}, CapacitySource::kCurve, {});
    // The indexing below is valid only if these sizes hold, so they are asserted and not just
    // expected.
    ASSERT_EQ(table.series.size(), 2u);
    ASSERT_EQ(table.series[1].rows.size(), 4u);
    // 3 ns over 2 ns for L1. Memory gives 150 / 100, the same 1.5, if it is matched by its name.
    EXPECT_DOUBLE_EQ(table.series[1].rows[0].ratio, 1.5);
    EXPECT_TRUE(std::isnan(table.series[1].rows[1].ratio)) << "the first series' L2 is 0 ns";
    EXPECT_TRUE(std::isnan(table.series[1].rows[2].ratio)) << "the first series has no L3";
    EXPECT_DOUBLE_EQ(table.series[1].rows[3].ratio, 1.5);
    EXPECT_TRUE(std::isnan(table.series[1].rows[0].cycles)) << "no --ghz";
    EXPECT_TRUE(table.capacities_kb.empty());
    // The capacity note must come first and the memory note last, whatever the series add between
    // them.
    EXPECT_EQ(table.notes.front(),
              "capacities: found from the curve; --caches or --cache-sizes gives known ones");
    EXPECT_EQ(table.notes.back(), kMemoryNoteFromCurve);

    // The same series by itself has nothing to be compared with, so even its L1 has no ratio. The
    // note follows the source passed to level_table, though the report itself was found from the
    // curve.
    LevelTable alone = level_table({second}, CapacitySource::kMachine, {32, 512});
    EXPECT_FALSE(alone.ratios);
    EXPECT_TRUE(std::isnan(alone.series[0].rows[0].ratio));
    EXPECT_EQ(alone.notes.front(), "capacities: this machine's caches, 32K and 512K");
}

TEST(ReportFormat, TheRegionTableInEachFormat)
{
    RegionTable table = two_region_series();
    // Lowest and highest keep the digits as measured, so 2.00 and 9e0 stay. The ratio is between
    // medians, 3 / 1.375 = 2.18 and 4.5 / 4 = 1.125, shown as 1.12. It is "-" where either series
    // lacks the region, and the first series has no ratio column.
    EXPECT_EQ(
        format_region_table(table, ReportFormat::kText),
        "region  a median  a lowest  a highest  a runs  b median  b lowest  b highest  b runs  b ratio\n"
        "    2K     1.375      1.25        1.5       2         3         3          3       1     2.18\n"
        "    4K     1.875      1.75       2.00       2         -         -          -       -        -\n"
        "    8K         4         3          5       2       4.5       4.5        4.5       1     1.12\n"
        "   16K         -         -          -       -       9e0       9e0        9e0       1        -\n");
    EXPECT_EQ(format_region_table(table, ReportFormat::kMarkdown),
              "| region | a median | a lowest | a highest | a runs | b median | b lowest | b highest | b "
              "runs | b ratio |\n"
              "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n"
              "| 2K | 1.375 | 1.25 | 1.5 | 2 | 3 | 3 | 3 | 1 | 2.18 |\n"
              "| 4K | 1.875 | 1.75 | 2.00 | 2 | - | - | - | - | - |\n"
              "| 8K | 4 | 3 | 5 | 2 | 4.5 | 4.5 | 4.5 | 1 | 1.12 |\n"
              "| 16K | - | - | - | - | 9e0 | 9e0 | 9e0 | 1 | - |\n");
    // Here the numbers are normalised: 2.00 becomes 2 and 9e0 becomes 9. A region that a series
    // lacks leaves its fields empty, five of them for b at 4K, so the columns still line up.
    EXPECT_EQ(format_region_table(table, ReportFormat::kCsv),
              "region_kb,a median_ns,a lowest_ns,a highest_ns,a runs,b median_ns,b lowest_ns,b highest_ns,b "
              "runs,b ratio\n"
              "2,1.375,1.25,1.5,2,3,3,3,1,2.18182\n"
              "4,1.875,1.75,2,2,,,,,\n"
              "8,4,3,5,2,4.5,4.5,4.5,1,1.125\n"
              "16,,,,,9,9,9,1,\n");
    // A series that lacks a region is null in that region's list and is not skipped, because a
    // reader pairs the entries with the top-level series by position. Without a huge-page pair,
    // "pairs" and the page walks are empty lists.
    EXPECT_EQ(
        format_region_table(table, ReportFormat::kJson),
        "{\n"
        "  \"report\": \"regions\",\n"
        "  \"series\": [\n"
        "    {\"name\": \"a\", \"runs\": 2},\n"
        "    {\"name\": \"b\", \"runs\": 1}\n"
        "  ],\n"
        "  \"pairs\": [],\n"
        "  \"regions\": [\n"
        "    {\n"
        "      \"region_kb\": 2,\n"
        "      \"series\": [\n"
        "        {\"median_ns\": 1.375, \"lowest_ns\": 1.25, \"highest_ns\": 1.5, \"runs\": 2, \"ratio\": "
        "null},\n"
        "        {\"median_ns\": 3, \"lowest_ns\": 3, \"highest_ns\": 3, \"runs\": 1, \"ratio\": 2.18182}\n"
        "      ],\n"
        "      \"page_walks_ns\": []\n"
        "    },\n"
        "    {\n"
        "      \"region_kb\": 4,\n"
        "      \"series\": [\n"
        "        {\"median_ns\": 1.875, \"lowest_ns\": 1.75, \"highest_ns\": 2, \"runs\": 2, \"ratio\": "
        "null},\n"
        "        null\n"
        "      ],\n"
        "      \"page_walks_ns\": []\n"
        "    },\n"
        "    {\n"
        "      \"region_kb\": 8,\n"
        "      \"series\": [\n"
        "        {\"median_ns\": 4, \"lowest_ns\": 3, \"highest_ns\": 5, \"runs\": 2, \"ratio\": null},\n"
        "        {\"median_ns\": 4.5, \"lowest_ns\": 4.5, \"highest_ns\": 4.5, \"runs\": 1, \"ratio\": "
        "1.125}\n"
        "      ],\n"
        "      \"page_walks_ns\": []\n"
        "    },\n"
        "    {\n"
        "      \"region_kb\": 16,\n"
        "      \"series\": [\n"
        "        null,\n"
        "        {\"median_ns\": 9, \"lowest_ns\": 9, \"highest_ns\": 9, \"runs\": 1, \"ratio\": null}\n"
        "      ],\n"
        "      \"page_walks_ns\": []\n"
        "    }\n"
        "  ]\n"
        "}\n");
}

TEST(ReportFormat, MeasuredValuesAreWrittenAsTheFilesWroteThem)
{
    // The median of 1.1 and 2.2 is 1.65 as written, though the double of
    // their mean is 1.6500000000000001; 2.00 and 1e1 are plain numbers.
    RunSeries s = merge_runs("s", {run({{2, "1.1"}, {4, "2.00"}}), run({{2, "2.2"}, {4, "1e1"}})});
    RegionTable table = region_table({s});
    // At 4K the median is that of 2 and 10, which is 6. The lowest and highest lose the form they
    // were written in: 2.00 is 2 and 1e1 is 10.
    EXPECT_EQ(format_region_table(table, ReportFormat::kCsv),
              "region_kb,s median_ns,s lowest_ns,s highest_ns,s runs\n2,1.65,1.1,2.2,2\n4,6,2,10,2\n");
    JsonRead read = read_json(format_region_table(table, ReportFormat::kJson));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.value["regions"][0]["series"][0]["median_ns"].text, "1.65");
    EXPECT_EQ(read.value["regions"][1]["series"][0]["highest_ns"].text, "10");
    // The same table as text: the measured 2.00 and 1e1 come back as written, while the medians,
    // which no file holds, are computed.
    EXPECT_EQ(format_region_table(table, ReportFormat::kText),
              "region  s median  s lowest  s highest  s runs\n"
              "    2K      1.65       1.1        2.2       2\n"
              "    4K         6      2.00        1e1       2\n");

    // A text that is no number, or only starts as one, gives way to the value.
    struct Case {
        std::string text;
        // Unlike the number the text starts with in the cases that must fall back, so the result
        // tells which of the two was used: "1.5x" with 2.25 must give 2.25, not 1.5.
        double value;
        std::string json;
    };
    // A usable text is normalised, 1.10 to 1.1. A trailing letter or space, an empty text, and
    // 1e999, which is past a double's range, give way to the value. When the value is NaN as well,
    // the result is null, as JSON has no NaN.
    const std::vector<Case> cases = {
        {"1.10", 1.1, "1.1"}, {"1.5x", 2.25, "2.25"}, {"1.5 ", 2.25, "2.25"},
        {"", 3.5, "3.5"},     {"nan", NAN, "null"},   {"1e999", 7, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(measured_number(c.text, c.value), c.json) << "'" << c.text << "'";
}

TEST(ReportFormat, ARegionOneRunGaveTwiceIsMergedAsTwoRunsWouldBe)
{
    // merge_runs does not join the repeated 2K within one run: all three points are still there.
    // Joining them is the work of distinct_regions below.
    RunSeries twice = merge_runs("s", {run({{2, "1.5"}, {4, "3"}, {2, "2.5"}})});
    ASSERT_EQ(twice.points.size(), 3u);
    // Filled in by hand so that the test can see whether distinct_regions carries the run through
    // as it was read, repeated region included.
    twice.runs = {{"s.csv", {{2, 1.5}, {4, 3}, {2, 2.5}}, false}};
    RunSeries distinct = distinct_regions(twice);
    ASSERT_EQ(distinct.runs.size(), 1u) << "the run as read stays, for the notes and the tidy table";
    EXPECT_EQ(distinct.runs[0].file, "s.csv");
    EXPECT_EQ(distinct.runs[0].points.size(), 3u);
    EXPECT_EQ(distinct.name, "s");
    // The series still counts one run, while its 2K point below counts two measurements. The two
    // numbers must not be mixed up.
    EXPECT_EQ(distinct.run_count, 1u);
    ASSERT_EQ(distinct.points.size(), 2u);
    EXPECT_EQ(distinct.points[0].region_kb, 2);
    // The median of 1.5 and 2.5. The untouched 4K point keeps its single value, 3.
    EXPECT_EQ(distinct.points[0].median_text, "2");
    EXPECT_EQ(distinct.points[0].lowest_text, "1.5");
    EXPECT_EQ(distinct.points[0].highest_text, "2.5");
    EXPECT_EQ(distinct.points[0].runs, 2u);
    EXPECT_EQ(distinct.points[1].median_text, "3");
    // The ladder takes each point's median as its latency, so a repeated region reaches it once,
    // with 2.0 and not with 1.5 or 2.5.
    std::vector<LadderPoint> ladder = ladder_of(distinct);
    ASSERT_EQ(ladder.size(), 2u);
    EXPECT_EQ(ladder[0].region_kb, 2);
    EXPECT_DOUBLE_EQ(ladder[0].latency_ns, 2.0);
    EXPECT_DOUBLE_EQ(ladder[1].latency_ns, 3.0);
}

TEST(ReportFormat, AnyBytesInALabelGiveValidJsonAndCleanText)
{
    // Control characters (DEL too), quotes, a backslash, a stray continuation byte,
    // an overlong '/', an encoded surrogate, a cut-off sequence, and text
    // that is fine: e, a snowman and an emoji.
    const std::string label =
        "a\x01\"b\\\t|*\x7f\x80/\xC0\xAF\xED\xA0\x80\xE2\x98 \xC3\xA9\xE2\x98\x83\xF0\x9F\x98\x80\xC2\x9B";
    // U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    // After the slash come four replacements: one for C0, which cannot start a sequence, one for
    // the AF after it, one for the whole surrogate ED A0 80, and one for the cut-off E2 98. The C1
    // control at the end is well formed, so it stays.
    const std::string decoded = "a\x01\"b\\\t|*\x7f" + fffd + "/" + fffd + fffd + fffd + fffd
        + " \xC3\xA9\xE2\x98\x83\xF0\x9F\x98\x80\xC2\x9B";

    SeriesReport series = zen3();
    series.name = label;
    // JSON gives the name as it is, in the notes too, each ill-formed
    // sequence as U+FFFD; the table for people and CSV shows it escaped.
    LevelTable exact = level_table({series}, CapacitySource::kCurve, {}, {}, "", TableNames::kAsGiven);
    // Without the last argument the names are escaped for display when the table is built, notes
    // included. A level table made this way is not the one to write as JSON, which would then hold
    // the escaped text; hence the two tables.
    LevelTable levels = level_table({series}, CapacitySource::kCurve, {});
    JsonRead read = read_json(format_level_table(exact, ReportFormat::kJson));
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.value["series"][0]["name"].text, decoded);
    // The first note is about the capacities; the second is the series' own, which starts with its
    // name.
    EXPECT_EQ(read.value["notes"][1].text.substr(0, decoded.size()), decoded);

    // A region table needs no such choice when it is built: here its JSON has the name as it is,
    // and the next test gets the escaped name in text and CSV from the same kind of table.
    RunSeries region_series = merge_runs(label, {run({{2, "1.5"}})});
    JsonRead regions = read_json(format_region_table(region_table({region_series}), ReportFormat::kJson));
    ASSERT_EQ(regions.error, "");
    EXPECT_EQ(regions.value["series"][0]["name"].text, decoded);

    // Elsewhere each control character is escaped as messages escape it (on
    // POSIX the backslash too), each byte of an ill-formed sequence as itself.
    const std::string shown = "a\\x01\"b\\\\\\t|*\\x7f\\x80/\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x98"
                              " \xC3\xA9\xE2\x98\x83\xF0\x9F\x98\x80\\u009b";
    for (ReportFormat format : {ReportFormat::kText, ReportFormat::kMarkdown, ReportFormat::kCsv}) {
        std::string out = format_level_table(levels, format);
        // Output that valid_utf8 leaves unchanged is well-formed already. The label's stray bytes
        // must therefore be gone from all three formats.
        EXPECT_EQ(valid_utf8(out), out);
        // The cast matters where char is signed: the bytes of the snowman and the emoji would be
        // negative there and fail the comparison with 0x20.
        for (char c : out)
            EXPECT_TRUE((static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') || c == '\n')
                << static_cast<int>(c);
        // In UTF-8 this control is C2 9B, both above 0x20, so the loop over bytes cannot catch it.
        EXPECT_EQ(out.find("\xC2\x9B"), std::string::npos) << "a C1 control character is left";
    }
#ifndef _WIN32
    // Each format's own escaping; text columns align by the cells a
    // terminal shows (61 for the name as shown, the emoji two cells wide),
    // not bytes.
    std::string text = format_level_table(levels, ReportFormat::kText);
    EXPECT_NE(text.find("\n" + shown + "  L1 "), std::string::npos) << text;
    // The column is 61 cells wide and "series" takes 6 of them, then 2 spaces part the columns: 57
    // spaces in all. Counting bytes would make the padding too wide.
    EXPECT_NE(text.find("series" + std::string(61 - 6 + 2, ' ') + "level"), std::string::npos) << text;
    // Two escapings follow one another. The control character becomes \x01 for display, and
    // Markdown then doubles its backslash; the label's own backslash, doubled for display, ends up
    // as four.
    EXPECT_NE(
        format_level_table(levels, ReportFormat::kMarkdown).find("| a\\\\x01\"b\\\\\\\\\\\\t\\|\\*\\\\x7f"),
        std::string::npos);
    // The name holds a double quote, so CSV wraps the field in quotes and doubles the one inside.
    EXPECT_NE(format_level_table(levels, ReportFormat::kCsv).find("\n\"a\\x01\"\"b\\\\\\t|*"),
              std::string::npos);
#endif
}

TEST(ReportFormat, DistinctNamesGiveDistinctTextInEveryTableAndNote)
{
    // Names that control characters shown as U+FFFD would make alike (a line
    // end, a tab), and the text of an escape beside the character it stands
    // for: each is shown as messages show it, in the level table's cells,
    // its notes (a run cut off, a pair refused), the region table's
    // headers and the tidy table; JSON gives it as it is.
    struct Case {
        std::string name;
        std::string shown;  // on POSIX; Windows leaves the backslash as it is
    };
    // Look-alikes sit side by side: a real line end gives a\nb, while a name with a backslash and
    // an n typed in it gives a\\nb, so the two stay apart. The name with a NUL needs its length
    // spelled out, or the string would end at the g.
    const std::vector<Case> cases = {
        {"a\nb", "a\\nb"},
        {"a\tb", "a\\tb"},
        {"a\rb", "a\\rb"},
        {"a\\nb", "a\\\\nb"},
        {"\x1b[2J", "\\x1b[2J"},
        {"\\x1b[2J", "\\\\x1b[2J"},
        {"c\\d", "c\\\\d"},
        {"e\xC2\x85", "e\\u0085"},
        {"f\x7f", "f\\x7f"},
        {std::string("g\0h", 3), "g\\x00h"},
        {"plain", "plain"},
        // Names that print as "ab" (a zero-width space, a word joiner, a
        // byte order mark), and one whose override would reverse the row.
        {"a\u200Bb", "a\\u200bb"},
        {"a\u2060b", "a\\u2060b"},
        {"a\uFEFFb", "a\\ufeffb"},
        {"ab\u202E", "ab\\u202e"},
        {"\u2067ab\u2069", "\\u2067ab\\u2069"},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        // Windows leaves the backslash alone, so the doubled form expected for these names would
        // not match there.
        if (c.name.find('\\') != std::string::npos)
            continue;
#endif
        SeriesReport odd = zen3();
        odd.name = c.name;
        // A run that stops at 2K is what brings out the "is cut off" note. The file is named after
        // the series, so one note shows the escaping of both names.
        odd.run_files = {{c.name + ".csv", {{2, 1.5}}, false}};
        SeriesReport other = zen3();
        other.name = "other";
        // The 0 and 1 are places in the list passed to level_table, so the note reads odd's name,
        // "vs", then "other".
        PairReport refused{0, 1, {}};
        // The text given as the reason is what the note repeats, and it means that no page-walk
        // rows are made for the pair.
        refused.walks.refused = "they differ";
        LevelTable table = level_table({odd, other}, CapacitySource::kCurve, {}, {refused});
        const std::string text = format_level_table(table, ReportFormat::kText);
        EXPECT_NE(text.find("\n" + c.shown + "  "), std::string::npos) << text;
        EXPECT_NE(text.find("\n" + c.shown + ": " + c.shown + ".csv is cut off: "), std::string::npos)
            << text;
        EXPECT_NE(text.find("\n" + c.shown + " vs other: they differ; no page-walk rows"), std::string::npos)
            << text;
        // The displayed name goes through Markdown's escaping too, so the expected cell is built
        // from c.shown and not from c.name.
        EXPECT_NE(
            format_level_table(table, ReportFormat::kMarkdown).find("| " + markdown_text(c.shown) + " |"),
            std::string::npos);
        // None of the displayed names holds a comma or a double quote, so the field is expected
        // without quotes around it.
        EXPECT_NE(format_level_table(table, ReportFormat::kCsv).find("\n" + c.shown + ",L1,"),
                  std::string::npos);

        // The same reports and pair with the names left alone. After JSON's own escaping is undone
        // by read_json, the exact bytes must come back, NUL and line end included.
        LevelTable exact =
            level_table({odd, other}, CapacitySource::kCurve, {}, {refused}, "", TableNames::kAsGiven);
        JsonRead json = read_json(format_level_table(exact, ReportFormat::kJson));
        ASSERT_EQ(json.error, "");
        EXPECT_EQ(json.value["series"][0]["name"].text, c.name);
        EXPECT_EQ(json.value["page_walks"][0]["name"].text, c.name + " vs other");
        bool cut_off = false;
        // The notes are searched, not indexed, so the check does not depend on how many notes come
        // before this one. The whole sentence must match, with both names unescaped.
        for (const JsonValue& note : json.value["notes"].items)
            cut_off = cut_off
                || note.text
                    == c.name + ": " + c.name
                        + ".csv is cut off: it stops at 2K, before 1G, "
                          "without latladder's closing prompt; memory is reported only "
                          "if the curve shows it";
        EXPECT_TRUE(cut_off) << "JSON's note names the series and its file as they are";

        RunSeries region_series = merge_runs(c.name, {run({{2, "1.5"}})});
        // One region table is written as both text and CSV, and both must show the escaped name in
        // the column heading.
        RegionTable regions = region_table({region_series});
        EXPECT_NE(format_region_table(regions, ReportFormat::kText).find(c.shown + " median"),
                  std::string::npos);
        EXPECT_NE(format_region_table(regions, ReportFormat::kCsv).find(c.shown + " median_ns"),
                  std::string::npos);
        // The tidy table is made straight from the series with the raw name, so its writer has to
        // do the escaping itself; an unescaped line end would split the row in two.
        TidyTable tidy = format_tidy_table({region_series});
        EXPECT_NE(tidy.text.find("\n" + c.shown + ",1,2,"), std::string::npos) << tidy.text;
    }
}

TEST(ReportFormat, MarkdownEscapesEachCharacterThatCouldStartMarkup)
{
    // Code, emphasis, links, HTML, cells, strike-through, entities and
    // headings; the rest of the text stays as it is.
    for (char c : std::string("\\`*_[]<>|~&#")) {
        // The character stands inside a word, so the escape must not depend on its being at the
        // start of a line or a cell.
        std::string text = std::string("zen") + c + "3";
        EXPECT_EQ(markdown_text(text), std::string("zen\\") + c + "3") << c;
    }
    // Hyphens, dots, commas, colons, brackets of the round kind and an exclamation mark need no
    // escape here. An image needs a "[" after its "!", and that one is escaped.
    EXPECT_EQ(markdown_text("epyc-vm (2.45 GHz), run 1: ok!"), "epyc-vm (2.45 GHz), run 1: ok!");
}

TEST(ReportFormat, TextIsMadeSafeOneSequenceAtATime)
{
    struct Case {
        std::string in, valid;
    };
    const std::string r = "\xEF\xBF\xBD";
    // One replacement stands for a lead byte and the continuation bytes that follow it, so the
    // three bytes of the overlong form or the surrogate give one. F5 can start nothing, so it and
    // the 80 after it give one each. Valid text must pass unchanged, a NUL included.
    const std::vector<Case> cases = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF", "\xC3\xA9\xE2\x82\xAC\xF4\x8F\xBF\xBF"},  // up to U+10FFFF
        {"\xF4\x90\x80\x80", r},                                                           // past U+10FFFF
        {"\xF5\x80", r + r},                               // no such lead byte
        {"\xE0\x80\xAF", r},                               // overlong
        {"\xED\xBF\xBF", r},                               // a surrogate
        {"\xE2\x82", r},                                   // cut off at the end
        {"\xE2\x82x", r + "x"},                            // cut off before ASCII
        {"\x80\xBF", r + r},                               // stray continuations
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // valid, if a control
    };
    for (const Case& c : cases)
        EXPECT_EQ(valid_utf8(c.in), c.valid) << c.in;

    EXPECT_EQ(json_string(std::string("q\"\\/\b\f\n\r\t\x01\x1f\x7f", 12)),
              "\"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\"");
    // JSON has no way to write NaN or an infinity, so both become null, with or without a digit
    // limit.
    EXPECT_EQ(json_number(NAN), "null");
    EXPECT_EQ(json_number(INFINITY, 6), "null");
    // Without a limit the shortest digits that give the double back are expected, so 0.1 and not
    // 0.1000000000000000055. The second argument limits the significant digits: 2/3 with 6 gives
    // 0.666667.
    EXPECT_EQ(json_number(0.1), "0.1");
    EXPECT_EQ(json_number(1e300), "1e+300");
    EXPECT_EQ(json_number(2.0 / 3, 6), "0.666667");
    // For a very small value only the syntax is checked: whatever form of exponent is chosen, a
    // JSON reader must accept it.
    EXPECT_EQ(read_json(json_number(1.4013e-45)).error, "");
}
