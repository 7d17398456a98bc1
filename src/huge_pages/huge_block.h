// Blocks on huge pages, for the region tests of latladder-huge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct HugeBlock {
    uint32_t* entries;    // the region's entries, at the start of the block
    size_t bytes;         // the region's size
    size_t mapped_bytes;  // the whole huge pages that hold it; 0 for a block
                          // smaller than one huge page, taken from the heap
    bool reserved;        // Linux: from the reserved pool (MAP_HUGETLB)
                          // rather than transparent huge pages
};

// The size of one huge page: on Linux the transparent huge page size of the
// kernel (2 MiB with 4 KiB base pages, more with 16 or 64 KiB ones), on
// Windows the large page minimum.  Read once; when it cannot be read, a
// message on standard error says what is taken instead.
size_t huge_page_size();

// A block of `bytes` bytes.  Smaller than one huge page, it comes from the
// heap, on whatever pages it gets.  Otherwise it is rounded up to whole huge
// pages and aligned to them, and asked to be on huge pages.  When it cannot
// be had, entries is null and `why` tells the user why and how to fix it.
HugeBlock obtain_huge_block(size_t bytes, std::string& why);

// Whether the block, once written, is on huge pages (at least 90% of it; a
// heap block always passes).  When it is not, `why` tells the user why and
// how to fix it.
bool huge_block_vouched(const HugeBlock& block, std::string& why);

void release_huge_block(const HugeBlock& block);
