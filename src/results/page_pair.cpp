/*
 * Matches two series by region size and judges them in two ways: where small pages cost more than
 * noise, and whether the two can come from one machine at all. pair_regions does the matching for
 * both; page_pair_refusal then looks at the matched regions up to the larger capacity in
 * PairCaches, which pair_caches takes from a level estimate. The refusal uses the runs' spread
 * with its own share, not the noise or the flag that pair_regions works out.
 */
#include "page_pair.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "caches/cache_sizes.h"

namespace {

double spread(const SeriesPoint& p)
{
    return p.highest_ns - p.lowest_ns;
}

// "21%".
std::string percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", share * 100);
    return text;
}

// "6.97".
std::string ns_text(double ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", ns);
    return text;
}

}  // namespace

std::vector<PairRegion> pair_regions(const std::vector<SeriesPoint>& small_pages,
                                     const std::vector<SeriesPoint>& huge_pages)
{
    // The map holds pointers into `huge_pages`, which outlives it; should a region occur twice,
    // the first is kept.
    std::unordered_map<int64_t, const SeriesPoint*> huge_at;
    for (const SeriesPoint& p : huge_pages)
        huge_at.emplace(p.region_kb, &p);
    std::vector<PairRegion> regions;
    for (const SeriesPoint& small : small_pages) {
        auto found = huge_at.find(small.region_kb);
        if (found == huge_at.end())
            continue;
        const SeriesPoint& huge = *found->second;
        double runs = std::max(spread(small), spread(huge));
        // For medians of 6.97 and 5.74 ns with spreads of 0.3 and 0.2, the noise is 0.574 (a tenth
        // of 5.74, above 0.3), and the difference of 1.23 exceeds it. The difference is signed, so
        // a region where huge pages are slower is not flagged.
        double noise = std::max(runs, kNoiseShare * huge.median_ns);
        double ns = small.median_ns - huge.median_ns;
        regions.push_back({small.region_kb, small.median_ns, huge.median_ns, runs, noise, ns > noise});
    }
    // page_pair_refusal stops at the first region past its limit, so it depends on this order.
    std::sort(regions.begin(), regions.end(),
              [](const PairRegion& a, const PairRegion& b) { return a.region_kb < b.region_kb; });
    return regions;
}

PairCaches pair_caches(const LevelReport& levels)
{
    std::vector<int64_t> caches;
    for (const LevelEstimate& level : levels.levels) {
        if (level.name == "memory")
            continue;
        // A level without a capacity of its own falls back to the given one; with neither it is
        // skipped, and the next cache moves up a place.
        int64_t capacity = level.capacity_kb > 0 ? level.capacity_kb : level.given_kb;
        if (capacity > 0)
            caches.push_back(capacity);
    }
    PairCaches pair;
    if (!caches.empty())
        pair.l1_kb = caches[0];
    if (caches.size() >= 2)
        pair.l2_kb = caches[1];
    return pair;
}

std::string page_pair_refusal(const std::vector<SeriesPoint>& small_pages,
                              const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches,
                              const std::string& small_name, const std::string& huge_name)
{
    int64_t limit = std::max(caches.l1_kb, caches.l2_kb);
    if (limit <= 0)
        return "no cache is known for " + huge_name
            + ", so whether the two are one machine on two page sizes cannot be told";
    const double share = kPairShare;
    const PairRegion* worst = nullptr;
    double worst_by = 0;         // how far beyond its tolerance, as a share of it
    double worst_tolerance = 0;  // that tolerance, in ns
    size_t compared = 0;
    // Kept in a named vector because `worst` points into it until the message is built.
    const std::vector<PairRegion> regions = pair_regions(small_pages, huge_pages);
    for (const PairRegion& r : regions) {
        if (r.region_kb > limit)
            break;
        ++compared;
        double lower = std::min(r.small_ns, r.huge_ns);
        // Taking the share of the lower latency makes the test the same whichever series is
        // slower. For 6.97 against 5.74 ns and a small spread, the tolerance is 0.861 and the gap
        // of 1.23 is 1.43 times that.
        double tolerance = std::max(r.spread_ns, share * lower);
        double apart = std::fabs(r.small_ns - r.huge_ns);
        // Regions are ranked by how many times their tolerance they differ, so a wide gap between
        // noisy runs does not outrank a smaller one between steady runs.
        if (apart > tolerance && (worst == nullptr || apart / tolerance > worst_by)) {
            worst = &r;
            worst_by = apart / tolerance;
            worst_tolerance = tolerance;
        }
    }
    // Nothing compared is no agreement, so this gives a reason instead of the empty string that
    // would accept the pair.
    if (compared == 0)
        return "the two have no region up to " + size_label(limit)
            + " in common, so whether they are one machine on two page sizes cannot be told";
    if (worst == nullptr)
        return "";
    bool huge_slower = worst->huge_ns > worst->small_ns;
    double lower = std::min(worst->small_ns, worst->huge_ns),
           higher = std::max(worst->small_ns, worst->huge_ns);
    return (huge_slower ? huge_name : small_name) + " is " + percent(higher / lower - 1) + " slower than "
        + (huge_slower ? small_name : huge_name) + " at " + size_label(worst->region_kb) + " ("
        + ns_text(higher) + " against " + ns_text(lower) + " ns), beyond the noise ("
        + percent(worst_tolerance / lower)
        + "), inside the caches where the page size makes no difference: they are not one machine on two "
          "page sizes";
}
