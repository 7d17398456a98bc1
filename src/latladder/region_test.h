// The region test: the average time of one dependent load in a region.
#pragma once

#include <cstdint>

#include "walk_clock.h"

// The number of timed loads for a region: floor(10 * iterations / size_kb^(1/4)).
uint64_t scale_iterations(uint32_t size_kb, uint64_t iterations);

// Nanoseconds per load of a walk of `loads` loads between two readings of
// the walk's clock: the whole microseconds between them, times 1000, over
// the load count (inf or NaN for no loads).
double latency_ns(const WholeTime& start, const WholeTime& end, uint64_t loads);

// Builds a chase list over a fresh block of size_kb KiB, walks it for
// scale_iterations(size_kb, iterations) loads under the monotonic clock and
// returns nanoseconds per load.  Writes "sum == 0 (?)" when the walk summed
// to zero.  A block that cannot be obtained ends the run with status 2.
// 1 <= size_kb <= 4194303.
float RunTest(uint32_t size_kb, uint64_t iterations);
