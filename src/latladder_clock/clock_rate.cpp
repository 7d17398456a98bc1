/*
 * Reduces a set of chain times to a rate and a spread.
 */
#include "latladder_clock/clock_rate.h"

#include <algorithm>
#include <vector>

double gigahertz(uint64_t adds, double seconds)
{
    return static_cast<double>(adds) / seconds / 1e9;
}

double shortest_time(std::span<const double> seconds)
{
    return *std::ranges::min_element(seconds);
}

double median_spread(std::span<const double> seconds)
{
    // Copied because nth_element reorders its input.
    std::vector<double> sorted(seconds.begin(), seconds.end());
    // Nine times and ten times both give index 4, the lower middle.
    auto middle = sorted.begin() + static_cast<std::ptrdiff_t>((sorted.size() - 1) / 2);
    std::ranges::nth_element(sorted, middle);
    return *middle / shortest_time(seconds) - 1;
}
