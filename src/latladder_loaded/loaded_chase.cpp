/*
 * Builds the memory the chase walks and times the walk over it. The draw source is first moved to
 * where the ladder would have it for the region's size, and the list is then drawn from it into a
 * block from malloc or from HugePageBlocks. The region's huge flag records which of the two it was
 * and decides how the block is released.
 */
#include "loaded_chase.h"

#include <cstdlib>

#include "latladder/block_pages.h"
#include "latladder/chase_list.h"
#include "latladder/ladder.h"
#include "latladder/output.h"
#include "latladder_huge/huge_region_test.h"

TimedWalk timed_walk(const uint32_t* A, uint64_t loads)
{
    // The raw readings are converted after the walk, as the region test
    // converts them, so that the timed interval holds only the walk.
    ClockReading start = read_clock();
    ChaseWalk walk = walk_chase_list(A, loads);
    ClockReading end = read_clock();
    return {walk, to_whole_time(start), to_whole_time(end), loads};
}

DrawSource ladder_draws_before(uint32_t size_kb)
{
    uint64_t draws = 0;
    for (int32_t size : default_test_sizes) {
        if (static_cast<uint32_t>(size) == size_kb)
            break;
        // A region of 2 KiB has 2 * 256 = 512 four-byte entries and so takes 510 draws. A size_kb
        // outside the ladder would never match, and the draws of all its sizes would be counted.
        draws += uint64_t{static_cast<uint32_t>(size)} * 256 - 2;
    }
    DrawSource source;
    init_draw_source(source);
    jump_draws(source, make_draw_jump(draws));
    return source;
}

ChaseRegion build_chase_region(uint32_t size_kb, bool huge)
{
    // The product is 32 bits wide: 1048576 KiB gives 2^30 bytes, but 4194304 KiB would wrap to 0.
    uint32_t list_size = size_kb * 1024 / 4;
    ChaseRegion region{nullptr, size_kb, huge, {}};
    if (huge) {
        region.huge_block = HugePageBlocks::obtain(size_kb);
        region.entries = region.huge_block.entries;
    } else {
        size_t bytes = size_t{size_kb} * 1024;
        region.entries = static_cast<uint32_t*>(std::malloc(bytes));
        if (region.entries == nullptr)
            fatal("cannot allocate %u KiB for the chase", size_kb);
        fault_in_block(region.entries, bytes);
    }
    DrawSource source = ladder_draws_before(size_kb);
    build_chase_list(region.entries, list_size, source);
    if (huge)
        HugePageBlocks::vouch(region.huge_block);
    return region;
}

void release_chase_region(const ChaseRegion& region)
{
    if (region.huge)
        HugePageBlocks::release(region.huge_block);
    else
        std::free(region.entries);
}
