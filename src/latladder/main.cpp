// latladder: the average time of one dependent memory load, for a fixed
// ladder of working-set sizes from 2 KiB to 1 GiB, as CSV.
#include <cstdint>

#include "driver.h"

// Region sizes in KiB, in the order they are measured.  24567 (not 24576)
// and 600 are part of the ladder as it has always been printed.
// clang-format off
static constexpr int32_t default_test_sizes[36] = {
    2,      4,      8,      12,     16,     24,     32,     48,     64,
    96,     128,    192,    256,    512,    600,    768,    1024,   1536,
    2048,   3072,   4096,   5120,   6144,   8192,   10240,  12288,  16384,
    24567,  32768,  65536,  98304,  131072, 262144, 393216, 524288, 1048576,
};
// clang-format on

// Base load count: a region of size_kb KiB gets 10 * default_iterations /
// size_kb^(1/4) timed loads.
static constexpr uint64_t default_iterations = 100000000;

int main(int argc, char* argv[])
{
    return run_ladder(argc, argv, default_test_sizes, default_iterations);
}
