#include "level_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "caches/cache_sizes.h"

namespace {

// A level must beat the one below it by this much to count as a level of
// its own when capacities are found; and a capacity other than the one given
// must fit the curve this many times better before the run is said to
// have had it.
constexpr double kLevelStep = 1.15;
constexpr double kBetterFit = 2.0;
// Found from the curve: up to this many caches, each over at least this
// many regions, and each added cache must cut the error by kBetterFit.
constexpr size_t kMostFoundCaches = 3;
constexpr size_t kLeastFoundRegions = 2;
constexpr double kRefinedFit = 0.9;
constexpr double kBelowRegionFit = 2.0 / 3;
// A fit this close is the model's own ladder: no further level can be told.
constexpr double kPerfectFit = 1e-12;
// The full search for capacities tries at most this many regions, spread
// evenly over the sizes; the capacities it finds are then moved over every
// region and size between, so the work grows with the regions, not with
// their cube.
constexpr size_t kSearchedRegions = 64;

// A level shows its own latency over at least this many regions, and a
// step above the level below of more than kNoiseSteps times the curve's
// noise: how far the regions lie from the fitted curve (robustly, the
// median relative distance scaled to a standard deviation), at least
// kLeastNoise.
constexpr size_t kLeastRegions = 2;
constexpr double kNoiseSteps = 2.0;
constexpr double kLeastNoise = 0.01;
constexpr double kMedianToDeviation = 1.4826;
// Memory shows its latency only in regions it serves most loads of: the
// largest region at least this many times the last cache.
constexpr double kMemoryReach = 4.0;
// latladder's largest region. With capacities found from the curve, the
// level past the last step is memory only in a ladder that reaches it:
// before it, the curve cannot tell memory from a cache the run never left.
constexpr double kLadderTopKb = 1048576;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kNoEnd = std::numeric_limits<double>::infinity();

// The ladder as the fits need it: its regions in order, and sums from
// each point to the last of 1, 1/y, 1/(Ry), 1/y^2, 1/(Ry^2) and 1/(R^2 y^2)
// (R the region, y its latency), so that any run of regions is summed in
// O(1). Summed from the large regions down: their terms are the smallest,
// and a run's sum is the difference of two sums that differ by its own
// terms, not by the far larger ones of the small regions.
//
// Inside the level from `low` to `high`, every smaller level is full: at
// region R they serve K/R of the latency, K the sum of their capacities
// times their latencies, and the level itself serves (1 - low/R) of the
// loads. The model at R is then L(1 - low/R) + K/R, and its relative error
// 1 - v - L u with u = (1 - low/R)/y and v = K/(Ry): least squares gives
// L = sum u(1 - v) / sum u^2, and every sum is one of the above.
struct LadderSums {
    std::vector<double> regions;           // of the points, ascending
    std::vector<double> n, a, b, c, d, e;  // from each point on; one more than the points, the last 0

    explicit LadderSums(const std::vector<LadderPoint>& sorted)
    {
        for (const LadderPoint& p : sorted)
            regions.push_back(static_cast<double>(p.region_kb));
        for (std::vector<double>* sum : {&n, &a, &b, &c, &d, &e})
            sum->assign(sorted.size() + 1, 0.0);
        for (size_t i = sorted.size(); i-- > 0;) {
            double r = regions[i], y = sorted[i].latency_ns;
            n[i] = n[i + 1] + 1;
            a[i] = a[i + 1] + 1 / y;
            b[i] = b[i + 1] + 1 / (r * y);
            c[i] = c[i + 1] + 1 / (y * y);
            d[i] = d[i + 1] + 1 / (r * y * y);
            e[i] = e[i + 1] + 1 / (r * r * y * y);
        }
    }
};

// One level fitted to the points in (low, high], the smaller levels
// adding `known` (K above).
struct RangeFit {
    double latency = kNone;
    size_t count = 0;  // the points inside
    double error = 0;  // their sum of squared relative errors
};

RangeFit fit_range(const LadderSums& ladder, double low, double high, double known)
{
    auto first = std::upper_bound(ladder.regions.begin(), ladder.regions.end(), low);
    auto last = std::upper_bound(first, ladder.regions.end(), high);
    size_t i = static_cast<size_t>(first - ladder.regions.begin());
    size_t k = static_cast<size_t>(last - ladder.regions.begin());
    RangeFit fit;
    fit.count = k - i;
    if (k == i)
        return fit;
    auto sum = [i, k](const std::vector<double>& s) { return s[i] - s[k]; };
    double sum_u = sum(ladder.a) - low * sum(ladder.b);
    double sum_v = known * sum(ladder.b);
    double sum_uv = known * (sum(ladder.d) - low * sum(ladder.e));
    double sum_uu = sum(ladder.c) - 2 * low * sum(ladder.d) + low * low * sum(ladder.e);
    double sum_vv = known * known * sum(ladder.e);
    if (!(sum_uu > 0)) {  // u is above 0 at every point inside; only rounding gets here
        fit.count = 0;
        return fit;
    }
    fit.latency = (sum_u - sum_uv) / sum_uu;
    double error = sum(ladder.n) - 2 * sum_v - 2 * fit.latency * sum_u + sum_vv + 2 * fit.latency * sum_uv
        + fit.latency * fit.latency * sum_uu;
    fit.error = std::max(error, 0.0);
    return fit;
}

// Every level fitted, smallest first: one per capacity, then the level past
// the last. A level no point falls in is left out (the next level serves its
// share) and has no latency.
struct LevelsFit {
    std::vector<double> latency;  // NaN where no point falls in the level
    std::vector<size_t> count;
    std::vector<double> low;  // where each level's points start (the last level before it with points)
    std::vector<double> known;
    double error = 0;

    // Every level has `least` points or more, and each is `step` times as
    // slow as the one below.
    bool steps(size_t least, double step) const
    {
        for (size_t i = 0; i < latency.size(); ++i)
            if (count[i] < least || (i > 0 && !(latency[i] >= step * latency[i - 1])))
                return false;
        return !latency.empty() && latency[0] > 0;
    }
};

LevelsFit fit_levels(const LadderSums& ladder, const std::vector<double>& capacities)
{
    LevelsFit fit;
    double low = 0, known = 0;
    for (size_t i = 0; i <= capacities.size(); ++i) {
        double high = kNoEnd;  // the last level has no end
        if (i < capacities.size())
            high = capacities[i];
        RangeFit level = fit_range(ladder, low, high, known);
        fit.latency.push_back(level.latency);
        fit.count.push_back(level.count);
        fit.low.push_back(low);
        fit.known.push_back(known);
        if (level.count == 0)
            continue;
        fit.error += level.error;
        if (i < capacities.size())
            known += (high - low) * level.latency;
        low = high;
    }
    return fit;
}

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
    std::vector<double> capacities;  // the levels chosen so far
    std::vector<double> latencies;   // theirs
    double known = 0, error = 0;
    double best_error = kNoEnd;
    std::vector<double> best_capacities;

    // The fit of the level from the last capacity to `high`, if it is one.
    bool fits(double high, RangeFit& level) const
    {
        double low = capacities.empty() ? 0 : capacities.back();
        level = fit_range(ladder, low, high, known);
        if (level.count < kLeastFoundRegions)
            return false;
        if (latencies.empty() ? !(level.latency > 0) : !(level.latency >= kLevelStep * latencies.back()))
            return false;
        return error + level.error < best_error;
    }

    // Chooses the next capacity among regions[first..], leaving one above.
    void extend(size_t first)
    {
        RangeFit level;
        if (capacities.size() == count) {
            if (fits(kNoEnd, level)) {
                best_error = error + level.error;
                best_capacities = capacities;
            }
            return;
        }
        for (size_t i = first; i + 1 < regions.size(); ++i) {
            if (!fits(regions[i], level))
                continue;
            double low = capacities.empty() ? 0 : capacities.back();
            double saved_known = known, saved_error = error;
            known += (regions[i] - low) * level.latency;
            error += level.error;
            capacities.push_back(regions[i]);
            latencies.push_back(level.latency);
            extend(i + 1);
            capacities.pop_back();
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
    for (double power = 1; power * 8 < high; power *= 2)
        for (int m = 8; m < 16; ++m) {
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
    const double start_error = fit_levels(ladder, capacities).error;
    double best = start, best_error = start_error;
    for (double c : candidates) {
        if (c == start)
            continue;
        capacities[i] = c;
        LevelsFit fit = fit_levels(ladder, capacities);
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

std::vector<double> find_capacities(const LadderSums& ladder, const std::vector<double>& regions)
{
    const std::vector<double> searched = searched_regions(regions);
    std::vector<double> chosen;
    double chosen_error = fit_levels(ladder, chosen).error;
    for (size_t count = 1; count <= kMostFoundCaches; ++count) {
        Search search{ladder, searched, count, {}, {}, 0, 0, kNoEnd, {}};
        search.extend(0);
        if (search.best_capacities.size() != count)
            break;
        if (chosen_error > kPerfectFit && search.best_error * kBetterFit <= chosen_error) {
            chosen = search.best_capacities;
            chosen_error = search.best_error;
        }
    }
    // Each capacity moved over the regions and cache sizes between the
    // searched regions around it, on both sides.
    auto valid = [](const LevelsFit& fit) { return fit.steps(kLeastFoundRegions, kLevelStep); };
    for (int round = 0; round < 2; ++round)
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
    return chosen;
}

// "L1", "L2", ... (built in two steps: GCC 12 warns wrongly of an overlap
// in "L" + std::to_string(n)).
std::string level_name(size_t index)
{
    std::string name = "L";
    name += std::to_string(index + 1);
    return name;
}

std::string size_text(double kb)
{
    return size_label(static_cast<int64_t>(kb));
}

// A latency in a sentence: "100", "3.0", "0.85".
std::string ns_text(double ns)
{
    char text[48];
    std::snprintf(text, sizeof text,
                  std::fabs(ns) >= 99.95       ? "%.0f"
                      : std::fabs(ns) >= 0.995 ? "%.1f"
                                               : "%.2f",
                  ns);
    return text;
}

// Each given capacity in turn, smallest first, tried against the ladder's
// regions between the one below it and itself: a smaller one that fits
// kBetterFit times better, with a step at it, is the run's share of the
// cache. A cache is never found larger than given.
std::vector<double> run_capacities(const LadderSums& ladder, const std::vector<double>& regions,
                                   std::vector<double> capacities, std::vector<std::string>& notes)
{
    for (size_t i = 0; i < capacities.size(); ++i) {
        double low = i == 0 ? 0 : capacities[i - 1];
        double given = capacities[i];
        auto valid = [i](const LevelsFit& fit) {
            return fit.count[i] >= kLeastRegions && fit.count[i + 1] >= kLeastRegions && fit.latency[i] > 0
                && fit.latency[i + 1] >= kLevelStep * fit.latency[i];
        };
        double current = fit_levels(ladder, capacities).error;
        double best = given;
        double best_error = kNoEnd;
        for (auto at = std::upper_bound(regions.begin(), regions.end(), low);
             at != regions.end() && *at < given; ++at) {
            capacities[i] = *at;
            LevelsFit fit = fit_levels(ladder, capacities);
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
        notes.push_back(level_name(i) + ": the curve shows about " + size_text(capacities[i])
                        + " of it, not the " + size_text(given) + " given; that is what this run had");
    }
    return capacities;
}

// The curve's noise about a fit: the median relative distance of the
// points from it, scaled to a standard deviation; at least kLeastNoise.
double curve_noise(const std::vector<LadderPoint>& points, const LevelsFit& fit,
                   const std::vector<double>& capacities)
{
    std::vector<double> distances;
    size_t level = 0;
    for (const LadderPoint& p : points) {
        double r = static_cast<double>(p.region_kb);
        while (level < capacities.size() && r > capacities[level])
            ++level;
        if (fit.count[level] == 0)
            continue;
        double model = fit.known[level] / r + fit.latency[level] * (1 - fit.low[level] / r);
        distances.push_back(std::fabs(1 - model / p.latency_ns));
    }
    if (distances.empty())
        return kLeastNoise;
    auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
    std::nth_element(distances.begin(), middle, distances.end());
    return std::max(kLeastNoise, kMedianToDeviation * *middle);
}

// Where the curve falls by more than `band` from a region of one level to
// a later region of a higher level: the largest such fall, as a note. With
// no such fall (as when the whole curve is one level), a ladder whose
// largest region is faster than its smallest by more than `band`: no
// region can be faster than the smallest, which lives in the L1.
std::string fall_note(const std::vector<LadderPoint>& points, const std::vector<double>& capacities,
                      double band)
{
    const LadderPoint* highest_below = nullptr;  // the slowest point of the levels below
    const LadderPoint* highest_here = nullptr;   // of this level so far
    const LadderPoint* from = nullptr;
    const LadderPoint* to = nullptr;
    size_t level = 0;
    for (const LadderPoint& p : points) {
        double r = static_cast<double>(p.region_kb);
        if (level < capacities.size() && r > capacities[level]) {
            while (level < capacities.size() && r > capacities[level])
                ++level;
            if (highest_here && (!highest_below || highest_here->latency_ns >= highest_below->latency_ns))
                highest_below = highest_here;
            highest_here = nullptr;
        }
        if (highest_below && p.latency_ns * band < highest_below->latency_ns
            && (!from || highest_below->latency_ns / p.latency_ns > from->latency_ns / to->latency_ns)) {
            from = highest_below;
            to = &p;
        }
        if (!highest_here || p.latency_ns >= highest_here->latency_ns)
            highest_here = &p;
    }
    if (!from && !points.empty() && points.back().latency_ns * band < points.front().latency_ns) {
        from = &points.front();
        to = &points.back();
    }
    if (!from)
        return "";
    return "the curve falls from " + ns_text(from->latency_ns) + " ns at " + size_label(from->region_kb)
        + " to " + ns_text(to->latency_ns) + " ns at " + size_label(to->region_kb)
        + ": the run was disturbed there; repeat it and merge the runs with --series";
}

// Which levels show a latency, and why the others do not. `capacities`:
// one per cache; the level past the last is memory when `top_is_memory`,
// else a cache whose end the run did not reach.
struct Verdict {
    LevelsFit fit;                     // of the capacities kept
    std::vector<double> kept;          // the capacities kept in the fit
    std::vector<size_t> fitted_as;     // each level's index in the fit; kept.size() + 1 when merged
    std::vector<std::string> missing;  // each level's reason; "" where it shows a latency
    double band = 1;                   // 1 + kNoiseSteps x the curve's noise
};

// Whether the levels from `below` to `above` are next to each other in the
// fit: none between them kept with points of its own.
bool adjacent(const Verdict& verdict, size_t below, size_t above)
{
    for (size_t i = below + 1; i < above; ++i) {
        size_t f = verdict.fitted_as[i];
        if (f <= verdict.kept.size() && verdict.fit.count[f] > 0)
            return false;
    }
    return true;
}

Verdict judge_levels(const LadderSums& sums, const std::vector<LadderPoint>& points,
                     const std::vector<double>& capacities, bool top_is_memory)
{
    const size_t levels = capacities.size() + 1;
    const double largest = sums.regions.empty() ? 0 : sums.regions.back();
    std::vector<bool> merged(levels, false);
    Verdict verdict;
    for (;;) {
        verdict.kept.clear();
        verdict.fitted_as.assign(levels, 0);
        for (size_t i = 0; i < capacities.size(); ++i) {
            verdict.fitted_as[i] = merged[i] ? levels + 1 : verdict.kept.size();
            if (!merged[i])
                verdict.kept.push_back(capacities[i]);
        }
        verdict.fitted_as[levels - 1] = verdict.kept.size();
        verdict.fit = fit_levels(sums, verdict.kept);
        verdict.band = 1 + kNoiseSteps * curve_noise(points, verdict.fit, verdict.kept);
        verdict.missing.assign(levels, "");

        bool again = false;
        size_t shown = levels;  // the last level below that shows a latency
        for (size_t i = 0; i < levels && !again; ++i) {
            std::string& missing = verdict.missing[i];
            if (merged[i]) {
                missing = "no step at " + size_text(capacities[i]) + ": it is as slow as the level above";
                continue;
            }
            size_t f = verdict.fitted_as[i];
            double low = i == 0 ? 0 : capacities[i - 1];
            double latency = verdict.fit.latency[f];
            size_t count = verdict.fit.count[f];
            bool memory = i + 1 == levels && top_is_memory;
            if (count == 0 && largest == 0) {
                missing = "not seen in this run: no region";
            } else if (count == 0) {
                missing = largest <= low || i + 1 == levels
                    ? "not seen in this run: no region past " + size_text(largest)
                    : "no region between " + size_text(low) + " and " + size_text(capacities[i]);
            } else if (count < kLeastRegions) {
                missing = "one region only, "
                    + size_text(
                              *std::upper_bound(sums.regions.begin(), sums.regions.end(), verdict.fit.low[f]))
                    + ": too few to show a latency";
            } else if (memory && largest < kMemoryReach * verdict.fit.low[f]) {
                size_t last = i;  // the cache memory starts at
                while (last > 0 && capacities[last - 1] > verdict.fit.low[f])
                    --last;
                missing = "not seen in this run: no region past " + size_text(largest)
                    + "; memory shows only from " + size_text(kMemoryReach * verdict.fit.low[f])
                    + ", 4 times the " + level_name(last - 1) + "'s " + size_text(verdict.fit.low[f]);
            } else if (!(latency > 0)) {
                missing = "its fitted latency, " + ns_text(latency) + " ns, is not above 0";
            } else if (shown < levels
                       && latency * verdict.band <= verdict.fit.latency[verdict.fitted_as[shown]]) {
                missing = "the curve falls here: its fitted latency, " + ns_text(latency)
                    + " ns, is below the " + level_name(shown) + "'s "
                    + ns_text(verdict.fit.latency[verdict.fitted_as[shown]]) + " ns";
            } else if (shown < levels
                       && latency < verdict.band * verdict.fit.latency[verdict.fitted_as[shown]]) {
                if (adjacent(verdict, shown, i)) {
                    // The level below cannot be told from this one: one level.
                    merged[shown] = true;
                    again = true;
                } else {
                    missing = "no step above the " + level_name(shown) + "'s "
                        + ns_text(verdict.fit.latency[verdict.fitted_as[shown]]) + " ns";
                }
            } else {
                shown = i;
            }
        }
        if (!again)
            return verdict;
    }
}

}  // namespace

LevelReport estimate_levels(const std::vector<LadderPoint>& ladder, const std::vector<int64_t>& capacities_kb)
{
    LevelReport report;
    report.found_from_curve = capacities_kb.empty();

    // Only measurements: a latency of 0 or less says nothing of a level.
    std::vector<LadderPoint> points;
    for (const LadderPoint& p : ladder)
        if (p.latency_ns > 0 && std::isfinite(p.latency_ns) && p.region_kb > 0)
            points.push_back(p);
    std::sort(points.begin(), points.end(),
              [](const LadderPoint& a, const LadderPoint& b) { return a.region_kb < b.region_kb; });
    std::vector<double> regions;
    for (const LadderPoint& p : points)
        if (regions.empty() || regions.back() != static_cast<double>(p.region_kb))
            regions.push_back(static_cast<double>(p.region_kb));
    const LadderSums sums(points);

    std::vector<double> given;
    for (int64_t kb : capacities_kb)
        if (kb > 0)
            given.push_back(static_cast<double>(kb));
    std::sort(given.begin(), given.end());
    given.erase(std::unique(given.begin(), given.end()), given.end());

    std::vector<double> capacities;
    if (!regions.empty())
        capacities = report.found_from_curve ? find_capacities(sums, regions)
                                             : run_capacities(sums, regions, given, report.notes);
    else
        capacities = given;

    if (report.found_from_curve && capacities.empty() && !points.empty())
        report.notes.push_back(
            "the curve shows no step from one level to the next: one latency for all its regions");

    // Found from the curve, the level past the last step is memory only in a
    // ladder that reaches latladder's largest region; before it, it is a
    // cache whose end the run did not reach, and memory is not seen.
    bool open_top = report.found_from_curve && !regions.empty() && regions.back() < kLadderTopKb;
    Verdict verdict = judge_levels(sums, points, capacities, !open_top);

    const size_t levels = capacities.size() + 1;
    for (size_t i = 0; i < levels; ++i) {
        bool top = i + 1 == levels;
        bool memory = top && !open_top;
        size_t f = verdict.fitted_as[i];
        bool fitted = f <= verdict.kept.size();
        // The points it was estimated from: those of its level in the fit,
        // or its own when it was merged into the level above.
        double low = fitted ? verdict.fit.low[f] : (i == 0 ? 0 : capacities[i - 1]);
        double high = kNoEnd;
        if (!top)
            high = capacities[i];
        LevelEstimate level{memory ? "memory" : level_name(i),
                            top ? 0 : static_cast<int64_t>(capacities[i]),
                            top || report.found_from_curve ? 0 : static_cast<int64_t>(given[i]),
                            kNone,
                            0,
                            0,
                            0,
                            verdict.missing[i]};
        for (const LadderPoint& p : points) {
            double r = static_cast<double>(p.region_kb);
            if (r <= low || r > high)
                continue;
            if (level.regions++ == 0)
                level.first_kb = p.region_kb;
            level.last_kb = p.region_kb;
        }
        if (level.missing.empty() && fitted)
            level.latency_ns = verdict.fit.latency[f];
        report.levels.push_back(level);
    }
    if (open_top) {
        LevelEstimate memory{"memory", 0, 0, kNone, 0, 0, 0, ""};
        memory.missing = "not seen in this run: no region past " + size_text(regions.back())
            + "; with capacities found from the curve, memory shows only in a ladder that reaches "
            + size_text(kLadderTopKb);
        report.levels.push_back(memory);
    }
    std::string fall = fall_note(points, verdict.kept, verdict.band);
    if (!fall.empty())
        report.notes.push_back(fall);
    return report;
}
