/*
 * Checks the region test from the inside out: the walk over a chase list, the whole RunTest, and
 * the arithmetic that turns two clock readings into a latency. The walk is compared with exact
 * cursors and sums, for its result depends on the list alone. RunTest is really timed, so only its
 * output and the kind of number it returns are fixed. Zero loads are tried at every level, as they
 * give a zero sum and a division by zero.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "latladder/chase_list.h"
#include "latladder/chase_walk.h"
#include "latladder/region_test.h"

TEST(ChaseWalk, WholeCyclesReturnToTheStartAndSumEveryIndex)
{
    // After k full cycles the cursor is back at the value first read from
    // A[0], and the sum is k * n(n-1)/2 modulo 2^32.
    struct Case {
        uint32_t size_kb;
        uint64_t cycles;
    };
    const Case cases[] = {{2, 1}, {2, 3}, {4, 2}, {64, 1}, {1024, 1}};
    for (const Case& c : cases) {
        // Entries are four bytes, so a KiB holds 256 of them and the 2 KiB list has 512.
        uint32_t n = c.size_kb * 256;
        std::vector<uint32_t> A(n);
        build_chase_list(A.data(), n);
        ChaseWalk walk = walk_chase_list(A.data(), c.cycles * n);
        // Computed in 64 bits and cut only when compared. For 1024 KiB, n is 262144 and the sum
        // 34359607296, which the walk's 32-bit sum holds as 4294836224.
        uint64_t expected_sum = c.cycles * (uint64_t{n} * (n - 1) / 2);
        EXPECT_EQ(walk.current, A[0]) << c.size_kb << " KiB";
        EXPECT_EQ(walk.sum, static_cast<uint32_t>(expected_sum)) << c.size_kb << " KiB";
    }
}

TEST(ChaseWalk, EachLoadFollowsThePrevious)
{
    const std::vector<uint32_t> A = {2, 0, 3, 1};  // 0 -> 2 -> 3 -> 1 -> 0
    struct Case {
        uint64_t loads;
        uint32_t current;
        uint32_t sum;
    };
    // The cursor starts at A[0] = 2, which is not yet in the sum. One load reads A[2] = 3, the
    // next A[3] = 1, then A[1] = 0; the fourth reads A[0] again and brings the sum to 6, which is
    // 4 * 3 / 2.
    const Case cases[] = {{0, 2, 0}, {1, 3, 3}, {2, 1, 4}, {3, 0, 4}, {4, 2, 6}};
    for (const Case& c : cases) {
        ChaseWalk walk = walk_chase_list(A.data(), c.loads);
        EXPECT_EQ(walk.current, c.current) << c.loads << " loads";
        EXPECT_EQ(walk.sum, c.sum) << c.loads << " loads";
    }
}

TEST(RunTest, SmallRegionGivesAFiniteLatencyAndNoNotice)
{
    testing::internal::CaptureStdout();
    float latency = RunTest(2, 2000);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_TRUE(std::isfinite(latency));
    // Zero is allowed: the clock counts whole microseconds, and a short walk may fit within one.
    EXPECT_GE(latency, 0.0f);
}

TEST(RunTest, NoLoadsPrintsTheNoticeAndDividesByZero)
{
    // A count that scales to zero: only A[0] is read, the sum is zero, and
    // the latency is 0/0 or t/0.
    testing::internal::CaptureStdout();
    float latency = RunTest(2, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "sum == 0 (?)\n");
    EXPECT_TRUE(std::isnan(latency) || std::isinf(latency)) << latency;
}

TEST(LatencyNs, WholeMicrosecondsTimesAThousandOverTheLoads)
{
    struct Case {
        const char* what;
        WholeTime start, end;
        uint64_t loads;
        double ns;
    };
    // In the first borrow the seconds differ by 1 and the microseconds by -999998, which leaves 2
    // microseconds: 2000 ns over 4 loads is 500.
    const Case cases[] = {
        {"seconds and microseconds", {5, 250000}, {7, 750000}, 1000000, 2500.0},
        {"within one second", {10, 20}, {10, 1020}, 1000, 1000.0},
        {"a borrow across a second", {1, 999999}, {2, 1}, 4, 500.0},
        {"a borrow of several seconds", {3, 900000}, {6, 100000}, 2200000, 1000.0},
        {"a fraction of a nanosecond", {0, 0}, {0, 1}, 3, 1000.0 / 3},
        {"a long walk", {100, 0}, {283, 456789}, 183456789, 1000.0},
        {"no time at all", {8, 8}, {8, 8}, 12, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(latency_ns(c.start, c.end, c.loads), c.ns) << c.what;
}

TEST(LatencyNs, NoLoadsDivideByZero)
{
    // Zero loads are not caught but left to floating-point division: 7 microseconds over 0 is
    // infinity, and 0 over 0 is NaN.
    EXPECT_EQ(latency_ns({1, 0}, {1, 7}, 0), INFINITY);
    EXPECT_TRUE(std::isnan(latency_ns({1, 7}, {1, 7}, 0)));
}
