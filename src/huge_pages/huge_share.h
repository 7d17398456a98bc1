// How much of a block is on huge pages, read from Linux's /proc/self/smaps.
#pragma once

#include <cstdint>
#include <string_view>

struct HugeShare {
    bool mapped;        // some mapping overlaps the range
    uint64_t huge_kib;  // of the range, the KiB on huge pages
};

// The KiB on huge pages within [start, end), from the text of an smaps
// file: a mapping's transparent huge pages (AnonHugePages) and its reserved
// huge pages (Private_Hugetlb, Shared_Hugetlb), each mapping counted for no
// more than the part of it inside the range.
HugeShare huge_share_in_smaps(std::string_view smaps, uint64_t start, uint64_t end);

// Whether a walk over `mapped_kib` KiB of which `huge_kib` are on huge pages
// measures huge pages: at least 90% of it.
bool enough_on_huge_pages(uint64_t huge_kib, uint64_t mapped_kib);
