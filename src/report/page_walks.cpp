#include "page_walks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "caches/cache_sizes.h"

namespace {

constexpr int64_t kOneGiBKb = 1048576;

struct Difference {
    int64_t region_kb;
    double ns;
    bool above_noise;
};

LevelEstimate no_cost(const char* name, std::string why)
{
    return {name, 0, 0, NAN, 0, 0, 0, std::move(why)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Why the difference at one region is no page-walk cost; "" when it is one.
std::string why_not_a_cost(const Difference& d)
{
    if (d.ns <= 0)
        return "the 4 KiB pages are not slower there";
    if (!d.above_noise)
        return "the difference is within the noise there";
    return "";
}

}  // namespace

PageWalks page_walks(const RunSeries& small_pages, const RunSeries& huge_pages)
{
    PageWalks walks;
    walks.noise_assumed = small_pages.run_count < 2 || huge_pages.run_count < 2;
    std::unordered_map<int64_t, const SeriesPoint*> huge_at;
    for (const SeriesPoint& p : huge_pages.points)
        huge_at.emplace(p.region_kb, &p);
    std::vector<Difference> differences;
    for (const SeriesPoint& small : small_pages.points) {
        auto found = huge_at.find(small.region_kb);
        if (found == huge_at.end())
            continue;
        const SeriesPoint& huge = *found->second;
        double ns = small.median_ns - huge.median_ns;
        double noise = std::max({small.highest_ns - small.lowest_ns, huge.highest_ns - huge.lowest_ns,
                                 kNoiseShare * huge.median_ns});
        differences.push_back({small.region_kb, ns, ns > noise});
    }
    std::sort(differences.begin(), differences.end(),
              [](const Difference& a, const Difference& b) { return a.region_kb < b.region_kb; });

    // The first of the regions from which every difference is above the noise.
    size_t from = differences.size();
    while (from > 0 && differences[from - 1].above_noise)
        --from;

    const char* const kPast = "page walks";
    const char* const kAt1g = "page walks at 1G";
    if (differences.empty()) {
        walks.past_reach = no_cost(kPast, "the two series have no region in common");
        walks.at_1g = no_cost(kAt1g, "the two series have no region in common");
    } else if (from == 0) {
        const char* why = "the two series differ from the smallest region on, in the caches too: not page "
                          "walks (are they one machine?)";
        walks.past_reach = no_cost(kPast, why);
        walks.at_1g = no_cost(kAt1g, why);
    } else {
        const Difference& largest = differences.back();
        if (from == differences.size()) {
            walks.past_reach = no_cost(kPast,
                                       "no page-walk cost: at " + size_label(largest.region_kb)
                                           + ", the largest region of both, " + why_not_a_cost(largest));
        } else {
            std::vector<double> costs;
            for (size_t i = from; i < differences.size(); ++i)
                costs.push_back(differences[i].ns);
            walks.past_reach = {
                kPast, 0, 0, median(costs), differences[from].region_kb, largest.region_kb, costs.size(), ""};
        }
        if (largest.region_kb != kOneGiBKb)
            walks.at_1g = no_cost(kAt1g, "not seen in this pair: no 1G region in both series");
        else if (std::string why = why_not_a_cost(largest); !why.empty())
            walks.at_1g = no_cost(kAt1g, "no page-walk cost at 1G: " + why);
        else
            walks.at_1g = {kAt1g, 0, 0, largest.ns, kOneGiBKb, kOneGiBKb, 1, ""};
    }
    for (size_t i = 0; i < differences.size(); ++i)
        walks.regions.push_back(
            {differences[i].region_kb, i >= from && from > 0 ? differences[i].ns : static_cast<double>(NAN)});
    return walks;
}
