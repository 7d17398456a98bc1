// What a user is told when a region cannot be measured on huge pages: what
// stands in the way and how to remove it.
#pragma once

#include <cstdint>
#include <string>

// What Linux says about its huge pages.
struct LinuxHugePages {
    std::string thp_enabled;   // the chosen word of .../transparent_hugepage/enabled, "" when unreadable
    std::string thp_defrag;    // the chosen word of .../transparent_hugepage/defrag, "" when unreadable
    bool thp_off_for_process;  // prctl(PR_SET_THP_DISABLE) is in force
    uint64_t page_kib;         // the huge page size
    uint64_t reserved_free;    // free pages of that size in the reserved pool
};

// The chosen word of a sysfs setting such as "always [madvise] never": "madvise".
std::string chosen_word(const std::string& setting);

// Whether transparent huge pages can be had by this process at all.
bool transparent_huge_pages_usable(const LinuxHugePages& facts);

// The reserved pool could not give a block of `mapped_kib` KiB (transparent
// huge pages being unusable).
std::string refusal_no_reserved_pages(const LinuxHugePages& facts, uint64_t region_kib, uint64_t mapped_kib);

// Transparent huge pages were asked for, but only `huge_kib` of the block's
// `mapped_kib` KiB lie on them.
std::string refusal_too_few_huge_pages(const LinuxHugePages& facts, uint64_t region_kib, uint64_t huge_kib,
                                       uint64_t mapped_kib);

// Windows: the "Lock pages in memory" right is missing from the account.
std::string refusal_no_lock_pages_right();
