// The level estimate as it was before its capacity search was bounded (a
// depth-first search over every region, about cubic in them), kept only to
// measure the bounded one against: report_bench runs both on one ladder.
#include <algorithm>
#include <cmath>
#include <limits>

#include "caches/cache_sizes.h"
#include "level_model/level_estimate.h"

namespace before {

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
// A fit this close is the model's own ladder: no further level can be told.
constexpr double kPerfectFit = 1e-12;

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Fit {
    std::vector<double> latencies;  // one per capacity, then memory
    double error = 0;               // the sum of squared relative errors
    bool complete = false;          // every level had a region
};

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

// The latency of the level between capacities[level - 1] (or 0) and
// capacities[level] (or no end), by least squares on the relative error
// over the regions inside it, the smaller levels at their fitted latencies.
// Adds its squared errors to fit.error; false when no region lies inside.
bool fit_level(const LadderSums& ladder, const std::vector<double>& capacities, size_t level, Fit& fit)
{
    double low = level == 0 ? 0 : capacities[level - 1];
    auto first = std::upper_bound(ladder.regions.begin(), ladder.regions.end(), low);
    auto last = level < capacities.size() ? std::upper_bound(first, ladder.regions.end(), capacities[level])
                                          : ladder.regions.end();
    size_t i = static_cast<size_t>(first - ladder.regions.begin());
    size_t k = static_cast<size_t>(last - ladder.regions.begin());
    if (k == i)
        return false;
    auto sum = [i, k](const std::vector<double>& s) { return s[i] - s[k]; };
    double known = 0;  // K: the smaller levels' capacities times their latencies
    for (size_t j = 0; j < level; ++j)
        known += (capacities[j] - (j == 0 ? 0 : capacities[j - 1])) * fit.latencies[j];
    double sum_u = sum(ladder.a) - low * sum(ladder.b);
    double sum_v = known * sum(ladder.b);
    double sum_uv = known * (sum(ladder.d) - low * sum(ladder.e));
    double sum_uu = sum(ladder.c) - 2 * low * sum(ladder.d) + low * low * sum(ladder.e);
    double sum_vv = known * known * sum(ladder.e);
    if (!(sum_uu > 0))
        return false;
    double latency = (sum_u - sum_uv) / sum_uu;
    fit.latencies.push_back(latency);
    double error = sum(ladder.n) - 2 * sum_v - 2 * latency * sum_u + sum_vv + 2 * latency * sum_uv
        + latency * latency * sum_uu;
    fit.error += std::max(error, 0.0);
    return true;
}

Fit fit_all(const LadderSums& ladder, const std::vector<double>& capacities)
{
    Fit fit;
    for (size_t level = 0; level <= capacities.size(); ++level)
        if (!fit_level(ladder, capacities, level, fit))
            return fit;
    fit.complete = true;
    return fit;
}

size_t regions_between(const std::vector<double>& regions, double low, double high)
{
    size_t n = 0;
    for (double r : regions)
        n += r > low && r <= high ? 1 : 0;
    return n;
}

// The best capacities for `count` caches among the ladder's regions: each
// level over kLeastFoundRegions regions or more and kLevelStep slower than
// the one below. Depth first, a level's latency fixed once its capacity is.
struct Search {
    const LadderSums& ladder;
    const std::vector<double>& regions;  // distinct, ascending
    size_t count;
    std::vector<double> capacities;  // the levels chosen so far
    Fit fit;                         // their fit
    Fit best;
    std::vector<double> best_capacities;

    // Adds the fit of the level just chosen, if it is one; undone by drop().
    bool add_level(size_t level)
    {
        double error = fit.error;
        if (!fit_level(ladder, capacities, level, fit))
            return false;
        if ((level > 0 && fit.latencies[level] < kLevelStep * fit.latencies[level - 1])
            || (best.complete && fit.error >= best.error)) {
            drop(error);
            return false;
        }
        return true;
    }
    void drop(double error)
    {
        fit.latencies.pop_back();
        fit.error = error;
    }

    // Chooses the next capacity among regions[first..]: regions in
    // (last capacity, regions[i]] number i - first + 1.
    void extend(size_t first)
    {
        size_t level = capacities.size();
        double error = fit.error;
        if (level == count) {
            if (add_level(level)) {
                best = fit;
                best.complete = true;
                best_capacities = capacities;
                drop(error);
            }
            return;
        }
        // Leave at least one region above the last capacity, for memory.
        for (size_t i = first + kLeastFoundRegions - 1; i + 1 < regions.size(); ++i) {
            capacities.push_back(regions[i]);
            if (add_level(level)) {
                extend(i + 1);
                drop(error);
            }
            capacities.pop_back();
        }
    }
};

// The capacities between region `low` and the next region above it that a
// cache may have: `low` itself and every m x 2^k KiB (m = 8 .. 15) up to the
// next region, so that a capacity found between two regions reads as
// caches are sized ("36M", "1280K").
std::vector<double> capacities_from(double low, double high)
{
    std::vector<double> candidates{low};
    for (double power = 1; power * 8 < high; power *= 2)
        for (int m = 8; m < 16; ++m) {
            double c = m * power;
            if (c > low && c < high)
                candidates.push_back(c);
        }
    return candidates;
}

// A capacity found at a region moved to the best fitting size between it
// and the next region, where that cuts the error by a tenth or more (less
// is the curve's own unevenness, not a capacity between two regions).
void refine_capacity(const LadderSums& ladder, const std::vector<double>& regions,
                     std::vector<double>& capacities, size_t i)
{
    auto at = std::upper_bound(regions.begin(), regions.end(), capacities[i]);
    if (at == regions.begin() || at == regions.end())
        return;
    double best = capacities[i];
    double best_error = fit_all(ladder, capacities).error * kRefinedFit;
    for (double c : capacities_from(*(at - 1), *at)) {
        capacities[i] = c;
        Fit fit = fit_all(ladder, capacities);
        if (fit.complete && fit.error < best_error) {
            best = c;
            best_error = fit.error;
        }
    }
    capacities[i] = best;
}

std::vector<double> find_capacities(const LadderSums& ladder, const std::vector<double>& regions)
{
    std::vector<double> chosen;
    Fit chosen_fit = fit_all(ladder, chosen);
    for (size_t count = 1; count <= kMostFoundCaches; ++count) {
        Search search{ladder, regions, count, {}, {}, {}, {}};
        search.extend(0);
        if (!search.best.complete)
            break;
        if (chosen_fit.error > kPerfectFit && search.best.error * kBetterFit <= chosen_fit.error) {
            chosen = search.best_capacities;
            chosen_fit = search.best;
        }
    }
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < chosen.size(); ++i)
            refine_capacity(ladder, regions, chosen, i);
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

// Each given capacity in turn, tried against the ladder's regions between
// its neighbours: one that fits kBetterFit times better is the run's.
std::vector<double> run_capacities(const LadderSums& ladder, const std::vector<double>& regions,
                                   std::vector<double> capacities, std::vector<std::string>& notes)
{
    for (size_t i = 0; i < capacities.size(); ++i) {
        Fit current = fit_all(ladder, capacities);
        if (!current.complete)
            continue;
        double low = i == 0 ? 0 : capacities[i - 1];
        double high = i + 1 < capacities.size() ? capacities[i + 1] : std::numeric_limits<double>::infinity();
        double given = capacities[i];
        double best = given;
        Fit best_fit = current;
        for (size_t k = 0; k + 1 < regions.size(); ++k) {
            if (regions[k] <= low || regions[k] >= high || regions[k] == given)
                continue;
            capacities[i] = regions[k];
            Fit fit = fit_all(ladder, capacities);
            if (fit.complete && fit.error < best_fit.error) {
                best = regions[k];
                best_fit = fit;
            }
        }
        capacities[i] = given;
        if (best != given && best_fit.error * kBetterFit <= current.error) {
            capacities[i] = best;
            refine_capacity(ladder, regions, capacities, i);
            best = capacities[i];
            notes.push_back(level_name(i) + ": the curve shows about " + size_text(best) + " of it, not the "
                            + size_text(given) + " given; that is what this run had");
        }
    }
    return capacities;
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

    std::vector<double> capacities = report.found_from_curve
        ? find_capacities(sums, regions)
        : run_capacities(sums, regions, given, report.notes);

    if (report.found_from_curve && capacities.empty() && !points.empty())
        report.notes.push_back(
            "the curve shows no step from one level to the next: one latency for all its regions");

    // A level no region falls in cannot be told apart from the next: it is
    // left out of the fit (the next level serves its share) and has no latency.
    std::vector<double> fitted;
    for (size_t i = 0; i < capacities.size(); ++i)
        if (regions_between(regions, i == 0 ? 0 : capacities[i - 1], capacities[i]) > 0)
            fitted.push_back(capacities[i]);
    Fit fit;
    for (size_t level = 0; level <= fitted.size(); ++level)
        if (!fit_level(sums, fitted, level, fit))
            fit.latencies.push_back(kNone);

    size_t next_fitted = 0;
    for (size_t i = 0; i <= capacities.size(); ++i) {
        bool memory = i == capacities.size();
        double low = i == 0 ? 0 : capacities[i - 1];
        double high = memory ? std::numeric_limits<double>::infinity() : capacities[i];
        LevelEstimate level{memory ? "memory" : level_name(i),
                            memory ? 0 : static_cast<int64_t>(capacities[i]),
                            memory || report.found_from_curve ? 0 : static_cast<int64_t>(given[i]),
                            kNone,
                            0,
                            0,
                            0,
                            ""};
        for (const LadderPoint& p : points) {
            double r = static_cast<double>(p.region_kb);
            if (r <= low || r > high)
                continue;
            if (level.regions++ == 0)
                level.first_kb = p.region_kb;
            level.last_kb = p.region_kb;
        }
        if (level.regions > 0 && next_fitted < fit.latencies.size())
            level.latency_ns = fit.latencies[next_fitted++];
        report.levels.push_back(level);
    }
    return report;
}

}  // namespace before
