// The page pairs of a report: each pair's page walks, judged at the
// capacities its huge-page series has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "huge_pages.h"
#include "report_options.h"
#include "report_table.h"
#include "results/run_series.h"

// Each pair's page walks, judged at the L1 the huge-page series' levels
// have at its own capacities, `capacities_kb[i]` for series i (none: found
// from its curve), with the regions each series' levels, at its own
// capacities, leave out as disturbed.
std::vector<PairReport> pair_reports(const std::vector<RunSeries>& series,
                                     const std::vector<HugePagePair>& pairs,
                                     const std::vector<std::vector<int64_t>>& capacities_kb);

// "SMALL vs HUGE: ..., they are not one machine on two page sizes", for a
// pair refused.
std::string pair_refusal_note(const std::vector<RunSeries>& series, const PairReport& pair);
