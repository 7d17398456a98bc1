// A series on 4 KiB pages against one said to be the same machine on huge
// pages, region by region: whether they are one machine at all, and where
// the 4 KiB pages are slower beyond the noise. The report and the chart
// both judge a pair by these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_model/level_estimate.h"
#include "run_series.h"

// Below this share of the huge-page latency, a difference is taken as
// noise, whatever the runs' spread.
constexpr double kNoiseShare = 0.1;

// Inside the L1 and L2 both programs walk the same pages (a region below
// one huge page is on 4 KiB pages either way): two runs of one machine
// differ there by their noise only. They are taken as one machine when no
// region there differs by more than this share of the lower latency, or,
// where the runs spread wider, by more than their spread.
constexpr double kPairShare = 0.15;

struct PairRegion {
    int64_t region_kb;
    double small_ns, huge_ns;  // the two medians
    double spread_ns;          // the larger of the two runs' spreads (highest less lowest)
    double noise_ns;           // spread_ns, and at least kNoiseShare of huge_ns
    // The 4 KiB pages are slower there beyond the noise: small_ns - huge_ns > noise_ns.
    bool above_noise;
};

// Each region both have, smallest first; each series one point per region.
std::vector<PairRegion> pair_regions(const std::vector<SeriesPoint>& small_pages,
                                     const std::vector<SeriesPoint>& huge_pages);

// The capacities the check compares up to: the L1's and the L2's (0 when
// there is none).
struct PairCaches {
    int64_t l1_kb = 0, l2_kb = 0;
};

// The first two caches of `levels` (the estimate of the huge-page series),
// at the capacities the estimate used.
PairCaches pair_caches(const LevelReport& levels);

// "" when the two agree, as above, over every region both have up to the
// L2 (the L1 with one cache); else why they are no pair, at the region
// where they differ most: "huge is 21% slower than 4k at 512K (6.97 against
// 5.74 ns), beyond the noise (15%), ...: they are not one machine on two
// page sizes", the noise there as a share of the lower latency. `small_name`
// and `huge_name` name the series in it.
std::string page_pair_refusal(const std::vector<SeriesPoint>& small_pages,
                              const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches,
                              const std::string& small_name, const std::string& huge_name);
