#include "level_curve.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "level_constants.h"

namespace {

// Whether a softer step than the one kept pays for itself: it cuts the
// error to kSofterFit of the kept one's, or cuts what the kept one leaves
// beyond the points' noise to that share. Less is what noise gives.
bool softer_pays(double tried, double kept, double noise_error)
{
    if (tried < kSofterFit * kept)
        return true;
    double beyond = kept - noise_error;
    return beyond > 0 && tried - noise_error < kSofterFit * beyond;
}

double clamp_log(const CurveLevel& level, double r)
{
    return std::log2(std::clamp(r, level.low, level.high));
}

// The share of a walk over `r` KiB past the near tier of tiered memory.
double far_share(const CurveLevel& level, double r)
{
    return r > level.low ? 1 - level.low / r : 0;
}

// What level `level`'s rise is multiplied by at `r`, 0 at `level.at`.
double rise_shape(const CurveLevel& level, double r)
{
    if (level.tiered)
        return far_share(level, r) - far_share(level, level.at);
    return clamp_log(level, r) - std::log2(level.at);
}

// Where each level starts and ends, and where its latency is given.
void place_levels(CurveFit& fit, const std::vector<LadderPoint>& points, const std::vector<size_t>& used,
                  const std::vector<char>& rising, size_t least_rising)
{
    const size_t caches = fit.capacities.size();
    const double first = static_cast<double>(points[used.front()].region_kb);
    const double largest = static_cast<double>(points[used.back()].region_kb);
    fit.levels.assign(caches + 1, CurveLevel{});
    for (size_t i = 0; i <= caches; ++i) {
        CurveLevel& level = fit.levels[i];
        level.low = i == 0 ? first : fit.capacities[i - 1];
        // Memory's own latency rises only where it serves most loads: from
        // kMemoryFrom times the last cache on (its tiers, and page walks,
        // are the large regions'); below, the step into it is the caches'.
        if (i == caches && fit.top_is_memory && i > 0)
            level.low = std::min(kMemoryFrom * level.low, std::max(largest, level.low));
        level.high = i < caches ? fit.capacities[i] : std::max(largest, level.low);
        size_t inside = 0;
        double lowest = 0, highest = 0;  // of the points inside
        for (size_t k : used) {
            double r = static_cast<double>(points[k].region_kb);
            if (r > level.low && r <= level.high) {
                lowest = inside++ == 0 ? r : lowest;
                highest = r;
            }
        }
        level.at = i == caches && fit.top_is_memory ? level.high
            : inside > 0                            ? std::sqrt(lowest * highest)
                                                    : level.low;
        level.may_rise = i > 0 && i < rising.size() && rising[i] != 0 && inside >= least_rising;
    }
}

double served_at(const CurveLadder& ladder, size_t cache, size_t softness, size_t point)
{
    return ladder.served[(cache * kSoftness.size() + softness) * ladder.points->size() + point];
}

// The share of the loads each level serves at point `k`, into `shares`
// (one per level): the caches at the softnesses `chosen` (indices into
// kSoftness).
void shares_at(const CurveLadder& table, const std::vector<size_t>& chosen, size_t k,
               std::vector<double>& shares)
{
    const size_t caches = chosen.size();
    double below = 0;
    for (size_t i = 0; i < caches; ++i) {
        double served = std::max(below, served_at(table, i, chosen[i], k));
        shares[i] = served - below;
        below = served;
    }
    shares[caches] = 1 - below;
}

// Least squares for the latencies and rises at the fit's softnesses, over
// the points `used`; the error into fit.error. A rise fitted below 0 is
// taken out and the rest fitted again.
void solve(CurveFit& fit, const std::vector<LadderPoint>& points, const std::vector<size_t>& used,
           const CurveLadder& table, const std::vector<size_t>& chosen)
{
    const size_t levels = fit.levels.size();
    std::vector<double> shares(levels), row, logs(levels), lows(levels), highs(levels);
    for (size_t i = 0; i < levels; ++i) {
        logs[i] = std::log2(fit.levels[i].at);
        lows[i] = std::log2(fit.levels[i].low);
        highs[i] = std::log2(fit.levels[i].high);
    }
    // Where each level's own latency is at point k: its rise times this.
    auto rise_at = [&](size_t i, size_t k) {
        if (fit.levels[i].tiered)
            return rise_shape(fit.levels[i], static_cast<double>(points[k].region_kb));
        return std::clamp(table.logs[k], lows[i], highs[i]) - logs[i];
    };
    for (;;) {
        // The columns: each level's latency, then each rising level's rise.
        std::vector<size_t> rise_of(levels, SIZE_MAX);
        size_t columns = levels;
        for (size_t i = 0; i < levels; ++i)
            if (fit.levels[i].may_rise)
                rise_of[i] = columns++;
        std::vector<double> normal(columns * columns, 0.0), right(columns, 0.0);
        row.assign(columns, 0.0);
        for (size_t k : used) {
            double y = points[k].latency_ns;
            shares_at(table, chosen, k, shares);
            for (size_t i = 0; i < levels; ++i) {
                row[i] = shares[i] / y;
                if (rise_of[i] != SIZE_MAX)
                    row[rise_of[i]] = row[i] * rise_at(i, k);
            }
            for (size_t a = 0; a < columns; ++a) {
                right[a] += row[a];
                for (size_t b = a; b < columns; ++b)
                    normal[a * columns + b] += row[a] * row[b];
            }
        }
        for (size_t a = 0; a < columns; ++a)
            for (size_t b = 0; b < a; ++b)
                normal[a * columns + b] = normal[b * columns + a];
        // Gaussian elimination with partial pivoting.
        double largest = 0;
        for (size_t a = 0; a < columns; ++a)
            largest = std::max(largest, normal[a * columns + a]);
        std::vector<size_t> order(columns);
        for (size_t a = 0; a < columns; ++a)
            order[a] = a;
        bool singular = !(largest > 0);
        for (size_t col = 0; col < columns && !singular; ++col) {
            size_t pivot = col;
            for (size_t a = col + 1; a < columns; ++a)
                if (std::fabs(normal[a * columns + col]) > std::fabs(normal[pivot * columns + col]))
                    pivot = a;
            if (!(std::fabs(normal[pivot * columns + col]) > kSingular * largest)) {
                singular = true;
                break;
            }
            if (pivot != col) {
                for (size_t b = 0; b < columns; ++b)
                    std::swap(normal[col * columns + b], normal[pivot * columns + b]);
                std::swap(right[col], right[pivot]);
            }
            for (size_t a = col + 1; a < columns; ++a) {
                double factor = normal[a * columns + col] / normal[col * columns + col];
                for (size_t b = col; b < columns; ++b)
                    normal[a * columns + b] -= factor * normal[col * columns + b];
                right[a] -= factor * right[col];
            }
        }
        if (singular) {
            fit.solved = false;
            fit.error = std::numeric_limits<double>::infinity();
            return;
        }
        std::vector<double> x(columns, 0.0);
        for (size_t col = columns; col-- > 0;) {
            double sum = right[col];
            for (size_t b = col + 1; b < columns; ++b)
                sum -= normal[col * columns + b] * x[b];
            x[col] = sum / normal[col * columns + col];
        }
        bool again = false;
        for (size_t i = 0; i < levels; ++i) {
            fit.levels[i].latency = x[i];
            fit.levels[i].rise = rise_of[i] == SIZE_MAX ? 0 : x[rise_of[i]];
            if (fit.levels[i].rise < 0) {
                fit.levels[i].may_rise = false;
                fit.levels[i].rise = 0;
                again = true;
            }
        }
        if (again)
            continue;
        fit.solved = true;
        fit.error = 0;
        for (size_t k : used) {
            double model = 0;
            shares_at(table, chosen, k, shares);
            for (size_t i = 0; i < levels; ++i)
                if (shares[i] > 0)
                    model += shares[i] * (fit.levels[i].latency + fit.levels[i].rise * rise_at(i, k));
            double off = 1 - model / points[k].latency_ns;
            fit.error += off * off;
        }
        return;
    }
}

// Memory in two tiers (a second socket's, a slower kind's): past the near
// tier's end its loads' latency blends towards the far tier's as the share
// past that end, 1 - end/R, grows. The end is searched among the regions
// memory may rise over, kLeastNearTier of them or more in the near tier
// and kLeastPastTier or more past it (one where merged runs agree at the
// largest region); the tiers
// replace the rise per doubling where they fit the points better.
void try_tiers(CurveFit& best, const std::vector<CurveLevel>& placed, const std::vector<LadderPoint>& points,
               const std::vector<size_t>& used, const CurveLadder& table, const std::vector<size_t>& chosen)
{
    const size_t top = placed.size() - 1;
    if (!table.top_is_memory || !placed[top].may_rise || !best.solved)
        return;
    // The ends tried: of many, at most kMostTried spread evenly over the
    // logarithm of their sizes.
    std::vector<double> ends;
    // The near tier's regions are those memory serves most loads of, from
    // kMemoryHalf times the last cache on; its end lies where memory's rise
    // may start or past it.
    const double rise_from = placed[top].low;
    const double near_from = top == 0 ? 0 : kMemoryHalf * placed[top - 1].high;
    size_t near = 0;  // regions of the near tier, up to the one tried
    const size_t least_past = table.largest_agrees ? 1 : kLeastPastTier;
    for (size_t q = 0; q + least_past < used.size(); ++q) {
        double r = static_cast<double>(points[used[q]].region_kb);
        near += r > near_from ? 1 : 0;
        if (r >= rise_from && near >= kLeastNearTier)
            ends.push_back(r);
    }
    if (ends.size() > kMostTried) {
        std::vector<double> spread;
        const double bottom = std::log(ends.front()), top_log = std::log(ends.back());
        for (size_t k = 0; k < kMostTried; ++k) {
            double target = std::exp(bottom + (top_log - bottom) * static_cast<double>(k) / (kMostTried - 1));
            double at = *std::prev(std::upper_bound(ends.begin(), ends.end(), target * (1 + 1e-12)));
            if (spread.empty() || spread.back() != at)
                spread.push_back(at);
        }
        ends = std::move(spread);
    }
    const CurveFit rising = best;
    for (double end : ends) {
        CurveFit tried = rising;
        tried.levels = placed;
        tried.levels[top].tiered = true;
        tried.levels[top].low = end;
        solve(tried, points, used, table, chosen);
        if (!tried.solved || !tried.levels[top].may_rise || !(tried.error < best.error)
            || !softer_pays(tried.error, rising.error, table.noise_error))
            continue;
        const CurveLevel& memory = tried.levels[top];
        const double near_ns = memory.latency - memory.rise * far_share(memory, memory.at);
        if (!(near_ns > 0 && near_ns + memory.rise <= kFarthestTier * near_ns))
            continue;
        best = std::move(tried);
    }
}

}  // namespace

double served_up_to(const CurveFit& fit, size_t cache, double r)
{
    const double c = fit.capacities[cache], ways = fit.softness[cache];
    if (ways == kHardStep)
        return std::min(1.0, c / r);
    // Lines land in the sets at random: a set's count X is Poisson with
    // mean `lambda`, and a set keeps min(X, ways) of them.
    // E[min(X, W)] = lambda P(X <= W - 2) + W P(X >= W).
    const double lambda = ways * r / c;
    const int w = static_cast<int>(ways);
    double term = std::exp(-lambda), below_w1 = 0, below_w2 = 0;  // P(X <= W - 1), P(X <= W - 2)
    for (int k = 0; k < w; ++k) {
        if (k == w - 1)
            below_w2 = below_w1;
        below_w1 += term;
        term *= lambda / (k + 1);
    }
    return std::min(1.0, below_w2 + (ways / lambda) * (1 - below_w1));
}

double level_latency_at(const CurveFit& fit, size_t level, double r)
{
    const CurveLevel& l = fit.levels[level];
    return l.latency + l.rise * rise_shape(l, r);
}

double curve_at(const CurveFit& fit, double r)
{
    const size_t caches = fit.capacities.size();
    double total = 0, below = 0;
    for (size_t i = 0; i <= caches; ++i) {
        double served = i < caches ? std::max(below, served_up_to(fit, i, r)) : 1;
        if (served > below)
            total += (served - below) * level_latency_at(fit, i, r);
        below = served;
    }
    return total;
}

CurveLadder curve_ladder(const std::vector<LadderPoint>& points, const std::vector<double>& capacities,
                         bool top_is_memory, double noise)
{
    CurveLadder ladder;
    ladder.points = &points;
    ladder.capacities = capacities;
    ladder.top_is_memory = top_is_memory;
    ladder.served.resize(capacities.size() * kSoftness.size() * points.size());
    ladder.logs.reserve(points.size());
    // The sum of squared relative errors noise alone leaves, over the
    // points less the latencies fitted.
    const double free_points =
        std::max(0.0, static_cast<double>(points.size() - std::min(points.size(), capacities.size() + 1)));
    ladder.noise_error = free_points * noise * noise;
    for (const LadderPoint& p : points)
        ladder.logs.push_back(std::log2(static_cast<double>(p.region_kb)));
    CurveFit one;
    one.capacities = capacities;
    one.softness.assign(capacities.size(), kHardStep);
    for (size_t c = 0; c < capacities.size(); ++c)
        for (size_t w = 0; w < kSoftness.size(); ++w) {
            one.softness[c] = kSoftness[w];
            for (size_t k = 0; k < points.size(); ++k)
                ladder.served[(c * kSoftness.size() + w) * points.size() + k] =
                    served_up_to(one, c, static_cast<double>(points[k].region_kb));
        }
    return ladder;
}

CurveFit fit_curve(const CurveLadder& ladder, const std::vector<size_t>& used,
                   const std::vector<char>& rising, size_t least_rising, const std::vector<double>* softness)
{
    const std::vector<LadderPoint>& points = *ladder.points;
    const size_t caches = ladder.capacities.size();
    CurveFit fit;
    fit.capacities = ladder.capacities;
    fit.softness.assign(caches, kHardStep);
    fit.top_is_memory = ladder.top_is_memory;
    if (used.empty())
        return fit;
    place_levels(fit, points, used, rising, least_rising);
    std::vector<size_t> chosen(caches, 0);  // the hard step
    if (softness) {
        for (size_t i = 0; i < caches; ++i)
            chosen[i] = static_cast<size_t>(std::find(kSoftness.begin(), kSoftness.end(), (*softness)[i])
                                            - kSoftness.begin())
                % kSoftness.size();
        fit.softness = *softness;
        const std::vector<CurveLevel> placed = fit.levels;
        solve(fit, points, used, ladder, chosen);
        try_tiers(fit, placed, points, used, ladder, chosen);
        return fit;
    }
    const std::vector<CurveLevel> placed = fit.levels;
    const double noise = ladder.noise_error;
    solve(fit, points, used, ladder, chosen);
    CurveFit best = fit;
    std::vector<size_t> best_chosen = chosen;
    // A softness tried in place of the kept ones: one soft step for another,
    // or the hard step, is taken where it fits better; a soft step for the
    // hard one where it pays for itself (a noisy hard step stays hard).
    auto consider = [&](const std::vector<size_t>& tried_chosen) {
        bool hard_made_soft = false;
        for (size_t i = 0; i < caches; ++i)
            hard_made_soft = hard_made_soft || (best_chosen[i] == 0 && tried_chosen[i] != 0);
        CurveFit tried = best;
        tried.levels = placed;
        solve(tried, points, used, ladder, tried_chosen);
        bool better = hard_made_soft ? softer_pays(tried.error, best.error, noise) : tried.error < best.error;
        if (tried.solved && (!best.solved || better)) {
            best = std::move(tried);
            best_chosen = tried_chosen;
            return true;
        }
        return false;
    };
    for (int round = 0; round < kSoftnessRounds; ++round)
        for (size_t i = 0; i < caches; ++i)
            for (size_t w = 0; w < kSoftness.size(); ++w) {
                if (w == best_chosen[i])
                    continue;
                chosen = best_chosen;
                chosen[i] = w;
                consider(chosen);
            }
    // Two adjacent caches' softnesses trade against each other: each pair
    // is also moved together, a step either way in softness, which one
    // cache at a time cannot reach.
    auto step = [](size_t w, int by) {
        // kSoftness from the softest to the hard step: 2, 3, ..., 32, hard.
        const int at = w == 0 ? static_cast<int>(kSoftness.size()) - 1 : static_cast<int>(w) - 1;
        const int to = at + by;
        if (to < 0 || to >= static_cast<int>(kSoftness.size()))
            return SIZE_MAX;
        return to == static_cast<int>(kSoftness.size()) - 1 ? size_t{0} : static_cast<size_t>(to + 1);
    };
    for (int round = 0; round < kSoftnessRounds; ++round) {
        bool moved = false;
        for (size_t i = 0; i + 1 < caches; ++i)
            for (int a = -1; a <= 1; ++a)
                for (int b = -1; b <= 1; ++b) {
                    if (a == 0 || b == 0)
                        continue;
                    chosen = best_chosen;
                    chosen[i] = step(best_chosen[i], a);
                    chosen[i + 1] = step(best_chosen[i + 1], b);
                    if (chosen[i] != SIZE_MAX && chosen[i + 1] != SIZE_MAX)
                        moved = consider(chosen) || moved;
                }
        if (!moved)
            break;
    }
    for (size_t i = 0; i < caches; ++i)
        best.softness[i] = kSoftness[best_chosen[i]];
    try_tiers(best, placed, points, used, ladder, best_chosen);
    return best;
}
