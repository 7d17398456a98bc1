// What page-table walks add to a load on 4 KiB pages: a series on 4 KiB
// pages against one of the same machine on huge pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_model/level_estimate.h"
#include "results/page_pair.h"
#include "results/run_series.h"

struct RegionWalk {
    int64_t region_kb;
    double cost_ns;  // the difference of the medians; NaN where it is no page-walk cost
};

struct PageWalks {
    // Why the two are no pair (page_pair_refusal); "" when they are one.
    // A pair refused has no rows and no region's cost.
    std::string refused;
    // The regions left out of that judgement as one series' levels show them
    // disturbed (pair_left_out_note), of a pair refused or not; "" for none.
    std::string left_out_note;
    // "page walks": over the regions from which the differences stay above
    // the noise, up to the largest the two share, two of them or more: the
    // median of the differences where they all lie within the noise of it,
    // else no number and their range ("its regions do not agree with one
    // cost: 34.2 ns at 4M to 360 ns at 1G; the walks grow with the region").
    LevelEstimate past_reach{};
    // "page walks at 1G": the difference at the 1G region where it lies in
    // the regions of past_reach, or where it is within the noise (a size
    // the noise bounds, given with at_1g_note).
    LevelEstimate at_1g{};
    // Where at_1g's number is within the noise: "page walks at 1G: 13.6 ns
    // (9%), within the noise (a tenth of the huge-page latency)", or
    // "..., within these runs' spread"; else "".
    std::string at_1g_note;
    std::vector<RegionWalk> regions;  // each region both series have, smallest first
    bool noise_assumed = false;       // a series has one run: no spread to take the noise from
};

// The two series are a pair when page_pair_refusal, at `caches`, says so
// (the regions it leaves out in left_out_note).
// At each region both have, the difference of the medians (`small_pages`
// less `huge_pages`) is above the noise as pair_regions says. The regions
// from which every difference is above it are past the TLB's reach; when
// that is every region, down to the smallest, the two differ in the caches
// too and the difference is no page-walk cost. A difference below the noise
// is given with its size, never taken for no cost. Each series has one
// point per region (distinct_regions).
PageWalks page_walks(const RunSeries& small_pages, const RunSeries& huge_pages, const PairCaches& caches);
