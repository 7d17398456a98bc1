// Series measured on huge pages, each paired with a series of the same
// machine on 4 KiB pages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct HugePagePair {
    size_t small_pages;  // the index of the series on 4 KiB pages
    size_t huge_pages;   // the index of the series on huge pages
};

struct HugePagePairing {
    std::vector<HugePagePair> pairs;  // in the order of the huge-page series
    std::vector<size_t> huge_pages;   // every series on huge pages, paired or not, in order
    std::string error;                // "" or why the names were refused
};

// `huge_names`: the names --huge-pages gave. Each series of such a name is
// on huge pages, and pairs with the nearest series before it on the command
// line that is not, or, when there is none before it, the nearest after it;
// where every series is on huge pages, none pairs. Refused: a name that no
// series has, and two huge-page series that would pair with the same one
// (which of them is that machine's cannot be told).
HugePagePairing pair_huge_pages(const std::vector<std::string>& series_names,
                                const std::vector<std::string>& huge_names);
