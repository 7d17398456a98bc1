/*
 * Judges whether two series can be read as one machine on two page sizes, and words the reason
 * when they cannot. pair_caches comes first: its result gives the other judgements their L1 bound
 * and their disturbed regions. pair_regions joins the series by region, and the comparisons run on
 * that join cut down to the L1. page_pair_refusal tests single regions and then, if none is out of
 * line, the medians of pair_clocks, which can show a smaller but steady difference.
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

// "6.97": three significant digits.
std::string three_digits(double ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", ns);
    return text;
}

// The middle value; of an even count, the mean of the middle two.
double median(std::vector<double> values)
{
    // Needs at least one value: for none, n / 2 - 1 would wrap around. pair_clocks returns before
    // it gets here with an empty list.
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Highest less lowest.
double width(const std::vector<double>& values)
{
    auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return *highest - *lowest;
}

// "2K-24K", "2K".
std::string span_label(int64_t first_kb, int64_t last_kb)
{
    return first_kb == last_kb ? size_label(first_kb) : size_label(first_kb) + "-" + size_label(last_kb);
}

// The list must be ascending for the binary search; left_out_of sorts it.
bool listed(const std::vector<int64_t>& kb, int64_t region_kb)
{
    return std::binary_search(kb.begin(), kb.end(), region_kb);
}

// A region some series' levels left out as disturbed.
bool disturbed(const PairCaches& caches, int64_t region_kb)
{
    return listed(caches.small_disturbed_kb, region_kb) || listed(caches.huge_disturbed_kb, region_kb);
}

// The regions both have up to the L1, those left out as disturbed too.
std::vector<PairRegion> l1_regions(const std::vector<SeriesPoint>& small_pages,
                                   const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches)
{
    std::vector<PairRegion> regions = pair_regions(small_pages, huge_pages);
    std::erase_if(regions, [&caches](const PairRegion& r) { return r.region_kb > caches.l1_kb; });
    return regions;
}

// The regions of each level, ascending.
std::vector<int64_t> left_out_of(const LevelReport& levels)
{
    std::vector<int64_t> kb;
    for (const LevelEstimate& level : levels.levels)
        kb.insert(kb.end(), level.left_out_kb.begin(), level.left_out_kb.end());
    std::sort(kb.begin(), kb.end());
    kb.erase(std::unique(kb.begin(), kb.end()), kb.end());
    return kb;
}

// Why two series on two clocks are no pair.
std::string clock_refusal(const PairClocks& clocks, const std::string& small_name,
                          const std::string& huge_name)
{
    // The share is of the higher latency, as it says how much faster the other is: 1.8 against 2
    // ns gives 1 - 0.9, 10%. clocks.apart holds here, so neither latency is 0.
    bool huge_faster = clocks.huge_ns < clocks.small_ns;
    double lower = std::min(clocks.small_ns, clocks.huge_ns),
           higher = std::max(clocks.small_ns, clocks.huge_ns);
    return (huge_faster ? huge_name : small_name) + " is " + percent(1 - lower / higher) + " faster than "
        + (huge_faster ? small_name : huge_name) + " in the L1 (" + three_digits(lower) + " against "
        + three_digits(higher) + " ns at " + span_label(clocks.first_kb, clocks.last_kb)
        + "), beyond the noise (" + percent(clocks.noise_ns / lower)
        + "): an L1 load takes the same cycles on either page size, so they ran at two clock rates (or on "
          "two machines); memory's part of a load does not scale with the clock, so no page-walk cost can be "
          "told from them";
}

}  // namespace

std::vector<PairRegion> pair_regions(const std::vector<SeriesPoint>& small_pages,
                                     const std::vector<SeriesPoint>& huge_pages)
{
    // The pointers lead into huge_pages, which stays unchanged for the whole call.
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
        // With medians of 2.25 and 2 ns and a spread of 0.1, the noise is 10% of 2, 0.2 ns, and
        // the difference of 0.25 is above it. The difference keeps its sign, so a region where
        // huge pages are slower is not above the noise.
        double noise = std::max(runs, kNoiseShare * huge.median_ns);
        double ns = small.median_ns - huge.median_ns;
        regions.push_back({small.region_kb, small.median_ns, huge.median_ns, runs, noise, ns > noise});
    }
    // pair_clocks relies on this order: it takes the front as the smallest region, and front and
    // back as the ends of its span.
    std::sort(regions.begin(), regions.end(),
              [](const PairRegion& a, const PairRegion& b) { return a.region_kb < b.region_kb; });
    return regions;
}

PairCaches pair_caches(const LevelReport& small_levels, const LevelReport& huge_levels)
{
    PairCaches pair;
    for (const LevelEstimate& level : huge_levels.levels) {
        if (level.name == "memory")
            continue;
        // An estimate without a used capacity falls back on the given one. The first cache with
        // either ends the search; if none has, l1_kb stays 0 and page_pair_refusal says that no
        // cache is known.
        int64_t capacity = level.capacity_kb > 0 ? level.capacity_kb : level.given_kb;
        if (capacity > 0) {
            pair.l1_kb = capacity;
            break;
        }
    }
    pair.small_disturbed_kb = left_out_of(small_levels);
    pair.huge_disturbed_kb = left_out_of(huge_levels);
    return pair;
}

PairClocks pair_clocks(const std::vector<SeriesPoint>& small_pages,
                       const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches)
{
    PairClocks clocks;
    std::vector<PairRegion> regions = l1_regions(small_pages, huge_pages, caches);
    // This has to come before inside is filled: erasing moves elements, and the pointers into
    // regions would no longer fit.
    std::erase_if(regions, [&caches](const PairRegion& r) { return disturbed(caches, r.region_kb); });
    std::vector<const PairRegion*> inside;
    for (const PairRegion& r : regions)
        if (2 * r.region_kb <= caches.l1_kb)
            inside.push_back(&r);
    // With a 32K L1 and 24K the smallest region, nothing is up to 16K, so 24K is taken alone.
    if (inside.empty() && !regions.empty())
        inside.push_back(&regions.front());
    // The default result has apart false, which here means nothing was compared, not that the
    // clocks agree.
    if (inside.empty())
        return clocks;
    std::vector<double> small_ns, huge_ns;
    double runs = 0;
    for (const PairRegion* r : inside) {
        small_ns.push_back(r->small_ns);
        huge_ns.push_back(r->huge_ns);
        runs = std::max(runs, r->spread_ns);
    }
    clocks.small_ns = median(small_ns);
    clocks.huge_ns = median(huge_ns);
    clocks.first_kb = inside.front()->region_kb;
    clocks.last_kb = inside.back()->region_kb;
    // Say the regions give 1.98 to 2.02 ns and 1.80 to 1.84, with medians 2.00 and 1.82 and run
    // spreads up to 0.03. The widths are 0.04 and 3% of 1.82 is 0.055, so the noise is 0.055 and a
    // gap of 0.18 puts the clocks apart.
    clocks.noise_ns = std::max(
        {width(small_ns), width(huge_ns), runs, kClockShare * std::min(clocks.small_ns, clocks.huge_ns)});
    // A latency of 0 or less is no clock's.
    clocks.apart = std::min(clocks.small_ns, clocks.huge_ns) > 0
        && std::fabs(clocks.small_ns - clocks.huge_ns) > clocks.noise_ns;
    return clocks;
}

std::string page_pair_refusal(const std::vector<SeriesPoint>& small_pages,
                              const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches,
                              const std::string& small_name, const std::string& huge_name)
{
    if (caches.l1_kb <= 0)
        return "no cache is known for " + huge_name
            + ", so whether the two are one machine on two page sizes cannot be told";
    const double share = kPairShare;
    const PairRegion* worst = nullptr;
    double worst_by = 0;         // how far beyond its tolerance, as a share of it
    double worst_tolerance = 0;  // that tolerance, in ns
    size_t compared = 0, left_out = 0;
    const std::vector<PairRegion> regions = l1_regions(small_pages, huge_pages, caches);
    for (const PairRegion& r : regions) {
        if (disturbed(caches, r.region_kb)) {
            ++left_out;
            continue;
        }
        ++compared;
        double lower = std::min(r.small_ns, r.huge_ns);
        // For 2.4 against 1.98 ns with a spread of 0.1, the tolerance is 15% of 1.98, 0.297 ns;
        // the gap of 0.42 is 1.41 times that.
        double tolerance = std::max(r.spread_ns, share * lower);
        double apart = std::fabs(r.small_ns - r.huge_ns);
        // Ranking by multiples of the tolerance, not by ns, keeps a region with a wide spread from
        // hiding a clearer one. Of equals the smallest region stays.
        if (apart > tolerance && (worst == nullptr || apart / tolerance > worst_by)) {
            worst = &r;
            worst_by = apart / tolerance;
            worst_tolerance = tolerance;
        }
    }
    // This has to come before the test of worst, which is null both when the regions agree and
    // when none was compared.
    if (compared == 0)
        return "the two have no region up to " + size_label(caches.l1_kb) + " in common"
            + (left_out > 0 ? " that neither shows disturbed" : "")
            + ", so whether they are one machine on two page sizes cannot be told";
    if (worst == nullptr) {
        // A steady gap of 10% passes the 15% allowed at a single region, yet is beyond the 3%
        // floor for clocks, so with quiet runs it is caught here.
        PairClocks clocks = pair_clocks(small_pages, huge_pages, caches);
        return clocks.apart ? clock_refusal(clocks, small_name, huge_name) : "";
    }
    bool huge_slower = worst->huge_ns > worst->small_ns;
    double lower = std::min(worst->small_ns, worst->huge_ns),
           higher = std::max(worst->small_ns, worst->huge_ns);
    return (huge_slower ? huge_name : small_name) + " is " + percent(higher / lower - 1) + " slower than "
        + (huge_slower ? small_name : huge_name) + " at " + size_label(worst->region_kb) + " ("
        + three_digits(higher) + " against " + three_digits(lower) + " ns), beyond the noise ("
        + percent(worst_tolerance / lower)
        + "), inside the L1 where the page size makes no difference: they are not one machine on two page "
          "sizes";
}

std::string pair_left_out_note(const std::vector<SeriesPoint>& small_pages,
                               const std::vector<SeriesPoint>& huge_pages, const PairCaches& caches,
                               const std::string& small_name, const std::string& huge_name)
{
    std::string regions;
    // The same join and bound as in page_pair_refusal, so the regions named are the ones it skips;
    // a region that one series lacks is not named.
    for (const PairRegion& r : l1_regions(small_pages, huge_pages, caches)) {
        bool on_small = listed(caches.small_disturbed_kb, r.region_kb),
             on_huge = listed(caches.huge_disturbed_kb, r.region_kb);
        if (!on_small && !on_huge)
            continue;
        std::string on = on_small ? small_name : huge_name;
        if (on_small && on_huge)
            on.append(" and ").append(huge_name);
        regions.append(regions.empty() ? "" : ", ").append(size_label(r.region_kb)).append(" on ").append(on);
        regions.append(" (").append(small_name).append(" ").append(three_digits(r.small_ns)).append(" ns, ");
        regions.append(huge_name).append(" ").append(three_digits(r.huge_ns)).append(" ns)");
    }
    if (regions.empty())
        return "";
    return std::string(
               "left out of whether the two are one machine, as the levels of the series named leave them "
               "out (they may be disturbed): ")
        .append(regions);
}
