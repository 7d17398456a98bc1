#include "block_pages.h"

#include <algorithm>
#include <cstdint>

#include "chase_list.h"
#include "threads.h"

void touch_pages(void* block, size_t bytes, size_t page, unsigned threads)
{
    auto start = reinterpret_cast<uintptr_t>(block);
    uintptr_t first = (start + page - 1) / page * page;
    uintptr_t last = (start + bytes) / page * page;
    if (last <= first)
        return;
    size_t pages = (last - first) / page;
    volatile char* whole = static_cast<char*>(block) + (first - start);
    auto task = [&](unsigned t, unsigned T) {
        for (size_t p = pages * t / T; p < pages * (t + 1) / T; ++p)
            whole[p * page] = 0;
    };
    run_on_threads(threads, task);
}

void fault_in_block(void* block, size_t bytes)
{
    unsigned threads = bytes >= kFaultSpreadFrom ? std::min(usable_processors(), kMostThreads) : 1;
    fault_in_pages(block, bytes, threads);
}
