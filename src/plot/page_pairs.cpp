#include "page_pairs.h"

#include <algorithm>
#include <optional>

#include "level_model/level_estimate.h"
#include "results/page_pair.h"

namespace {

// The nearest series before `at` that is not marked, else the nearest after it.
std::optional<size_t> partner_of(const std::vector<bool>& marked, size_t at)
{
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
            if (series[i].name == name) {
                marked[i] = true;
                found = true;
            }
        }
        if (!found)
            return "option --huge-pages: no series is called " + name;
    }
    std::vector<PagePair> found;
    for (size_t i = 0; i < series.size(); ++i) {
        if (!marked[i])
            continue;
        std::optional<size_t> partner = partner_of(marked, i);
        if (!partner)
            return "option --huge-pages: " + series[i].name
                + " has no series on 4 KiB pages to pair with (every series is marked)";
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

std::string page_pair_refused(const std::vector<SeriesPoint>& small_pages,
                              const std::vector<SeriesPoint>& huge_pages, std::vector<int64_t> capacities_kb,
                              const std::string& small_name, const std::string& huge_name)
{
    std::sort(capacities_kb.begin(), capacities_kb.end());
    capacities_kb.erase(std::unique(capacities_kb.begin(), capacities_kb.end()), capacities_kb.end());
    std::erase_if(capacities_kb, [](int64_t kb) { return kb <= 0; });
    std::vector<LadderPoint> ladder;
    ladder.reserve(huge_pages.size());
    for (const SeriesPoint& p : huge_pages)
        ladder.push_back({p.region_kb, p.median_ns});
    PairCaches caches = pair_caches(estimate_levels(ladder, capacities_kb));
    return page_pair_refusal(small_pages, huge_pages, caches, small_name, huge_name);
}
