// Series measured on huge pages, each paired with one on 4 KiB pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "command_line/series_arguments.h"
#include "results/run_series.h"

// Indices into the series, in command-line order.
struct PagePair {
    size_t small_pages;  // the series on 4 KiB pages
    size_t huge_pages;   // the same ladder on huge pages
    // Why the two are no pair (page_pair_refusal); "" when they are one.
    // A pair refused is drawn as a pair, without shading.
    std::string refused;
    // The regions the report's page-walk row spans, smallest first: the
    // shading's. None for a pair refused or one with no page-walk cost.
    std::vector<int64_t> walks_kb{};
};

// --huge-pages NAME, once per NAME: the series called NAME were measured on
// huge pages. Each pairs with the nearest series before it on the command
// line that is not marked, or, when there is none before it, the nearest
// after it. Fills `pairs` (in the order of the huge-page series) and
// returns "", or the mistake: a NAME that names no series, every series
// marked, or two huge-page series that would share one partner.
std::string pair_page_series(const std::vector<SeriesFiles>& series, const std::vector<std::string>& names,
                             std::vector<PagePair>& pairs);

// Each pair judged as latladder-report judges it, by the report's own
// pair_reports, at `capacities_kb` for every series (none: found from the
// curve): why it is refused, or the regions its page-walk row spans.
void judge_page_pairs(const std::vector<RunSeries>& series, std::vector<PagePair>& pairs,
                      const std::vector<int64_t>& capacities_kb);
