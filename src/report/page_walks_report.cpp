/*
 * Runs the page-walk comparison for each pair of a report. Both series of a pair have their levels
 * estimated first, and the caches derived from those estimates are what the comparison is judged
 * at.
 */
#include "page_walks_report.h"

#include "caches/cache_sizes.h"
#include "level_model/level_estimate.h"

std::vector<PairReport> pair_reports(const std::vector<RunSeries>& series,
                                     const std::vector<HugePagePair>& pairs,
                                     const std::vector<std::vector<int64_t>>& capacities_kb)
{
    std::vector<PairReport> reports;
    reports.reserve(pairs.size());
    for (const HugePagePair& pair : pairs) {
        // A pair holds indexes, which must be valid for both `series` and `capacities_kb`: the two
        // run in parallel.
        const RunSeries &small = series[pair.small_pages], &huge = series[pair.huge_pages];
        PairCaches caches = pair_caches(
            estimate_levels(ladder_of(small), capacities_kb[pair.small_pages], LevelOptions{false, false}),
            estimate_levels(ladder_of(huge), capacities_kb[pair.huge_pages], LevelOptions{true, false}));
        reports.push_back({pair.small_pages, pair.huge_pages, page_walks(small, huge, caches)});
    }
    return reports;
}

// Meant for a refused pair; for any other the reason after the colon would be empty.
std::string pair_refusal_note(const std::vector<RunSeries>& series, const PairReport& pair)
{
    return series[pair.small_pages].name + " vs " + series[pair.huge_pages].name + ": " + pair.walks.refused;
}
