/*
 * Checks the processor clock measurement from the bare chain of adds up to the printed line. The
 * conversion to a rate, the choice of the shortest time, the text and the command line get fixed
 * inputs, so their results can be compared exactly. Only the last test reads real times, and it
 * compares two measurements with each other instead of expecting a certain clock rate.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_clock/add_chain.h"
#include "core_clock/chain_timing.h"
#include "core_clock/clock_line.h"
#include "core_clock/clock_rate.h"
#include "core_clock/core_clock_options.h"

TEST(CoreClock, ChainPerformsTheAddsItStates)
{
    // Each add is of 1, so the register ends at the number of adds done.
    EXPECT_EQ(run_add_chain(0), 0u);
    EXPECT_EQ(run_add_chain(1), kAddsPerRound);
    EXPECT_EQ(run_add_chain(1001), 1001 * kAddsPerRound);
}

TEST(CoreClock, RateIsAddsPerNanosecond)
{
    EXPECT_DOUBLE_EQ(gigahertz(3000000000, 1.0), 3.0);
    // 200000000 adds in 0.0625 s are 3.2e9 a second, so 3.2 a nanosecond.
    EXPECT_DOUBLE_EQ(gigahertz(200000000, 0.0625), 3.2);
}

TEST(CoreClock, BestOfIsTheShortestChain)
{
    // The least value stands in the middle, so taking the first, the last or the median (0.0655)
    // would fail.
    std::vector<double> seconds = {0.0712, 0.0653, 0.0641, 0.0698, 0.0655};
    EXPECT_EQ(shortest_time(seconds), 0.0641);
}

TEST(CoreClock, LineGivesTheRateToTwoDecimalsAndTheChains)
{
    EXPECT_EQ(clock_line({200000000, 9, 0.0641}), "3.12 GHz (best of 9 chains of 200000000 dependent adds)");
    // 4 / 1.3338 is 2.99895, which rounds up to 3.00 and keeps its zeros; the count is also too
    // large for a signed 32-bit integer.
    EXPECT_EQ(clock_line({4000000000, 3, 1.3338}),
              "3.00 GHz (best of 3 chains of 4000000000 dependent adds)");
}

TEST(CoreClock, CommandLineTakesOnlyHelp)
{
    EXPECT_EQ(parse_core_clock_command({}).action, CoreClockAction::kMeasure);
    EXPECT_EQ(parse_core_clock_command({"-h"}).action, CoreClockAction::kHelp);
    // The first argument decides: help wins over a bad option after it, and below a bad option
    // wins over a later --help.
    EXPECT_EQ(parse_core_clock_command({"--help", "-x"}).action, CoreClockAction::kHelp);
    for (std::string refused : {"-x", "--hel", "--", "-hh"}) {
        CoreClockCommand command = parse_core_clock_command({refused, "--help"});
        EXPECT_EQ(command.action, CoreClockAction::kUsageError) << refused;
        EXPECT_EQ(command.error, "unknown option " + refused);
    }
    // A lone "-" counts as an argument, while "--" above counts as an unknown option.
    for (std::string refused : {"3", "-"}) {
        CoreClockCommand command = parse_core_clock_command({refused});
        EXPECT_EQ(command.action, CoreClockAction::kUsageError) << refused;
        EXPECT_EQ(command.error, "unexpected argument " + refused);
    }
}

TEST(CoreClock, TwiceTheAddsTakeTwiceAsLong)
{
#ifdef LATLADDER_EMULATED_CPU
    GTEST_SKIP() << "an emulated processor's adds do not take a cycle each";
#endif
    // Chains of 20 and 40 million adds, a few ms each; the shortest of
    // several, the first after a warm-up, so that both run at one clock.
    constexpr uint64_t rounds = 200000;
    ClockMeasurement single = measure_core_clock(rounds, 7, 0.1);
    // No warm-up here: the measurement just before has already kept the processor busy.
    ClockMeasurement twice = measure_core_clock(2 * rounds, 7, 0.0);
    EXPECT_EQ(single.adds_per_chain, rounds * kAddsPerRound);
    EXPECT_EQ(twice.adds_per_chain, 2 * rounds * kAddsPerRound);
    double ratio = twice.best_seconds / single.best_seconds;
    // The ratio should be near 2. A fixed cost that outweighed the adds would pull it towards 1,
    // and the wide bounds leave room for a noisy machine.
    EXPECT_GT(ratio, 1.5);
    EXPECT_LT(ratio, 2.5);
}
