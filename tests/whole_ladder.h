// What a whole run of latladder or latladder-huge writes: the header, one
// line per region of the ladder in table order, each latency positive and
// written with %.5g (a "sum == 0 (?)" line may stand before one), and the
// closing prompt, with nothing else.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Reads the latencies of `out` into `latencies`, in table order; a fault
// is a test failure (check HasFatalFailure() after).
inline void read_whole_ladder(const std::string& out, std::vector<double>& latencies)
{
    // clang-format off
    const std::vector<int> sizes = {
        2,     4,     8,     12,    16,    24,    32,     48,     64,     96,     128,    192,
        256,   512,   600,   768,   1024,  1536,  2048,   3072,   4096,   5120,   6144,   8192,
        10240, 12288, 16384, 24567, 32768, 65536, 98304, 131072, 262144, 393216, 524288, 1048576,
    };
    // clang-format on
    const std::string prompt = "\nPress the ENTER key to continue...";
    ASSERT_TRUE(out.ends_with(prompt)) << out;
    std::istringstream lines(out.substr(0, out.size() - prompt.size()));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "Region,Latency (ns)");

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
}
