// From timed chains to a clock rate.
#pragma once

#include <cstdint>
#include <span>

// The rate of `adds` one-cycle adds done in `seconds` (> 0), in GHz.
double gigahertz(uint64_t adds, double seconds);

// The shortest of `seconds` (not empty).  Anything else on the machine only
// ever makes a chain longer, so the shortest is the nearest to the core's
// own rate.
double shortest_time(std::span<const double> seconds);

// How far the middle chain (the lower middle, for an even count) stands
// above the shortest, as a fraction of the shortest: 0.02 when the median
// chain took 2% longer.  `seconds` is not empty.
double median_spread(std::span<const double> seconds);
