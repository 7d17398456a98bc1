/*
 * Tries both ways of pairing two series through page_walks and gives back the first that holds, or
 * nothing.
 */
#include "huge_page_twin.h"

#include "page_walks.h"

std::optional<HugePageTwin> huge_page_twin(const std::vector<RunSeries>& series,
                                           const std::vector<LevelReport>& levels)
{
    if (series.size() != 2 || levels.size() != 2)
        return std::nullopt;
    for (const RunSeries& s : series)
        for (const SeriesRun& run : s.runs)
            if (run.file == "-")
                return std::nullopt;
    // Series 1 is tried as the huge-page run first; series 0 gets its turn only if that does not
    // hold.
    for (const HugePageTwin twin : {HugePageTwin{0, 1}, HugePageTwin{1, 0}}) {
        PageWalks walks = page_walks(series[twin.small_pages], series[twin.huge_pages],
                                     pair_caches(levels[twin.small_pages], levels[twin.huge_pages]));
        if (walks.refused.empty() && walks.past_reach.regions >= 2)
            return twin;
    }
    return std::nullopt;
}
