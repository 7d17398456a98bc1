// latladder-report's capacities per series, as --ghz: each --caches or
// --cache-sizes for the series after it; a pair's from its huge-page series.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.h"

namespace {

ProcessResult report(std::vector<std::string> args)
{
    args.insert(args.begin(), REPORT_BIN);
    return run_process(args, {});
}

std::string data(const char* file)
{
    return std::string(TEST_DATA_DIR) + "/" + file;
}

// The first cell of each row whose series and level are these.
std::string capacity_of(const std::string& csv, const std::string& series, const std::string& level)
{
    std::string row = "\n" + series + "," + level + ",";
    size_t at = csv.find(row);
    if (at == std::string::npos)
        return "(no row)";
    size_t from = at + row.size();
    return csv.substr(from, csv.find(',', from) - from);
}

// The `field`th cell (from 0) of the row of this series and level.
std::string cell(const std::string& csv, const std::string& series, const std::string& level, size_t field)
{
    size_t at = csv.find("\n" + series + "," + level + ",");
    if (at == std::string::npos)
        return "(no row)";
    std::string line = csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
    size_t start = 0;
    for (size_t i = 0; i < field; ++i)
        start = line.find(',', start) + 1;
    return line.substr(start, line.find(',', start) - start);
}

}  // namespace

TEST(ReportCapacities, EachListIsForTheSeriesAfterItAndTheLineSaysWhichHadWhich)
{
    ProcessResult run = report({"--format", "csv", "--cache-sizes", "48K,1M,32M", "--series", "f26",
                                data("epyc-f26-4k-pages.csv"), "--cache-sizes", "32K,512K,32M", "--series",
                                "zen3", data("zen3-run.csv")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(capacity_of(run.out, "f26", "L1"), "48");
    EXPECT_EQ(capacity_of(run.out, "zen3", "L1"), "32");
    EXPECT_EQ(capacity_of(run.out, "zen3", "L2"), "512");

    ProcessResult text =
        report({"--cache-sizes", "48K,1M,32M", "--series", "f26", data("epyc-f26-4k-pages.csv"),
                "--cache-sizes", "32K,512K,32M", "--series", "zen3", data("zen3-run.csv")});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_NE(
        text.out.find("\ncapacities: f26 as given, 48K, 1M and 32M; zen3 as given, 32K, 512K and 32M\n"),
        std::string::npos)
        << text.out;
    // The first also for the series before it; one list for all is one line.
    ProcessResult before = report({"--format", "csv", data("zen3-run.csv"), "--cache-sizes", "32K,512K,32M",
                                   "--label", "again", data("zen3-run.csv")});
    ASSERT_EQ(before.exit_status, 0) << before.err;
    EXPECT_EQ(capacity_of(before.out, "zen3-run", "L1"), "32");
    ProcessResult one = report({"--cache-sizes", "32K,512K,32M", data("zen3-run.csv")});
    EXPECT_NE(one.out.find("\ncapacities: as given, 32K, 512K and 32M\n"), std::string::npos) << one.out;
}

TEST(ReportCapacities, APairTakesTheHugePageSeriesCapacitiesForBoth)
{
    ProcessResult run =
        report({"--format", "csv", "--cache-sizes", "48K,1M,32M", "--label", "f26", "--label", "huge",
                data("epyc-f26-4k-pages.csv"), data("epyc-f26-huge-pages.csv"), "--huge-pages", "huge"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Both memory rows over the same regions, from the same L3.
    EXPECT_EQ(capacity_of(run.out, "f26", "L3"), capacity_of(run.out, "huge", "L3")) << run.out;
    // Cells: series, level, capacity_kb, given_kb, latency_ns, ratio,
    // first_region_kb, last_region_kb, regions, ...
    EXPECT_EQ(cell(run.out, "f26", "memory", 6), cell(run.out, "huge", "memory", 6)) << run.out;
    EXPECT_EQ(cell(run.out, "f26", "memory", 8), cell(run.out, "huge", "memory", 8)) << run.out;
    EXPECT_EQ(cell(run.out, "f26", "memory", 6), "16384") << run.out;
    // The L3 and memory numbers of the pair: the huge-page series gives them.
    EXPECT_NE(cell(run.out, "huge", "L3", 4), "") << run.out;
    EXPECT_NE(cell(run.out, "huge", "memory", 4), "") << run.out;
    // The 4 KiB series is not told its L3 is what the run had: the huge-page
    // series shows it, and holds for both.
    ProcessResult text =
        report({"--cache-sizes", "48K,1M,32M", "--label", "f26", "--label", "huge",
                data("epyc-f26-4k-pages.csv"), data("epyc-f26-huge-pages.csv"), "--huge-pages", "huge"});
    EXPECT_EQ(text.out.find("f26: L3: the curve shows about"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(
                  "\ncapacities: f26 those of huge, its huge-page pair; huge as given, 48K, 1M and 32M\n"),
              std::string::npos)
        << text.out;
}

TEST(ReportCapacities, JsonAndCsvCarryTheRangeAndTheRegionsLeftOut)
{
    ProcessResult json = report({"--format", "json", "--cache-sizes", "32K,512K", data("zen3-run.csv")});
    ASSERT_EQ(json.exit_status, 0) << json.err;
    EXPECT_NE(
        json.out.find("\"latency_ns\": null, \"cycles\": null, \"ratio\": null, \"first_region_kb\": 600, "
                      "\"last_region_kb\": 1048576, \"regions\": 22, \"missing\": \"its regions do not agree "
                      "with one latency: 8.0 ns at 600K to 184 ns at 1G\", "
                      "\"range\": {\"from_kb\": 600, \"from_ns\": 8.0274, \"to_kb\": 1048576, \"to_ns\": "
                      "184.49}, \"left_out_kb\": []}"),
        std::string::npos)
        << json.out;
    ProcessResult csv = report({"--format", "csv", "--cache-sizes", "32K,512K,16M", data("zen3-run.csv")});
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    EXPECT_NE(csv.out.find("\nzen3-run,L3,9216,16384,20.4798,600,8192,10,,,,,,5120\n"), std::string::npos)
        << csv.out;
}
