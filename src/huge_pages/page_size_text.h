// The huge page size as Linux gives it in its texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct ChosenPageSize {
    size_t bytes;
    std::string note;  // what was taken instead, and why; empty when hpage_pmd_size gave it
};

// From the text of /sys/kernel/mm/transparent_hugepage/hpage_pmd_size
// ("2097152\n"), or failing that the Hugepagesize line of /proc/meminfo,
// or failing both 2 MiB; each absent when the file cannot be read.  A size
// must be a power of two of at least 64 KiB.
ChosenPageSize choose_huge_page_size(const std::optional<std::string>& pmd_size,
                                     const std::optional<std::string>& meminfo);
