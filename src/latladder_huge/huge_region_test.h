// latladder's region test with each region's block on huge pages.
#pragma once

#include <cstdint>

#include "huge_pages/huge_block.h"

// The source of latladder-huge's blocks, for the region test: each obtained
// on huge pages and vouched for before its walk, or the run ends with a
// message on standard error saying why and how to fix it, and status 2.
struct HugePageBlocks {
    using Block = HugeBlock;
    static Block obtain(uint32_t size_kb);
    static void vouch(const Block& block);
    static void release(const Block& block);
};

// The region test of latladder, line for line, over a block on huge pages
// (from the heap, as latladder's, when smaller than one huge page).  A block
// that cannot be had on huge pages, or that turns out once its list is built
// to lie less than 90% on them, ends the run with a message on standard
// error saying why and how to fix it, and status 2.
float RunHugeTest(uint32_t size_kb, uint64_t iterations);

// Before the first region: one huge page is taken, written and checked, so
// that a machine that gives none is told so at once, not after the small
// regions.  Ends the run as RunHugeTest does.
void probe_huge_pages();
