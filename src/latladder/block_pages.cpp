/*
 * Gives a fresh block's pages memory by writing to them, split over threads. The block's size
 * picks the calling thread alone or many threads near the walker. Since the writes store zeros,
 * this must come before the block is filled.
 */
#include "block_pages.h"

#include <algorithm>
#include <cstdint>

#include "chase_list.h"
#include "threads.h"

WholePages whole_pages(void* block, size_t bytes, size_t page)
{
    auto start = reinterpret_cast<uintptr_t>(block);
    // Start rounds up and end rounds down: with 4096-byte pages, 12288 bytes from address 4100
    // hold two whole pages, 8192 to 16384.
    uintptr_t first = (start + page - 1) / page * page;
    uintptr_t last = (start + bytes) / page * page;
    if (last <= first)
        return {static_cast<char*>(block), 0};
    return {static_cast<char*>(block) + (first - start), (last - first) / page};
}

void touch_pages(void* block, size_t bytes, size_t page, unsigned threads,
                 const std::vector<unsigned>& processors)
{
    const WholePages inside = whole_pages(block, bytes, page);
    const size_t pages = inside.count;
    volatile char* whole = inside.first;
    auto task = [&](unsigned t, unsigned T) {
        // Slices meet without gap or overlap: 10 pages on 4 threads split at 2, 5 and 7.
        for (size_t p = pages * t / T; p < pages * (t + 1) / T; ++p)
            whole[p * page] = 0;
    };
    run_on_threads(threads, task, processors);
}

unsigned fault_threads(unsigned usable, size_t node_processors)
{
    size_t threads = node_processors > 0 ? std::min<size_t>(node_processors, usable) : usable;
    return static_cast<unsigned>(std::clamp<size_t>(threads, 1, kMostThreads));
}

void fault_in_block(void* block, size_t bytes)
{
    if (bytes < kFaultSpreadFrom) {
        fault_in_pages(block, bytes, 1);
        return;
    }
    std::vector<unsigned> local = walker_node_processors_here();
    fault_in_pages(block, bytes, fault_threads(usable_processors(), local.size()), local);
}
