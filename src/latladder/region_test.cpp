/*
 * Turns a region size into a load count and two clock readings into nanoseconds per load, and runs
 * the shared region test over malloc'd blocks, which HeapBlocks hands out and frees.
 */
#include "region_test.h"

#include <cmath>
#include <cstdlib>

#include "block_pages.h"

uint64_t scale_iterations(uint32_t size_kb, uint64_t iterations)
{
    // 16 KiB and 1000 iterations give 10000 / 2 = 5000 loads; the return drops any fraction.
    double loads = static_cast<double>(iterations * 10) / std::pow(size_kb, 0.25);
    return static_cast<uint64_t>(loads);
}

double latency_ns(const WholeTime& start, const WholeTime& end, uint64_t loads)
{
    // The microsecond part may be negative: from 1 s 900000 us to 2 s 100000 us is 1000000 -
    // 800000 = 200000 us.
    double elapsed_us = static_cast<double>(end.tv_sec - start.tv_sec) * 1000000.0
        + static_cast<double>(end.tv_usec - start.tv_usec);
    uint64_t time_diff_us = static_cast<uint64_t>(elapsed_us);
    return static_cast<double>(time_diff_us) * 1000.0 / static_cast<double>(loads);
}

namespace {

// Blocks from the heap, on the pages the heap gives them, faulted in in bulk
// before the list is written.
struct HeapBlocks {
    struct Block {
        uint32_t* entries;
    };
    static Block obtain(uint32_t size_kb)
    {
        size_t bytes = size_t{size_kb} * 1024;
        auto* A = static_cast<uint32_t*>(std::malloc(bytes));
        if (A == nullptr)
            fatal("cannot allocate %u KiB for the region test", size_kb);
        fault_in_block(A, bytes);
        return {A};
    }
    static void vouch(const Block&) {}
    static void release(const Block& block) { std::free(block.entries); }
};

}  // namespace

float RunTest(uint32_t size_kb, uint64_t iterations)
{
    return run_region_test<HeapBlocks>(size_kb, iterations);
}
