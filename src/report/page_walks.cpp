/*
 * Judges how much page walks add by comparing two series region by region, small pages less huge
 * pages. It first asks whether the two are a pair at all, then looks for the unbroken run of
 * regions, ending at the largest, where each difference is above the noise. That run decides the
 * overall row, the row at 1G and the cost given for each region. Wherever a cost cannot be shown,
 * the row carries a reason in place of a number.
 */
#include "page_walks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "caches/cache_sizes.h"

namespace {

constexpr int64_t kOneGiBKb = 1048576;

const char* const kPast = "page walks";
const char* const kAt1g = "page walks at 1G";

// A row without a number: the latency is NaN and `why` says the reason. The region span stays at
// zero unless the caller has regions to name.
LevelEstimate no_cost(const char* name, std::string why, int64_t first_kb = 0, int64_t last_kb = 0,
                      size_t regions = 0)
{
    return {name, 0, 0, NAN, first_kb, last_kb, regions, std::move(why)};
}

// Needs at least one value; the mean of the middle two is taken for an even count, so 30 and 40
// give 35.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "34.2 ns at 4M".
std::string cost_at(const PairRegion& r)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.3g ns at ", r.small_ns - r.huge_ns);
    return text + size_label(r.region_kb);
}

// "13.6 ns (9%)": the difference at `r` and its share of the huge-page
// latency.
std::string difference_text(const PairRegion& r)
{
    double ns = r.small_ns - r.huge_ns;
    char text[64];
    // With 13.6 ns over a huge-page latency of 151 ns this gives "13.6 ns (9%)". A latency of zero
    // gives 0% and avoids the division.
    std::snprintf(text, sizeof text, "%.3g ns (%.0f%%)", ns, r.huge_ns > 0 ? 100 * ns / r.huge_ns : 0.0);
    return text;
}

// What the noise at `r` is: the runs' spread, or a tenth of the
// huge-page latency where that is wider.
std::string noise_text(const PairRegion& r)
{
    return r.spread_ns >= r.noise_ns ? "these runs' spread" : "the noise (a tenth of the huge-page latency)";
}

// "13.6 ns (9%), within the noise (...)": the difference at a region that
// is not above the noise, with its size and how it stands to the noise.
std::string below_noise(const PairRegion& r)
{
    double ns = r.small_ns - r.huge_ns;
    // The size is compared without its sign. Past this test the text takes the difference to be
    // negative, so it suits only regions that are not above the noise.
    if (std::fabs(ns) <= r.noise_ns)
        return difference_text(r) + ", within " + noise_text(r);
    return difference_text(r) + ", the 4 KiB pages faster beyond " + noise_text(r);
}

// The row over the regions [from, end) of `d`, two or more.
LevelEstimate past_reach_row(const std::vector<PairRegion>& d, size_t from)
{
    const PairRegion &first = d[from], &last = d.back();
    size_t count = d.size() - from;
    std::vector<double> costs;
    for (size_t i = from; i < d.size(); ++i)
        costs.push_back(d[i].small_ns - d[i].huge_ns);
    double middle = median(costs);
    bool agree = true;
    // Each region is held to its own noise, not to a common one. Costs of 30, 34 and 40 ns have
    // the median 34; with a noise of 8 ns at each they agree, as the largest distance is 6. With a
    // noise of 5 ns at the last they do not.
    for (size_t i = from; i < d.size(); ++i)
        agree = agree && std::fabs(costs[i - from] - middle) <= d[i].noise_ns;
    if (agree)
        return {kPast, 0, 0, middle, first.region_kb, last.region_kb, count, ""};
    // Compares the two ends only; a dip in between does not change the wording.
    bool growing = costs.back() > costs.front();
    return no_cost(kPast,
                   "its regions do not agree with one cost: " + cost_at(first) + " to " + cost_at(last)
                       + (growing ? "; the walks grow with the region" : ""),
                   first.region_kb, last.region_kb, count);
}

}  // namespace

PageWalks page_walks(const RunSeries& small_pages, const RunSeries& huge_pages, const PairCaches& caches)
{
    PageWalks walks;
    walks.noise_assumed = small_pages.run_count < 2 || huge_pages.run_count < 2;
    walks.refused =
        page_pair_refusal(small_pages.points, huge_pages.points, caches, small_pages.name, huge_pages.name);
    // Filled in before the refusal returns, so that a refused pair still tells which regions were
    // left out.
    walks.left_out_note =
        pair_left_out_note(small_pages.points, huge_pages.points, caches, small_pages.name, huge_pages.name);
    if (!walks.refused.empty())
        return walks;
    const std::vector<PairRegion> d = pair_regions(small_pages.points, huge_pages.points);

    // The first of the regions from which every difference is above the noise.
    size_t from = d.size();
    // Walks back from the largest region and stops at the first one not above the noise. For
    // below, above, below, above, above, `from` ends at 3 and `run` is 2; the lone region at index
    // 1 does not count, since a larger one falls back into the noise.
    while (from > 0 && d[from - 1].above_noise)
        --from;
    size_t run = d.size() - from;

    auto at_1g =
        std::find_if(d.begin(), d.end(), [](const PairRegion& r) { return r.region_kb == kOneGiBKb; });
    // The empty case has to come first: with no regions `from` is 0 as well, and the next branch
    // would blame a difference that was never seen.
    if (d.empty()) {
        walks.past_reach = no_cost(kPast, "the two series have no region in common");
        walks.at_1g = no_cost(kAt1g, "the two series have no region in common");
    } else if (from == 0) {
        const char* why = "the two series differ from the smallest region on, in the caches too: not page "
                          "walks (are they one machine?)";
        walks.past_reach = no_cost(kPast, why);
        walks.at_1g = no_cost(kAt1g, why);
    } else {
        const PairRegion& largest = d.back();
        // The length of the run picks the outcome: none or one region gives a reason, two or more
        // go on to the test of one common cost.
        if (run == 0)
            walks.past_reach =
                no_cost(kPast,
                        "the difference does not stay above the noise up to " + size_label(largest.region_kb)
                            + ", the largest region of both: there it is " + below_noise(largest));
        else if (run == 1)
            walks.past_reach = no_cost(kPast,
                                       "one region only, " + size_label(largest.region_kb)
                                           + ": too few to show a page-walk cost",
                                       largest.region_kb, largest.region_kb, 1);
        else
            walks.past_reach = past_reach_row(d, from);

        if (at_1g == d.end()) {
            walks.at_1g = no_cost(kAt1g, "not seen in this pair: no 1G region in both series");
        } else if (!at_1g->above_noise) {
            // Within the noise: its size, a number no larger than the noise.
            double cost = at_1g->small_ns - at_1g->huge_ns;
            // Huge pages slower by more than the noise is no cost of walks, so no number is given;
            // a small negative difference within the noise still is.
            if (cost < -at_1g->noise_ns) {
                walks.at_1g = no_cost(kAt1g, "at 1G the difference is " + below_noise(*at_1g));
            } else {
                walks.at_1g = {kAt1g, 0, 0, cost, kOneGiBKb, kOneGiBKb, 1, ""};
                walks.at_1g_note = std::string(kAt1g) + ": " + below_noise(*at_1g);
            }
        } else if (static_cast<size_t>(at_1g - d.begin()) < from) {
            // 1G lies before the run although it is above the noise, so some larger region is not.
            walks.at_1g = no_cost(kAt1g,
                                  "at 1G the difference is " + difference_text(*at_1g)
                                      + ", beyond the noise, but a larger region both have is not: too few "
                                        "regions to show a page-walk cost");
        } else if (run < 2) {
            // 1G is in the run and the run has a single region, so 1G is the largest one and
            // nothing beside it backs the cost.
            walks.at_1g = no_cost(kAt1g,
                                  "at 1G the difference is " + difference_text(*at_1g)
                                      + ", beyond the noise at 1G alone: too few regions to show a page-walk "
                                        "cost");
        } else {
            walks.at_1g = {kAt1g, 0, 0, at_1g->small_ns - at_1g->huge_ns, kOneGiBKb, kOneGiBKb, 1, ""};
        }
    }
    // Every shared region gets an entry, but a cost only inside a run of two or more that does not
    // start at the smallest region; the others hold NaN.
    for (size_t i = 0; i < d.size(); ++i)
        walks.regions.push_back(
            {d[i].region_kb,
             i >= from && from > 0 && run >= 2 ? d[i].small_ns - d[i].huge_ns : static_cast<double>(NAN)});
    return walks;
}
