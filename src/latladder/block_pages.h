// A fresh block's pages given memory before the list is written, in bulk.
#pragma once

#include <cstddef>
#include <vector>

// Blocks from this size up have their pages faulted in on every processor
// the process may use; smaller ones on the calling thread.
inline constexpr size_t kFaultSpreadFrom = size_t{16} << 20;

// Has the whole pages inside block[0 .. bytes) given memory now, writable,
// so that the fill that follows takes no page faults: by the kernel in bulk
// where it offers that (Linux 5.14 on: MADV_POPULATE_WRITE), one write per
// page elsewhere, on `threads` threads at once, the helpers kept to
// `processors` where that is not empty.  A page the block shares with other
// data at either end is left alone.  The block's contents may change (the
// writes store zeros); the pages stay the size they would be.
void fault_in_pages(void* block, size_t bytes, unsigned threads,
                    const std::vector<unsigned>& processors = {});

// The whole pages of `page` bytes inside block[0 .. bytes): the first, and
// how many (0 when there is none).
struct WholePages {
    char* first;
    size_t count;
};
WholePages whole_pages(void* block, size_t bytes, size_t page);

// The same with one write per page of `page` bytes, as where the kernel has
// no bulk call.
void touch_pages(void* block, size_t bytes, size_t page, unsigned threads,
                 const std::vector<unsigned>& processors = {});

// The processors to fault a fresh block's pages in on, so that a page lands
// on the memory node of the core that walks it (the calling thread's, now):
// walker_node_processors for this system (memory_nodes.h), empty where any
// processor will do.
std::vector<unsigned> walker_node_processors_here();

// How many threads fault a large block in: as many as the process may use
// (`usable`), no more than the walker's node offers where that is known
// (`node_processors`, 0 for not), and at most kMostThreads.
unsigned fault_threads(unsigned usable, size_t node_processors);

// A fresh block of the benchmark, faulted in on the threads its size is
// worth, on the walker's memory node.
void fault_in_block(void* block, size_t bytes);
