// The ladder: the regions every run measures, in order, and the base load
// count.  Shared by latladder and latladder-huge, which measure the same
// ladder on different pages.
#pragma once

#include <cstdint>

// Region sizes in KiB, in the order they are measured.  24567 (not 24576)
// and 600 are part of the ladder as it has always been printed.
// clang-format off
inline constexpr int32_t default_test_sizes[36] = {
    2,      4,      8,      12,     16,     24,     32,     48,     64,
    96,     128,    192,    256,    512,    600,    768,    1024,   1536,
    2048,   3072,   4096,   5120,   6144,   8192,   10240,  12288,  16384,
    24567,  32768,  65536,  98304,  131072, 262144, 393216, 524288, 1048576,
};
// clang-format on

// Base load count: a region of size_kb KiB gets 10 * default_iterations /
// size_kb^(1/4) timed loads.
inline constexpr uint64_t default_iterations = 100000000;
