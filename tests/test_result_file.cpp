#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "result_file.h"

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
        {"no final line end", kHeader + "2,1.5729", {2}, {"1.5729"}, 0},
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
        {kHeader + "\"2\",\"1.5\"\n", "run.csv:2: expected REGION,LATENCY"},
    };
    for (const Case& c : cases) {
        ParsedResults parsed = parse_results(c.text, "run.csv");
        EXPECT_EQ(parsed.error, c.error) << c.text;
    }
}
