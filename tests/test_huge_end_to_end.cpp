// One real run of latladder-huge's whole ladder, with standard input at its
// end; skipped where the machine gives no huge pages.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.h"

TEST(HugeEndToEnd, TheWholeLadderOnHugePages)
{
    // clang-format off
    const std::vector<int> sizes = {
        2,     4,     8,     12,    16,    24,    32,     48,     64,     96,     128,    192,
        256,   512,   600,   768,   1024,  1536,  2048,   3072,   4096,   5120,   6144,   8192,
        10240, 12288, 16384, 24567, 32768, 65536, 98304, 131072, 262144, 393216, 524288, 1048576,
    };
    // clang-format on
    ProcessResult run = run_process({LATLADDER_HUGE_BIN});
    if (run.exit_status == 2 && run.err.starts_with("latladder-huge: ")
        && run.err.find("cannot allocate") == std::string::npos)
        GTEST_SKIP() << "this machine gives no huge pages for the whole ladder:\n" << run.err;
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const std::string prompt = "\nPress the ENTER key to continue...";
    ASSERT_TRUE(run.out.ends_with(prompt)) << run.out;
    std::istringstream lines(run.out.substr(0, run.out.size() - prompt.size()));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "Region,Latency (ns)");

    std::vector<double> latencies;
    for (int size : sizes) {
        ASSERT_TRUE(std::getline(lines, line)) << "missing the line for " << size;
        if (line == "sum == 0 (?)") {  // may stand before a region's line
            ASSERT_TRUE(std::getline(lines, line));
        }
        std::string head = std::to_string(size) + ",";
        ASSERT_TRUE(line.starts_with(head)) << line;
        std::string field = line.substr(head.size());
        char* end = nullptr;
        double latency = std::strtod(field.c_str(), &end);
        EXPECT_EQ(*end, '\0') << line;
        EXPECT_TRUE(std::isfinite(latency) && latency > 0) << line;
        char again[64];
        std::snprintf(again, sizeof again, "%.5g", latency);
        EXPECT_EQ(field, again) << "not written with %.5g: " << line;
        latencies.push_back(latency);
    }
    EXPECT_FALSE(std::getline(lines, line)) << "unexpected line: " << line;

    // Memory is slower than the L1 even with the TLB out of the way.
    EXPECT_GT(latencies.back(), 3 * latencies.front());
}
