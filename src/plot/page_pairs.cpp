/*
 * Pairs are made in two steps. pair_page_series works from names alone and yields indices;
 * judge_page_pairs later fills in refused and walks_kb from the measurements. The series given to
 * the second must therefore stand in the same order as those given to the first.
 */
#include "page_pairs.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "level_model/level_estimate.h"
#include "report/page_walks_report.h"
#include "report/report_table.h"

namespace {

// The nearest series before `at` that is not marked, else the nearest after it.
std::optional<size_t> partner_of(const std::vector<bool>& marked, size_t at)
{
    // The test compares before it decrements, so i runs from at - 1 down to 0 and the unsigned
    // index never wraps inside the loop. With at 0 the body is not entered.
    for (size_t i = at; i-- > 0;)
        if (!marked[i])
            return i;
    for (size_t i = at + 1; i < marked.size(); ++i)
        if (!marked[i])
            return i;
    return std::nullopt;
}

}  // namespace

std::string pair_page_series(const std::vector<SeriesFiles>& series, const std::vector<std::string>& names,
                             std::vector<PagePair>& pairs)
{
    std::vector<bool> marked(series.size(), false);
    for (const std::string& name : names) {
        bool found = false;
        for (size_t i = 0; i < series.size(); ++i) {
            // The search goes on after a match, so each series of that name is marked. Giving a
            // name twice changes nothing.
            if (series[i].name == name) {
                marked[i] = true;
                found = true;
            }
        }
        if (!found)
            return "option --huge-pages: no series is called " + name;
    }
    // Collected apart from the caller's vector, which is left untouched when a mistake is
    // returned.
    std::vector<PagePair> found;
    for (size_t i = 0; i < series.size(); ++i) {
        if (!marked[i])
            continue;
        std::optional<size_t> partner = partner_of(marked, i);
        if (!partner)
            return "option --huge-pages: " + series[i].name
                + " has no series on 4 KiB pages to pair with (every series is marked)";
        // With series A, B, C and both B and C marked, B takes A; C skips B, arrives at A too, and
        // is refused.
        auto taken = std::find_if(found.begin(), found.end(),
                                  [&](const PagePair& pair) { return pair.small_pages == *partner; });
        if (taken != found.end())
            return "option --huge-pages: " + series[taken->huge_pages].name + " and " + series[i].name
                + " would both pair with " + series[*partner].name
                + "; give each huge-page series its own series on 4 KiB pages";
        found.push_back({*partner, i, ""});
    }
    pairs = std::move(found);
    return "";
}

void judge_page_pairs(const std::vector<RunSeries>& series, std::vector<PagePair>& pairs,
                      const std::vector<int64_t>& capacities_kb)
{
    std::vector<RunSeries> distinct;
    distinct.reserve(series.size());
    for (const RunSeries& s : series)
        distinct.push_back(distinct_regions(s));
    std::vector<HugePagePair> huge;
    huge.reserve(pairs.size());
    for (const PagePair& pair : pairs)
        huge.push_back({pair.small_pages, pair.huge_pages});
    std::vector<int64_t> sizes = capacities_kb;
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // If no size is left, the empty list means the capacities are found from the curve.
    std::erase_if(sizes, [](int64_t kb) { return kb <= 0; });
    // Reports come in the order of huge, which is that of pairs, so index p means the same pair in
    // both.
    const std::vector<PairReport> reports =
        pair_reports(distinct, huge, std::vector<std::vector<int64_t>>(series.size(), sizes));
    for (size_t p = 0; p < pairs.size(); ++p) {
        pairs[p].refused = reports[p].walks.refused;
        // Cleared first, so judging the same pairs again does not add their regions twice.
        pairs[p].walks_kb.clear();
        // A region whose cost is NaN has no page-walk cost and is left out of the shading.
        for (const RegionWalk& region : reports[p].walks.regions)
            if (!std::isnan(region.cost_ns))
                pairs[p].walks_kb.push_back(region.region_kb);
    }
}
