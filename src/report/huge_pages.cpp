/*
 * Marks the series that were named, then goes through them in command-line order, giving each
 * marked one its nearest unmarked neighbour. An error leaves both index lists empty, so no
 * half-built pairing reaches the caller.
 */
#include "huge_pages.h"

#include <algorithm>

HugePagePairing pair_huge_pages(const std::vector<std::string>& series_names,
                                const std::vector<std::string>& huge_names)
{
    HugePagePairing pairing;
    std::vector<bool> huge(series_names.size(), false);
    for (const std::string& name : huge_names) {
        auto found = std::find(series_names.begin(), series_names.end(), name);
        if (found == series_names.end()) {
            pairing.error = "option --huge-pages: no series is called " + name;
            return pairing;
        }
        // No stop at the first match: series that share a name are all marked, and a name given
        // twice changes nothing.
        for (size_t i = 0; i < series_names.size(); ++i)
            huge[i] = huge[i] || series_names[i] == name;
    }
    for (size_t h = 0; h < series_names.size(); ++h) {
        if (!huge[h])
            continue;
        pairing.huge_pages.push_back(h);
        // The series count, never a valid index, stands for no partner yet.
        size_t partner = series_names.size();
        // The test comes before the decrement, so the unsigned index still visits 0, and h = 0
        // skips the loop.
        for (size_t i = h; i-- > 0;)
            if (!huge[i]) {
                partner = i;
                break;
            }
        for (size_t i = h + 1; partner == series_names.size() && i < series_names.size(); ++i)
            if (!huge[i])
                partner = i;
        if (partner == series_names.size())
            continue;  // every series is on huge pages: none to pair with
        // With a, b, c and both b and c marked, b takes index 0; c then reaches 0 too and is
        // refused.
        auto taken =
            std::find_if(pairing.pairs.begin(), pairing.pairs.end(),
                         [partner](const HugePagePair& pair) { return pair.small_pages == partner; });
        if (taken != pairing.pairs.end()) {
            pairing.error = "option --huge-pages: " + series_names[taken->huge_pages] + " and "
                + series_names[h] + " would both pair with " + series_names[partner]
                + "; give each huge-page series its own series on 4 KiB pages";
            pairing.pairs.clear();
            pairing.huge_pages.clear();
            return pairing;
        }
        pairing.pairs.push_back({partner, h});
    }
    return pairing;
}
