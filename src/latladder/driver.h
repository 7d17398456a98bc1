// The run: option scan, the result table, the closing prompt.
#pragma once

#include <cstdint>
#include <span>

// One region's measurement: nanoseconds per load for a region of size_kb
// KiB, from a base load count (RunTest, or the same test on other blocks).
using RegionTest = float (*)(uint32_t size_kb, uint64_t iterations);

// Refuses every option (message on standard output, status 1); otherwise
// writes the header and one "size,latency" line per region in order, each
// measured by `region_test`, then the prompt, waits for one character or end
// of input and returns 0.
int run_ladder(int argc, char* argv[], std::span<const int32_t> sizes_kb, uint64_t iterations,
               RegionTest region_test);

// The same with latladder's own region test, RunTest.
int run_ladder(int argc, char* argv[], std::span<const int32_t> sizes_kb, uint64_t iterations);
