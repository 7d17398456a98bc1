// The region test: the average time of one dependent load in a region.
#pragma once

#include <cstdint>

// The number of timed loads for a region: floor(10 * iterations / size_kb^(1/4)).
uint64_t scale_iterations(uint32_t size_kb, uint64_t iterations);

// Builds a chase list over a fresh block of size_kb KiB, walks it for
// scale_iterations(size_kb, iterations) loads under the monotonic clock and
// returns nanoseconds per load.  Writes "sum == 0 (?)" when the walk summed
// to zero.  A block that cannot be obtained ends the run with status 2.
// 1 <= size_kb <= 4194303.
float RunTest(uint32_t size_kb, uint64_t iterations);
