/*
 * Times runs of the add chain and collects them by length. measure_clock spins short chains until
 * the warm-up time has passed, then follows each long chain with its short ones. Each of these
 * runs goes through time_add_chain and add_run into the samples.
 */
#include "latladder_clock/chain_timing.h"

#include <chrono>

#include "latladder_clock/add_chain.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

void add_run(ChainTimes& times, const ChainRun& run)
{
    // Overwritten by each run; one value serves because all chains of a length get the same
    // rounds.
    times.adds_per_chain = run.adds;
    times.seconds.push_back(run.seconds);
}

}  // namespace

ChainRun time_add_chain(uint64_t rounds)
{
    Clock::time_point start = Clock::now();
    uint64_t adds = run_add_chain(rounds);
    Clock::time_point end = Clock::now();
    return {adds, seconds_between(start, end)};
}

ClockSamples measure_clock(const ClockSchedule& schedule)
{
    Clock::time_point warm_up_start = Clock::now();
    while (seconds_between(warm_up_start, Clock::now()) < schedule.warm_up_seconds)
        run_add_chain(schedule.short_rounds);

    ClockSamples samples;
    samples.long_chains.seconds.reserve(static_cast<size_t>(schedule.long_chains));
    // 9 long chains with 10 short ones each reserve 90 places, so storing a time never reallocates
    // between chains.
    samples.short_chains.seconds.reserve(static_cast<size_t>(schedule.long_chains)
                                         * static_cast<size_t>(schedule.short_chains_per_long));
    for (int i = 0; i < schedule.long_chains; ++i) {
        add_run(samples.long_chains, time_add_chain(schedule.long_rounds));
        for (int j = 0; j < schedule.short_chains_per_long; ++j)
            add_run(samples.short_chains, time_add_chain(schedule.short_rounds));
    }
    return samples;
}
