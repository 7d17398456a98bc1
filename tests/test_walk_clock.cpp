#include <chrono>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "latladder/walk_clock.h"

namespace {

int64_t microseconds_between(const ClockReading& start, const ClockReading& end)
{
    WholeTime a = to_whole_time(start);
    WholeTime b = to_whole_time(end);
    return (b.tv_sec - a.tv_sec) * 1000000 + (b.tv_usec - a.tv_usec);
}

}  // namespace

TEST(WalkClock, CountsWholeMicrosecondsOfTheMonotonicClock)
{
    // Bracketed by the standard library's steady clock: the elapsed time in
    // whole microseconds lies between the sleep asked for and the bracket.
    auto before = std::chrono::steady_clock::now();
    ClockReading start = read_clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ClockReading end = read_clock();
    auto after = std::chrono::steady_clock::now();

    int64_t elapsed = microseconds_between(start, end);
    int64_t bracket = std::chrono::duration_cast<std::chrono::microseconds>(after - before).count();
    EXPECT_GE(elapsed, 20000);
    EXPECT_LE(elapsed, bracket + 1);
    for (const ClockReading& reading : {start, end}) {
        WholeTime whole = to_whole_time(reading);
        EXPECT_GE(whole.tv_usec, 0);
        EXPECT_LT(whole.tv_usec, 1000000);
    }
}
