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

// Inside the L1 the page size makes no difference: the L1 is indexed
// within the page, so the frames a run is given cannot change which of its
// sets a line fills, and its few pages fit the first-level TLB on either
// page size. Two runs of one machine differ there by their noise only. They
// are taken as one machine when no region there differs by more than this
// share of the lower latency, or, where the runs spread wider, by more than
// their spread: runs of one shared machine were up to 13% apart there (at
// the top of machine C's L1, 32K; 11% at machine B's 12K).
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

// What a pair is compared over: the L1 alone. Past it the page size may
// move any region of one machine. A physically indexed cache's sets fill
// as evenly as the frames under a region let them (contiguous on a huge
// page, scattered on 4 KiB pages), so the top of an L2 or L3 may read
// 10-20% apart on the two page sizes, either way round; and past the
// first-level TLB's reach each 4 KiB load may pay a second-level TLB hit.
struct PairCaches {
    int64_t l1_kb = 0;  // 0 when there is none
    // The regions the levels of each series left out as disturbed (a run
    // off its neighbours, or merged runs apart there), ascending: one such
    // region is evidence of a disturbance, not of another machine, and is
    // left out of the comparison.
    std::vector<int64_t> small_disturbed_kb{}, huge_disturbed_kb{};
};

// The first cache of `huge_levels` (the estimate of the huge-page series),
// at the capacity the estimate used, and the regions each estimate left
// out.
PairCaches pair_caches(const LevelReport& small_levels, const LevelReport& huge_levels);

// An L1 load takes the same cycles on either page size, so the L1's
// latency in ns is the clock's witness. Below this share of the lower L1
// latency, two series' L1s are taken as one clock, whatever their noise.
constexpr double kClockShare = 0.03;

// The L1 of each series of a pair, over the regions up to half the L1's
// capacity (the smallest region of the L1 when none is so small), where a
// random walk still hits the L1 on nearly every load, but those `caches`
// says are disturbed.
struct PairClocks {
    double small_ns = 0, huge_ns = 0;  // each series' median there
    double noise_ns = 0;  // the widest of: either series' regions there (highest less lowest), the
                          // runs' spread at them, kClockShare of the lower L1
    int64_t first_kb = 0, last_kb = 0;  // the regions; 0 when the two have none up to the L1
    // The two L1s (both above 0) differ by more than the noise: the runs were made at
    // two clock rates (or on two machines).
    bool apart = false;
};
PairClocks pair_clocks(const std::vector<SeriesPoint>& small_pages,
                       const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches);

// "" when the two agree, as above, over every region both have up to the
// L1, and their L1s are one clock (pair_clocks); else why they are no pair:
// at the region where they differ most, "huge is 21% slower than 4k at 32K
// (2.4 against 1.98 ns), beyond the noise (15%), inside the L1 where the
// page size makes no difference: they are not one machine on two page
// sizes", the noise there as a share of the lower latency; or "huge is 10%
// faster than 4k in the L1 (...), beyond the noise (3%): ... two clock
// rates ...". A pair on two clocks is refused, not scaled: the caches' part
// of a load scales with the clock, memory's and the page walks' misses do
// not, so no one ratio makes the two comparable past the caches. The
// regions `caches` says are disturbed are left out. `small_name` and
// `huge_name` name the series in it.
std::string page_pair_refusal(const std::vector<SeriesPoint>& small_pages,
                              const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches,
                              const std::string& small_name, const std::string& huge_name);

// "left out of whether the two are one machine, as the levels of the series
// named leave them out (they may be disturbed): 96K on 4k (4k 3.61 ns, huge 1.2 ns)": the
// regions up to the L1 that page_pair_refusal leaves out, each with the
// series whose levels left it out and the two latencies there; "" when
// there is none.
std::string pair_left_out_note(const std::vector<SeriesPoint>& small_pages,
                               const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches,
                               const std::string& small_name, const std::string& huge_name);
