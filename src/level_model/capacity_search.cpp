#include "capacity_search.h"

#include <algorithm>
#include <cmath>

#include "level_constants.h"

namespace {

// The regions tried by the full search: all of them, or kSearchedRegions
// spread evenly over the logarithm of their sizes.
std::vector<double> searched_regions(const std::vector<double>& regions)
{
    if (regions.size() <= kSearchedRegions)
        return regions;
    std::vector<double> searched;
    double low = std::log(regions.front()), high = std::log(regions.back());
    auto at = regions.begin();
    for (size_t j = 0; j < kSearchedRegions; ++j) {
        double target = std::exp(low + (high - low) * static_cast<double>(j) / (kSearchedRegions - 1));
        at = std::lower_bound(at, regions.end(), target * (1 - 1e-12));
        if (at == regions.end())
            at = regions.end() - 1;
        if (searched.empty() || searched.back() != *at)
            searched.push_back(*at);
    }
    if (searched.back() != regions.back())
        searched.push_back(regions.back());
    return searched;
}

// The best capacities for `count` caches among the searched regions: each
// level over kLeastFoundRegions points or more and kLevelStep slower than
// the one below. Depth first, a level's latency fixed once its capacity is.
struct Search {
    const LadderSums& ladder;
    const std::vector<double>& regions;  // the searched ones, ascending
    size_t count;
    // Where the ladder's points past each searched region start (those up to
    // it end), past 0 and past the last (kNoEnd): fit_range's bounds, found once.
    std::vector<size_t> ends;
    size_t start = 0, all = 0;
    std::vector<double> capacities;     // the levels chosen so far
    std::vector<size_t> capacity_ends;  // where the points past each start
    std::vector<double> latencies;      // theirs
    double known = 0, error = 0;
    double best_error = kNoEnd;
    std::vector<double> best_capacities;

    Search(const LadderSums& sums, const std::vector<double>& searched, size_t caches)
        : ladder(sums), regions(searched), count(caches)
    {
        auto past = [&sums](double kb) {
            return static_cast<size_t>(std::upper_bound(sums.regions.begin(), sums.regions.end(), kb)
                                       - sums.regions.begin());
        };
        ends.reserve(regions.size());
        for (double r : regions)
            ends.push_back(past(r));
        start = past(0);
        all = past(kNoEnd);
        tried.assign(count, std::vector<RangeFit>(regions.size()));
    }

    // Room for the fits made at each depth below `count`, one per searched region.
    std::vector<std::vector<RangeFit>> tried;

    // Whether `level`, from the last capacity on, is one.
    bool fits(const RangeFit& level) const
    {
        if (level.count < kLeastFoundRegions)
            return false;
        if (latencies.empty() ? !(level.latency > 0) : !(level.latency >= kLevelStep * latencies.back()))
            return false;
        return error + level.error < best_error;
    }

    // Chooses the next capacity among regions[first..], leaving one above.
    void extend(size_t first)
    {
        const double low = capacities.empty() ? 0 : capacities.back();
        const size_t from = capacity_ends.empty() ? start : capacity_ends.back();
        if (capacities.size() == count) {
            RangeFit level = fit_points(ladder, from, std::max(from, all), low, known);
            if (fits(level)) {
                best_error = error + level.error;
                best_capacities = capacities;
            }
            return;
        }
        // The level from `low` fitted to each region in turn, all before any
        // is followed: none depends on what the deeper levels find.
        std::vector<RangeFit>& level = tried[capacities.size()];
        for (size_t i = first; i + 1 < regions.size(); ++i)
            level[i] = fit_points(ladder, from, std::max(from, ends[i]), low, known);
        for (size_t i = first; i + 1 < regions.size(); ++i) {
            if (!fits(level[i]))
                continue;
            double saved_known = known, saved_error = error;
            known += (regions[i] - low) * level[i].latency;
            error += level[i].error;
            capacities.push_back(regions[i]);
            capacity_ends.push_back(ends[i]);
            latencies.push_back(level[i].latency);
            extend(i + 1);
            capacities.pop_back();
            capacity_ends.pop_back();
            latencies.pop_back();
            known = saved_known;
            error = saved_error;
        }
    }
};

// The sizes a cache may have strictly between `low` and `high`: every
// m x 2^k KiB (m = 8 .. 15), so that a capacity found between two regions
// reads as caches are sized ("36M", "1280K", "960K").
std::vector<double> cache_sizes_between(double low, double high)
{
    std::vector<double> sizes;
    for (double power = 1; power * kLeastSizeMantissa < high; power *= 2)
        for (int m = kLeastSizeMantissa; m <= kMostSizeMantissa; ++m) {
            double c = m * power;
            if (c > low && c < high)
                sizes.push_back(c);
        }
    return sizes;
}

// Capacity i moved to the best of `candidates` that keeps the fit `valid`,
// where that cuts the error by a tenth or more (less is the curve's own
// unevenness, not a capacity elsewhere); below where it is, only where that
// cuts it by a third: a walk over a region of exactly a cache's size
// already misses it now and then (the cache's ways, its pages), so that a
// capacity at a region reads a little low.
template <typename Valid>
void move_capacity(const LadderSums& ladder, std::vector<double>& capacities, size_t i,
                   const std::vector<double>& candidates, Valid valid)
{
    const double start = capacities[i];
    LevelsFit fit;
    fit_levels(ladder, capacities, fit);
    const double start_error = fit.error;
    double best = start, best_error = start_error;
    for (double c : candidates) {
        if (c == start)
            continue;
        capacities[i] = c;
        fit_levels(ladder, capacities, fit);
        double needed = start_error * (c < start ? kBelowRegionFit : kRefinedFit);
        if (fit.error < std::min(best_error, needed) && valid(fit)) {
            best = c;
            best_error = fit.error;
        }
    }
    capacities[i] = best;
}

// The regions of `regions` strictly between `low` and `high`, and the
// sizes caches have between them.
std::vector<double> candidates_between(const std::vector<double>& regions, double low, double high)
{
    std::vector<double> candidates(std::upper_bound(regions.begin(), regions.end(), low),
                                   std::lower_bound(regions.begin(), regions.end(), high));
    std::vector<double> sizes = cache_sizes_between(low, high);
    candidates.insert(candidates.end(), sizes.begin(), sizes.end());
    return candidates;
}

}  // namespace

namespace {

// Each of `chosen` moved over the regions and cache sizes between the
// searched regions around it, on both sides; the fit's error after.
double refine(const LadderSums& ladder, const std::vector<double>& regions,
              const std::vector<double>& searched, std::vector<double>& chosen)
{
    auto valid = [](const LevelsFit& fit) { return fit.steps(kLeastFoundRegions, kLevelStep); };
    for (int round = 0; round < kMoveRounds; ++round)
        for (size_t i = 0; i < chosen.size(); ++i) {
            auto above = std::upper_bound(searched.begin(), searched.end(), chosen[i]);
            auto below = std::lower_bound(searched.begin(), searched.end(), chosen[i]);
            double low = below == searched.begin() ? 0 : *(below - 1);
            double high = kNoEnd;
            if (above != searched.end())
                high = *above;
            low = std::max(low, i == 0 ? 0 : chosen[i - 1]);
            high = std::min(high, i + 1 < chosen.size() ? chosen[i + 1] : regions.back());
            move_capacity(ladder, chosen, i, candidates_between(regions, low, high), valid);
        }
    return fit_levels(ladder, chosen).error;
}

}  // namespace

// Each count of caches is searched and its capacities moved between the
// regions before it is weighed against fewer: a cache that ends between two
// regions fits badly at either, and one more step straddling it would
// otherwise win what moving the one step wins.
std::vector<double> find_capacities(const LadderSums& ladder, const std::vector<double>& regions)
{
    const std::vector<double> searched = searched_regions(regions);
    std::vector<double> chosen;
    double chosen_error = fit_levels(ladder, chosen).error;
    for (size_t count = 1; count <= kMostFoundCaches; ++count) {
        Search search(ladder, searched, count);
        search.extend(0);
        if (search.best_capacities.size() != count)
            break;
        std::vector<double> tried = search.best_capacities;
        const double error = refine(ladder, regions, searched, tried);
        if (chosen_error > kPerfectFit && error * kBetterFit <= chosen_error) {
            chosen = std::move(tried);
            chosen_error = error;
        }
    }
    return chosen;
}

// Each given capacity in turn, smallest first, tried against the ladder's
// regions between the one below it and itself: a smaller one that fits
// kBetterFit times better, with a step at it, is the run's share of the
// cache. A cache is never found larger than given.
std::vector<double> run_capacities(const LadderSums& ladder, const std::vector<double>& regions,
                                   std::vector<double> capacities)
{
    LevelsFit fit;
    for (size_t i = 0; i < capacities.size(); ++i) {
        double low = i == 0 ? 0 : capacities[i - 1];
        double given = capacities[i];
        auto valid = [i](const LevelsFit& fit) {
            return fit.count[i] >= kRegionsEachSide && fit.count[i + 1] >= kRegionsEachSide
                && fit.latency[i] > 0 && fit.latency[i + 1] >= kLevelStep * fit.latency[i];
        };
        fit_levels(ladder, capacities, fit);
        double current = fit.error;
        double best = given;
        double best_error = kNoEnd;
        for (auto at = std::upper_bound(regions.begin(), regions.end(), low);
             at != regions.end() && *at < given; ++at) {
            capacities[i] = *at;
            fit_levels(ladder, capacities, fit);
            if (fit.error < best_error && valid(fit)) {
                best = *at;
                best_error = fit.error;
            }
        }
        capacities[i] = given;
        if (best == given || best_error * kBetterFit > current)
            continue;
        capacities[i] = best;
        auto at = std::lower_bound(regions.begin(), regions.end(), best);
        double below = std::max(low, at == regions.begin() ? 0 : *(at - 1));
        double above = std::min(given, at + 1 == regions.end() ? given : *(at + 1));
        move_capacity(ladder, capacities, i, cache_sizes_between(below, above), valid);
    }
    return capacities;
}
