// Two series given with no --huge-pages where one looks like the other's
// machine on huge pages: the report then suggests marking it, not making
// a run it has already been given.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "level_model/level_estimate.h"
#include "results/run_series.h"

struct HugePageTwin {
    size_t small_pages, huge_pages;  // indices of the two series
};

// With exactly two series, each with its runs in files (no standard
// input, which a command pasted later cannot give again): the one that
// would stand as the other's pair on huge pages (page_walks: its L1 and
// caches as the other's, the clock the same) and is lower beyond the noise
// over two regions or more from the TLB's reach on. `levels` are each
// series' levels, by whose L1 and left-out regions the pair is judged.
std::optional<HugePageTwin> huge_page_twin(const std::vector<RunSeries>& series,
                                           const std::vector<LevelReport>& levels);
