// What page-table walks add to a load on 4 KiB pages: a series on 4 KiB
// pages against one of the same machine on huge pages.
#pragma once

#include <cstdint>
#include <vector>

#include "results/level_estimate.h"
#include "results/run_series.h"

// Below this share of the huge-page latency, a difference is taken as
// noise, whatever the runs' spread.
constexpr double kNoiseShare = 0.1;

struct RegionWalk {
    int64_t region_kb;
    double cost_ns;  // the difference of the medians; NaN where it is no page-walk cost
};

struct PageWalks {
    // "page walks": the median of the differences over the regions from
    // which they stay above the noise, up to the largest the two share.
    LevelEstimate past_reach;
    // "page walks at 1G": the difference at 1 GiB.
    LevelEstimate at_1g;
    std::vector<RegionWalk> regions;  // each region both series have, smallest first
    bool noise_assumed = false;       // a series has one run: no spread to take the noise from
};

// At each region both have, the difference of the medians (`small_pages`
// less `huge_pages`) is above the noise when it exceeds both series' spread
// (highest less lowest) and kNoiseShare of the huge-page median. The
// regions from which every difference is above it are past the TLB's
// reach; when that is every region, down to the smallest, the two differ
// in the caches too and the difference is no page-walk cost. Each series
// has one point per region (distinct_regions).
PageWalks page_walks(const RunSeries& small_pages, const RunSeries& huge_pages);
