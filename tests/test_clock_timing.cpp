// The add chain timed for real: twice the adds take twice as long.  A whole
// ladder test (label e2e), run alone, since it judges what chains took.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "latladder_clock/add_chain.h"
#include "latladder_clock/chain_timing.h"
#include "latladder_clock/clock_rate.h"

TEST(ClockTiming, TwiceTheAddsTakeTwiceAsLong)
{
    // Chains of 1 and 2 million adds, under a millisecond each: shorter
    // than a time slice, so that on a busy machine too most of them run
    // undisturbed.  Taken in turn, 200 of each, so both lengths see the same
    // clocks, and the shortest of each compared.  A measurement disturbed
    // throughout (a clock that kept changing) is taken again, up to five
    // times; a chain whose time does not follow its length fails every one.
    constexpr uint64_t rounds = 10000;
    std::vector<double> ratios;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<double> single;
        std::vector<double> twice;
        for (int i = 0; i < 200; ++i) {
            ChainRun one = time_add_chain(rounds);
            ChainRun two = time_add_chain(2 * rounds);
            ASSERT_EQ(one.adds, rounds * kAddsPerRound);
            ASSERT_EQ(two.adds, 2 * rounds * kAddsPerRound);
            single.push_back(one.seconds);
            twice.push_back(two.seconds);
        }
        double ratio = shortest_time(twice) / shortest_time(single);
        ratios.push_back(ratio);
        if (ratio > 1.6 && ratio < 2.4)
            return;
    }
    ADD_FAILURE() << "no measurement of five had twice the adds take twice as long: the last ratio was "
                  << ratios.back();
}
