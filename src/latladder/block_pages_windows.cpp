// Windows: no call faults committed private pages in for a process, so each
// thread writes once to each page of its slice.
#include <windows.h>

#include "block_pages.h"

void fault_in_pages(void* block, size_t bytes, unsigned threads)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize > 0 ? info.dwPageSize : 4096;
    touch_pages(block, bytes, page, threads);
}
