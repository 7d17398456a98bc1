/*
 * Reduces chain timings to one time and a rate.
 */
#include "core_clock/clock_rate.h"

#include <algorithm>

double gigahertz(uint64_t adds, double seconds)
{
    // 200000000 adds in 0.05 s give 4.0.
    return static_cast<double>(adds) / seconds / 1e9;
}

double shortest_time(std::span<const double> seconds)
{
    return *std::ranges::min_element(seconds);
}
