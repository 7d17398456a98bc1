// Series measured on huge pages, each paired with one on 4 KiB pages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "command_line/series_arguments.h"

// Indices into the series, in command-line order.
struct PagePair {
    size_t small_pages;  // the series on 4 KiB pages
    size_t huge_pages;   // the same ladder on huge pages
};

// --huge-pages NAME, once per NAME: the series called NAME were measured on
// huge pages. Each pairs with the nearest series before it on the command
// line that is not marked, or, when there is none before it, the nearest
// after it. Fills `pairs` (in the order of the huge-page series) and
// returns "", or the mistake: a NAME that names no series, every series
// marked, or two huge-page series that would share one partner.
std::string pair_page_series(const std::vector<SeriesFiles>& series, const std::vector<std::string>& names,
                             std::vector<PagePair>& pairs);
