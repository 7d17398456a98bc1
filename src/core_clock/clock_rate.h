// From timed chains to a clock rate.
#pragma once

#include <cstdint>
#include <span>

// What a measurement found: the shortest of `chains` chains of the same
// length.
struct ClockMeasurement {
    uint64_t adds_per_chain;
    int chains;
    double best_seconds;
};

// The rate of `adds` one-cycle adds done in `seconds` (> 0), in GHz.
double gigahertz(uint64_t adds, double seconds);

// The shortest of `seconds` (not empty).  Anything else on the machine only
// ever makes a chain longer, so the shortest is the nearest to the core's
// own rate.
double shortest_time(std::span<const double> seconds);
