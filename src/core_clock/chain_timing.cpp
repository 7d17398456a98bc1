/*
 * Times runs of the add chain: warm-up runs are thrown away, then each timed run adds one
 * duration, and the shortest goes into the result.
 */
#include "core_clock/chain_timing.h"

#include <chrono>
#include <vector>

#include "core_clock/add_chain.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

}  // namespace

ChainRun time_add_chain(uint64_t rounds)
{
    Clock::time_point start = Clock::now();
    uint64_t adds = run_add_chain(rounds);
    Clock::time_point end = Clock::now();
    return {adds, seconds_between(start, end)};
}

ClockMeasurement measure_core_clock(uint64_t rounds, int chains, double warm_up_seconds)
{
    Clock::time_point warm_up_start = Clock::now();
    // The clock is read only between chains, so the warm-up can overrun by up to one chain; zero
    // seconds skips it.
    while (seconds_between(warm_up_start, Clock::now()) < warm_up_seconds)
        run_add_chain(rounds);

    std::vector<double> seconds;
    uint64_t adds = 0;
    for (int i = 0; i < chains; ++i) {
        ChainRun run = time_add_chain(rounds);
        // The last chain's count is kept, as each is given the same rounds.
        adds = run.adds;
        seconds.push_back(run.seconds);
    }
    return {adds, chains, shortest_time(seconds)};
}
