/*
 * Holds the parts of a step that need no template: the wait before the walk and the arithmetic
 * after it. run_step calls wait_until_streaming once all its threads have started, and finish_step
 * once they are joined.
 */
#include "loaded_step.h"

#include "latladder/region_test.h"
#include "latladder/threads.h"

double window_ns(const WholeTime& start, const WholeTime& end)
{
    // From 3 s 200000 µs to 5 s 700000 µs is 2500000 µs, or 2.5e9 ns.
    return (static_cast<double>(end.tv_sec - start.tv_sec) * 1000000.0
            + static_cast<double>(end.tv_usec - start.tv_usec))
        * 1000.0;
}

void finish_step(StepOutcome& outcome, const std::vector<uint64_t>& before,
                 const std::vector<uint64_t>& after)
{
    outcome.window_bytes = 0;
    for (size_t i = 0; i < before.size(); ++i)
        outcome.window_bytes += after[i] - before[i];
    const TimedWalk& chase = outcome.chase;
    outcome.latency_ns = latency_ns(chase.start, chase.end, chase.loads);
    double ns = window_ns(chase.start, chase.end);
    // Bytes per nanosecond are already GB/s: 500000000 bytes in 250000000 ns give 2. A walk too
    // short for the clock gives 0 rather than a division by zero.
    outcome.bandwidth_gbs = ns > 0 ? static_cast<double>(outcome.window_bytes) / ns : 0.0;
}

void wait_until_streaming(std::span<const LoadCount> counts, uint64_t warm_up_us)
{
    // A count without a running thread would hold this loop forever.
    for (const LoadCount& count : counts)
        while (count.bytes.load(std::memory_order_relaxed) == 0)
            yield_processor();
    WholeTime start = to_whole_time(read_clock());
    for (;;) {
        WholeTime now = to_whole_time(read_clock());
        if (window_ns(start, now) >= static_cast<double>(warm_up_us) * 1000.0)
            return;
    }
}
