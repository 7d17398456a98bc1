// POSIX: the kernel faults the pages in (MADV_POPULATE_WRITE), each thread a
// slice; a kernel that does not know the call gets one write per page. The
// memory nodes from Linux's /sys, the walker's processor and the affinity
// from the scheduler.
#include <cstdint>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include "block_pages.h"
#include "memory_nodes.h"
#include "threads.h"

std::vector<unsigned> walker_node_processors_here()
{
#ifdef __linux__
    int walker = sched_getcpu();
    cpu_set_t set;
    if (walker < 0 || sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    std::vector<unsigned> allowed;
    for (unsigned p = 0; p < CPU_SETSIZE; ++p)
        if (CPU_ISSET(p, &set))
            allowed.push_back(p);
    return walker_node_processors(read_memory_nodes(""), static_cast<unsigned>(walker), allowed);
#else
    return {};
#endif
}

void fault_in_pages(void* block, size_t bytes, unsigned threads, const std::vector<unsigned>& processors)
{
    long size = sysconf(_SC_PAGESIZE);
    size_t page = size > 0 ? static_cast<size_t>(size) : 4096;
#ifdef MADV_POPULATE_WRITE
    const WholePages inside = whole_pages(block, bytes, page);
    const size_t pages = inside.count;
    char* whole = inside.first;
    auto task = [&](unsigned t, unsigned T) {
        size_t from = pages * t / T, to = pages * (t + 1) / T;
        if (to == from)
            return;
        char* slice = whole + from * page;
        size_t length = (to - from) * page;
        if (madvise(slice, length, MADV_POPULATE_WRITE) != 0)
            touch_pages(slice, length, page, 1);
    };
    run_on_threads(threads, task, processors);
#else
    touch_pages(block, bytes, page, threads, processors);
#endif
}
