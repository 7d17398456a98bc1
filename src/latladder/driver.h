// The run: option scan, the result table, the closing prompt.
#pragma once

#include <cstdint>
#include <span>

// Refuses every option (message on standard output, status 1); otherwise
// writes the header and one "size,latency" line per region in order, then
// the prompt, waits for one character or end of input and returns 0.
int run_ladder(int argc, char* argv[], std::span<const int32_t> sizes_kb, uint64_t iterations);
