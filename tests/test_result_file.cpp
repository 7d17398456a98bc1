#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/result_file.h"

namespace {

const std::string kHeader = "Region,Latency (ns)\n";
const std::string kTrailer = "\nPress the ENTER key to continue...";

}  // namespace

TEST(ResultFile, ReadsWhatLatladderWrites)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<int64_t> regions;
        std::vector<std::string> latencies;
        size_t warnings;
    };
    const std::vector<Case> cases = {
        {"a whole run with its prompt",
         kHeader + "2,1.5729\n4,1.56\n1048576,184.49\n" + kTrailer,
         {2, 4, 1048576},
         {"1.5729", "1.56", "184.49"},
         0},
        {"an interrupted run", kHeader + "2,1.5729\n4,1.56\n", {2, 4}, {"1.5729", "1.56"}, 0},
        {"notice lines",
         kHeader + "sum == 0 (?)\n2,1.5\nsum == 0 (?)\n4,2\n" + kTrailer,
         {2, 4},
         {"1.5", "2"},
         0},
        {"CR LF",
         "Region,Latency (ns)\r\n2,1.5\r\n4,1.2346e+05\r\n\r\nPress the ENTER key to continue...",
         {2, 4},
         {"1.5", "1.2346e+05"},
         0},
        {"nan, -nan and inf left out", kHeader + "2,nan\n4,-nan\n8,inf\n12,3\n", {12}, {"3"}, 3},
        {"a zero latency", kHeader + "2,0\n", {2}, {"0"}, 0},
        {"the prompt with a line end added", kHeader + "2,1.5\n" + kTrailer + "\r\n", {2}, {"1.5"}, 0},
        {"the prompt cut off", kHeader + "2,1.5\n\nPress the EN", {2}, {"1.5"}, 0},
        {"cut off before the prompt", kHeader + "2,1.5\n\n", {2}, {"1.5"}, 0},
        {"the float range",
         kHeader + "2,3.4028e+38\n4,1.4013e-45\n8,0\n",
         {2, 4, 8},
         {"3.4028e+38", "1.4013e-45", "0"},
         0},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, "") << c.what;
        std::vector<int64_t> regions;
        std::vector<std::string> latencies;
        for (const ResultPoint& p : parsed.points) {
            regions.push_back(p.region_kb);
            latencies.push_back(p.latency_text);
        }
        EXPECT_EQ(regions, c.regions) << c.what;
        EXPECT_EQ(latencies, c.latencies) << c.what;
        EXPECT_EQ(parsed.warnings.size(), c.warnings) << c.what;
    }
}

TEST(ResultFile, ACutOffLastLineIsLeftOutWithAWarning)
{
    // latladder ends every line but the prompt with a line end; where the
    // disk filled, the last line stops anywhere.
    struct Case {
        std::string text;
        std::vector<int64_t> regions;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {kHeader + "2,1.5\n524288,22", {2}, "run.csv:3: cut off (no line end), left out: 524288,22"},
        {kHeader + "2,1.5\n524288,224.39", {2}, "run.csv:3: cut off (no line end), left out: 524288,224.39"},
        {kHeader + "2,1.5\n524288,22\r", {2}, "run.csv:3: cut off (no line end), left out: 524288,22"},
        {kHeader + "2,1.5\n5242", {2}, "run.csv:3: cut off (no line end), left out: 5242"},
        {kHeader + "2,1.5\n524288,", {2}, "run.csv:3: cut off (no line end), left out: 524288,"},
        {kHeader + "2,1.5\n8,na", {2}, "run.csv:3: cut off (no line end), left out: 8,na"},
        {kHeader + "2,1.5\n4,2\nsum == 0", {2, 4}, "run.csv:4: cut off (no line end), left out: sum == 0"},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, "") << c.text;
        std::vector<int64_t> regions;
        for (const ResultPoint& p : parsed.points)
            regions.push_back(p.region_kb);
        EXPECT_EQ(regions, c.regions) << c.text;
        EXPECT_EQ(parsed.warnings, std::vector<std::string>{c.warning}) << c.text;
    }

    // The only result cut off: nothing to chart, and the warning says why.
    ParsedResults alone = parse_results(kHeader + "2,1.", "run.csv");
    EXPECT_TRUE(alone.points.empty());
    EXPECT_EQ(alone.error, "");
    EXPECT_EQ(alone.warnings.size(), 1u);
}

TEST(ResultFile, TheWarningNamesTheFileLineAndRegion)
{
    ParsedResults parsed = parse_results(kHeader + "2,1.5\n4,nan\n", "run.csv");
    ASSERT_EQ(parsed.warnings.size(), 1u);
    EXPECT_EQ(parsed.warnings[0], "run.csv:3: region 4 KiB has no latency (nan), left out");
}

TEST(ResultFile, AnythingElseIsAnErrorNamingFileAndLine)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "run.csv: empty file"},
        {"2,1.5\n", "run.csv:1: expected the header \"Region,Latency (ns)\""},
        {kHeader, "run.csv: no results"},
        {kHeader + kTrailer, "run.csv: no results"},
        {kHeader + "2;1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n4,1.5,7\n", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\n4,1.5\n", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\nPress the ENTER key to continue...", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "0,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "-2,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,-1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2, 1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,1.5x\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "2,1e999\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "99999999999,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        // Longer than any region latladder writes, whatever its value.
        {kHeader + "00000000002,1.5\n", "run.csv:2: expected REGION,LATENCY"},
        {kHeader + "\"2\",\"1.5\"\n", "run.csv:2: expected REGION,LATENCY"},
        // A last line without line end that latladder could not have begun.
        {kHeader + "2,1.5\nhello", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n2;1", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n0,1", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\n\nPress the ENTER key to continue...", "run.csv:3: expected REGION,LATENCY"},
        {kHeader + "2,1.5\n\nPress the ENTER key!", "run.csv:3: expected REGION,LATENCY"},
        // Beyond what latladder's float holds: no measurement, and no chart.
        {kHeader + "2,1.5\n4,1.7e308\n",
         "run.csv:3: latency 1.7e308 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
        {kHeader + "2,3.41e38\n",
         "run.csv:2: latency 3.41e38 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
        {kHeader + "2,1e-46\n",
         "run.csv:2: latency 1e-46 ns is out of the range latladder measures in (0, or 1.4013e-45 to "
         "3.4028e+38)"},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, c.error) << c.text;
    }
}
