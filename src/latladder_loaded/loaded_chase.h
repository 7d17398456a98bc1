// The chase of a loaded run: the ladder's list over one region, built once,
// and its timed walk, the ladder's own.
#pragma once

#include <cstdint>

#include "latladder/chase_walk.h"
#include "latladder/draws.h"
#include "huge_pages/huge_block.h"
#include "latladder/walk_clock.h"

struct TimedWalk {
    ChaseWalk walk;
    WholeTime start;  // the clock just before the walk
    WholeTime end;    // and just after it
    uint64_t loads;
};

// The walk of `loads` loads along A, timed as the ladder times a region's:
// nothing between the clock's two readings but the walk.
TimedWalk timed_walk(const uint32_t* A, uint64_t loads);

// The generator as a ladder's run leaves it just before it builds the list
// of its region of size_kb KiB (one of the ladder's): every list before it
// drawn, each list_size - 2 draws, jumped over at once.
DrawSource ladder_draws_before(uint32_t size_kb);

// A region's block with the very chase list the ladder builds for it
// (ladder_draws_before), on the heap's pages or on huge
// pages (then vouched for as latladder-huge does: a block not on them ends
// the run with a message and status 2).
struct ChaseRegion {
    uint32_t* entries;
    uint32_t size_kb;
    bool huge;
    HugeBlock huge_block;  // with huge: the block, for its release
};
ChaseRegion build_chase_region(uint32_t size_kb, bool huge);
void release_chase_region(const ChaseRegion& region);
