// Each cache level's own load latency, and memory's, estimated from a
// ladder of regions.
//
// In a random single-cycle walk over R bytes, part of the loads still hit
// the smaller levels. With capacities C1 < C2 < ... < Cn (C0 = 0), level i
// serves about (min(R, Ci) - min(R, Ci-1)) / R of the loads and memory the
// rest, and the latency at R is the sum of each level's latency weighted by
// its share. Each level's latency is fitted, smallest first, to the regions
// it ends in (Ci-1 < R <= Ci; memory: R > Cn), the smaller levels' shares
// taken at their own estimates.
//
// A level gets a latency only where the regions inside it show one: two
// regions or more, a fitted latency above 0, and a step above the level
// below it of more than twice the curve's noise. A level no slower than the
// one above it is one level with it: it has no latency, and the level above
// is estimated from the regions of both. Memory shows only where it serves
// most loads (the largest region 4 times the last cache or more) and, with
// capacities found from the curve, only in a ladder that reaches 1G: before
// it, the level past the last step may be a cache the run never left, and
// it is given as one more cache, of a capacity not seen (0). A capacity
// given may be found smaller in the curve (a shared or virtual machine's
// share), never larger.
//
// A level's latency is one its own regions stand behind: each of them lies
// within the noise band of the fitted curve, or the few that do not are
// left out of the fit as disturbed (and named in a note), so that no single
// region, fast or slow, moves the latency by more than the noise.
// Otherwise the level has no latency, and its reason gives the range of
// its regions.
#pragma once

#include <cstdint>
#include <vector>

#include "level_types.h"

// `ladder`: the regions with their latencies, any order, regions distinct.
// `capacities_kb`: the caches' capacities (any order, distinct, > 0); none
// to find them from the curve.
LevelReport estimate_levels(const std::vector<LadderPoint>& ladder, const std::vector<int64_t>& capacities_kb,
                            const LevelOptions& options = {});
