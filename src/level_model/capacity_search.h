// Where a ladder's caches end: found from the curve, or a given capacity
// found smaller (the run's share of the cache).
#pragma once

#include <vector>

#include "level_fit.h"

// The capacities the curve shows, smallest first: up to three caches, each
// over two regions or more and slower than the one below, each added only
// where it fits the curve twice as well. `regions`: the ladder's, ascending.
std::vector<double> find_capacities(const LadderSums& ladder, const std::vector<double>& regions);

// Each given capacity (ascending) in turn, smallest first, tried against
// the ladder's regions between the one below it and itself: a smaller one
// that fits twice as well, with a step at it, is the run's share of the
// cache. A cache is never found larger than given.
std::vector<double> run_capacities(const LadderSums& ladder, const std::vector<double>& regions,
                                   std::vector<double> capacities);
