// POSIX: the kernel faults the pages in (MADV_POPULATE_WRITE), each thread a
// slice; a kernel that does not know the call gets one write per page.
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#include "block_pages.h"
#include "threads.h"

void fault_in_pages(void* block, size_t bytes, unsigned threads)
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
    run_on_threads(threads, task);
#else
    touch_pages(block, bytes, page, threads);
#endif
}
