// One real run of the whole ladder, with standard input at its end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.h"
#include "whole_ladder.h"

TEST(EndToEnd, TheWholeLadderInTableOrder)
{
    ProcessResult run = run_process({LATLADDER_BIN});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<double> latencies;
    read_whole_ladder(run.out, latencies);
    if (HasFatalFailure())
        return;

    // A 1 GiB walk misses every cache and most of the TLB; 2 KiB lives in L1.
    EXPECT_GT(latencies.back(), 3 * latencies.front());
}
