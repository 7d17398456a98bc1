/*
 * Reduces a measurement to two best rates and three disagreement fractions, each held against
 * kClockTolerance, so that one fraction over the limit makes the verdict unsteady.
 */
#include "latladder_clock/clock_judgement.h"

#include <algorithm>

#include "latladder_clock/clock_rate.h"

double ClockVerdict::worst() const
{
    return std::max({length_gap, long_spread, short_spread});
}

ClockVerdict judge_clock(const ClockSamples& samples)
{
    ClockVerdict verdict;
    const ChainTimes& longs = samples.long_chains;
    const ChainTimes& shorts = samples.short_chains;
    verdict.ghz = gigahertz(longs.adds_per_chain, shortest_time(longs.seconds));
    verdict.short_ghz = gigahertz(shorts.adds_per_chain, shortest_time(shorts.seconds));
    // Lower over higher gives the same gap whichever length is slower: 3.0 and 1.5 GHz give 1 -
    // 0.5 = 0.5.
    verdict.length_gap =
        1 - std::min(verdict.ghz, verdict.short_ghz) / std::max(verdict.ghz, verdict.short_ghz);
    verdict.long_spread = median_spread(longs.seconds);
    verdict.short_spread = median_spread(shorts.seconds);
    verdict.lengths_disagree = verdict.length_gap > kClockTolerance;
    verdict.long_chains_spread = verdict.long_spread > kClockTolerance;
    verdict.short_chains_spread = verdict.short_spread > kClockTolerance;
    return verdict;
}
