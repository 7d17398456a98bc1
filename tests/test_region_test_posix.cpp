// The region test under the limits only POSIX systems can set in-process.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "latladder/region_test.h"
#include "run_process.h"

#ifndef LATLADDER_SANITIZE
static void run_1_gib_region_in_256_mib()
{
    rlimit limit{256ul << 20, 256ul << 20};
    setrlimit(RLIMIT_AS, &limit);
    RunTest(1048576, 1);
}

TEST(RunTestDeathTest, BlockThatCannotBeObtainedEndsTheRun)
{
    if (!process_memory_limit_enforced())
        GTEST_SKIP() << "this system does not hold a program to a memory limit";
    EXPECT_EXIT(run_1_gib_region_in_256_mib(), testing::ExitedWithCode(2),
                "^latladder: cannot allocate 1048576 KiB for the region test\n$");
}
#endif

// POSIX readings are seconds and nanoseconds: each end is cut to its whole
// microsecond before the two are subtracted.
TEST(LatencyNs, EachReadingIsCutToWholeMicrosecondsBeforeTheDifference)
{
    struct Case {
        ClockReading start, end;
        double ns;  // for one load
    };
    const Case cases[] = {
        {{0, 1999}, {0, 3001}, 2000.0},      // 1.002 µs apart, 3 - 1 whole
        {{0, 999}, {0, 1000}, 1000.0},       // 1 ns apart, across a microsecond
        {{0, 1000}, {0, 1999}, 0.0},         // 999 ns apart, within one
        {{4, 999999999}, {5, 0}, 1000.0},    // 1 ns apart, across a second
        {{4, 999999000}, {5, 999}, 1000.0},  // 1.999 µs apart, across a second
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(latency_ns(to_whole_time(c.start), to_whole_time(c.end), 1), c.ns)
            << c.start.seconds << "." << c.start.ticks << " to " << c.end.seconds << "." << c.end.ticks;
    EXPECT_EQ(to_whole_time({7, 999999999}).tv_usec, 999999);
}
