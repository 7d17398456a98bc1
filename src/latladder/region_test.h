// The region test: the average time of one dependent load in a region.
#pragma once

#include <cstdint>

#include "chase_list.h"
#include "chase_walk.h"
#include "output.h"
#include "results/result_format.h"
#include "walk_clock.h"

// The number of timed loads for a region: floor(10 * iterations / size_kb^(1/4)).
uint64_t scale_iterations(uint32_t size_kb, uint64_t iterations);

// Nanoseconds per load of a walk of `loads` loads between two readings of
// the walk's clock: the whole microseconds between them, times 1000, over
// the load count (inf or NaN for no loads).
double latency_ns(const WholeTime& start, const WholeTime& end, uint64_t loads);

// The region test over blocks from `Source`, the one thing in which
// latladder and latladder-huge differ.  A source is a type with
//   struct Block { uint32_t* entries; ... };   // what it hands out
//   static Block obtain(uint32_t size_kb);     // size_kb KiB, or ends the run
//   static void vouch(const Block& block);     // after the list is built: ends
//                                              // the run if a walk over this
//                                              // block would not measure what
//                                              // the program says it does
//   static void release(const Block& block);
// Builds a chase list over a fresh block of size_kb KiB, walks it for
// scale_iterations(size_kb, iterations) loads under the monotonic clock and
// returns nanoseconds per load.  Writes "sum == 0 (?)" when the walk summed
// to zero.  1 <= size_kb <= 4194303.
template <class Source>
float run_region_test(uint32_t size_kb, uint64_t iterations)
{
    uint32_t list_size = size_kb * 1024 / 4;
    typename Source::Block block = Source::obtain(size_kb);
    uint32_t* A = block.entries;

    build_chase_list(A, list_size);
    Source::vouch(block);
    uint64_t scaled_iterations = scale_iterations(size_kb, iterations);

    // The walk is timed with the monotonic clock, taken in whole seconds and
    // microseconds: a wall clock stepped during a walk could make its time
    // negative or inflated, the monotonic clock cannot.  The raw readings are
    // converted after the walk, so the timed interval holds only the walk.
    ClockReading start = read_clock();
    ChaseWalk walk = walk_chase_list(A, scaled_iterations);
    ClockReading end = read_clock();

    double latency = latency_ns(to_whole_time(start), to_whole_time(end), scaled_iterations);

    Source::release(block);
    if (walk.sum == 0)
        out_line(kZeroSumNotice.data());
    return static_cast<float>(latency);
}

// latladder's region test: the block comes from the heap, on whatever pages
// the platform gives it.  A block that cannot be obtained ends the run with
// status 2.
float RunTest(uint32_t size_kb, uint64_t iterations);
