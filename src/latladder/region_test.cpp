#include "region_test.h"

#include <cmath>
#include <cstdlib>

#include "chase_list.h"
#include "chase_walk.h"
#include "output.h"
#include "results/result_format.h"
#include "walk_clock.h"

uint64_t scale_iterations(uint32_t size_kb, uint64_t iterations)
{
    double loads = static_cast<double>(iterations * 10) / std::pow(size_kb, 0.25);
    return static_cast<uint64_t>(loads);
}

double latency_ns(const WholeTime& start, const WholeTime& end, uint64_t loads)
{
    double elapsed_us = static_cast<double>(end.tv_sec - start.tv_sec) * 1000000.0
        + static_cast<double>(end.tv_usec - start.tv_usec);
    uint64_t time_diff_us = static_cast<uint64_t>(elapsed_us);
    return static_cast<double>(time_diff_us) * 1000.0 / static_cast<double>(loads);
}

float RunTest(uint32_t size_kb, uint64_t iterations)
{
    uint32_t list_size = size_kb * 1024 / 4;
    auto* A = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * list_size));
    if (A == nullptr)
        fatal("cannot allocate %u KiB for the region test", size_kb);

    build_chase_list(A, list_size);
    uint64_t scaled_iterations = scale_iterations(size_kb, iterations);

    // The walk is timed with the monotonic clock, taken in whole seconds and
    // microseconds: a wall clock stepped during a walk could make its time
    // negative or inflated, the monotonic clock cannot.  The raw readings are
    // converted after the walk, so the timed interval holds only the walk.
    ClockReading start = read_clock();
    ChaseWalk walk = walk_chase_list(A, scaled_iterations);
    ClockReading end = read_clock();

    double latency = latency_ns(to_whole_time(start), to_whole_time(end), scaled_iterations);

    std::free(A);
    if (walk.sum == 0)
        out_line(kZeroSumNotice.data());
    return static_cast<float>(latency);
}
