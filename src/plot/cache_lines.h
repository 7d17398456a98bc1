// The chart's dashed cache lines, labelled alike whichever option made them.
#pragma once

#include <cstdint>
#include <vector>

#include "caches/cache_sizes.h"

// This machine's caches (read_cache_levels, labelled "L1d 32K", "L2 512K")
// as one line per level, "L1 32K", "L2 512K": a level's data and unified
// caches are one line, at the larger size. In order of size.
std::vector<CacheLevel> machine_cache_lines(const std::vector<CacheLevel>& levels);

// --cache-sizes, smallest first, as "L1 32K", "L2 512K", ... in that order.
std::vector<CacheLevel> given_cache_lines(const std::vector<int64_t>& sizes_kb);
