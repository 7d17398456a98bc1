// One real run of latladder-huge's whole ladder, with standard input at its
// end; skipped where the machine gives no huge pages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.h"
#include "whole_ladder.h"

TEST(HugeEndToEnd, TheWholeLadderOnHugePages)
{
    ProcessResult run = run_process({LATLADDER_HUGE_BIN});
    if (run.exit_status == 2 && run.err.starts_with("latladder-huge: ")
        && run.err.find("cannot allocate") == std::string::npos)
        GTEST_SKIP() << "this machine gives no huge pages for the whole ladder:\n" << run.err;
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<double> latencies;
    read_whole_ladder(run.out, latencies);
    if (HasFatalFailure())
        return;

    // Memory is slower than the L1 even with the TLB out of the way.
    EXPECT_GT(latencies.back(), 3 * latencies.front());
}
