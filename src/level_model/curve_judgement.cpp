#include "curve_judgement.h"

#include <algorithm>
#include <cmath>

#include "level_constants.h"

namespace {

// The curve's steepness at `r`: how many times its relative change the
// latency changes as the region does.
double steepness(const CurveFit& fit, double r)
{
    double above = curve_at(fit, r * kSteepnessApart), below = curve_at(fit, r / kSteepnessApart);
    if (!(above > 0 && below > 0))
        return 0;
    return std::fabs(std::log(above / below)) / (2 * std::log(kSteepnessApart));
}

// The relative range of merged runs at a point; NaN for a single run.
double runs_range(const LadderPoint& p)
{
    if (p.runs < 2 || !(p.highest_ns >= p.lowest_ns) || !(p.latency_ns > 0))
        return std::numeric_limits<double>::quiet_NaN();
    return (p.highest_ns - p.lowest_ns) / p.latency_ns;
}

}  // namespace

double typical_runs_range(const std::vector<LadderPoint>& points)
{
    std::vector<double> ranges;
    for (const LadderPoint& p : points)
        if (double range = runs_range(p); std::isfinite(range))
            ranges.push_back(range);
    return upper_median(ranges);
}

bool runs_differ(const LadderPoint& point, double typical)
{
    double range = runs_range(point);
    return std::isfinite(range) && range > kRunsSpreadSteps * typical && range > kLeastNoise;
}

double curve_latency(const CurveVerdict& curve, size_t level)
{
    return level_latency_at(curve.fit, level, curve.fit.levels[level].at);
}

namespace {

// The curve judged over `ladder` at `capacities`, the levels in `rising`
// allowed to rise inside themselves.
CurveVerdict judge_with(const JudgedLadder& ladder, const std::vector<double>& capacities, bool top_is_memory,
                        const std::vector<char>& rising, CurveVerdict curve)
{
    const std::vector<LadderPoint>& points = ladder.points;
    const double typical_range = typical_runs_range(points);
    std::vector<size_t> used;
    curve.left_out.clear();
    for (size_t k = 0; k < points.size(); ++k) {
        if (ladder.set_aside.empty() || ladder.set_aside[k] == 0)
            used.push_back(k);
        else
            curve.left_out.push_back({points[k].region_kb, LeftOut::kInsideL1, false});
    }
    auto level_of = [&capacities](double r) {
        return static_cast<size_t>(std::lower_bound(capacities.begin(), capacities.end(), r)
                                   - capacities.begin());
    };
    std::vector<size_t> left_in_level(capacities.size() + 1, 0), in_level(capacities.size() + 1, 0);
    for (const LadderPoint& p : points)
        ++in_level[level_of(static_cast<double>(p.region_kb))];
    std::vector<double> off(points.size()), allowed(points.size());
    CurveLadder table = curve_ladder(points, capacities, top_is_memory, ladder_noise(ladder));
    table.largest_agrees =
        !points.empty() && points.back().runs > 1 && !runs_differ(points.back(), typical_range);
    // The softness is searched with every region, kept while regions are
    // left out, and searched once more without those left out, which may
    // have pulled it.
    bool searched = false, searched_again = false;
    for (;;) {
        curve.fit = fit_curve(table, used, rising, kLeastRising, searched ? &curve.fit.softness : nullptr);
        searched = true;
        if (!curve.fit.solved)
            return curve;
        for (size_t k = 0; k < points.size(); ++k) {
            double r = static_cast<double>(points[k].region_kb);
            off[k] = points[k].latency_ns / curve_at(curve.fit, r) - 1;
        }
        // The noise: the regions' distance from the line through their
        // neighbours, which no misfit of the curve widens.
        curve.noise = ladder_noise(ladder);
        for (size_t k = 0; k < points.size(); ++k)
            allowed[k] = kAgreeSteps * curve.noise
                + kStepShift * steepness(curve.fit, static_cast<double>(points[k].region_kb));
        // The region to leave out: of those beyond what the curve allows
        // that no curve of levels makes, the farthest.
        size_t worst = points.size();
        LeftOut why = LeftOut::kAboveNeighbours;
        double worst_by = 0;
        for (size_t q = 0; q < used.size(); ++q) {
            size_t k = used[q];
            if (!(std::fabs(off[k]) > allowed[k]))
                continue;
            size_t level = level_of(static_cast<double>(points[k].region_kb));
            if (left_in_level[level] >= kMostLeftOut
                || left_in_level[level] + 1 > in_level[level] / kLeftOutShare)
                continue;
            bool runs_disagree = runs_differ(points[k], typical_range);
            // Its neighbours among the regions still used; the first and
            // the last have one.
            double y = points[k].latency_ns, band = 1 + allowed[k];
            // The first and the last region have one neighbour: the curve
            // falls from the first, or to the last, beyond what it allows.
            bool above = false, below = false;
            if (used.size() < kLeastAroundRegion) {
            } else if (q == 0) {
                above = in_level[level] >= kLeastForEdge && y > band * points[used[q + 1]].latency_ns;
            } else if (q + 1 == used.size()) {
                below = in_level[level] >= kLeastForEdge && y * band < points[used[q - 1]].latency_ns;
            } else {
                // Alone, or with the regions beside it (a disturbance may
                // last over a few regions): all of them above, or all
                // below, both regions around them.
                for (size_t first = q - std::min(q - 1, kLongestDisturbance - 1);
                     first <= q && !(above || below); ++first)
                    for (size_t last = q; last < used.size() - 1 && last < first + kLongestDisturbance;
                         ++last) {
                        double before = points[used[first - 1]].latency_ns,
                               after = points[used[last + 1]].latency_ns;
                        double lowest = y, highest = y;
                        for (size_t w = first; w <= last; ++w) {
                            lowest = std::min(lowest, points[used[w]].latency_ns);
                            highest = std::max(highest, points[used[w]].latency_ns);
                        }
                        above = above || lowest > band * std::max(before, after);
                        below = below || highest * band < std::min(before, after);
                    }
            }
            if (!(above || below || runs_disagree))
                continue;
            double by = std::fabs(off[k]) / allowed[k];
            if (worst == points.size() || by > worst_by) {
                worst = k;
                worst_by = by;
                why = runs_disagree ? LeftOut::kRunsDisagree
                    : above         ? LeftOut::kAboveNeighbours
                                    : LeftOut::kBelowNeighbours;
            }
        }
        if (worst == points.size()) {
            if (curve.left_out.empty() || searched_again)
                break;
            searched_again = true;
            searched = false;
            continue;
        }
        curve.left_out.push_back({points[worst].region_kb, why,
                                  points[worst].runs > 1 && !runs_differ(points[worst], typical_range)});
        ++left_in_level[level_of(static_cast<double>(points[worst].region_kb))];
        std::erase(used, worst);
    }
    std::sort(curve.left_out.begin(), curve.left_out.end(),
              [](const LeftOutRegion& a, const LeftOutRegion& b) { return a.region_kb < b.region_kb; });
    curve.carried.assign(capacities.size() + 1, 1);
    // A level shows its latency over two regions or more of its own.
    for (size_t i = 0; i <= capacities.size(); ++i)
        if (in_level[i] - left_in_level[i] < kLeastLevelRegions)
            curve.carried[i] = 0;
    for (size_t k : used)
        if (std::fabs(off[k]) > allowed[k])
            curve.carried[level_of(static_cast<double>(points[k].region_kb))] = 0;
    // A level carried shows a latency above the one below it, and above 0.
    for (size_t i = 0; i < curve.carried.size(); ++i) {
        double latency = curve_latency(curve, i);
        if (!(latency > 0)
            || (i > 0 && !(latency > curve_latency(curve, i - 1) * (1 + kNoiseSteps * curve.noise))))
            curve.carried[i] = 0;
    }
    // Memory's number is the curve's at the largest region. Where that
    // region stands above the one before by more than the curve allows and
    // the curve misses it beyond the noise, it is one region past a tier of
    // memory, or a disturbed one: nothing pins memory's number there.
    // (Merged runs that agree there show it is the machine's, and the
    // tiers are tried with it.)
    if (top_is_memory && used.size() >= 2) {
        const size_t last = used.back(), before = used[used.size() - 2];
        const double jump = points[last].latency_ns / points[before].latency_ns - 1;
        if (jump > allowed[last] && std::fabs(off[last]) > kLargestSteps * curve.noise)
            curve.carried.back() = 0;
    }
    curve.all_carried =
        std::all_of(curve.carried.begin(), curve.carried.end(), [](char c) { return c != 0; });
    // The levels below the first it does not carry stand where that level
    // has regions of its own, which pin the blend into it, and the curve
    // misses no region by more than kNearlySteps times what it allows: a
    // fit farther off elsewhere pulls them too.
    curve.carried_below =
        static_cast<size_t>(std::find(curve.carried.begin(), curve.carried.end(), 0) - curve.carried.begin());
    if (curve.carried_below < curve.carried.size() && in_level[curve.carried_below] < kLeastLevelRegions)
        curve.carried_below = 0;
    for (size_t k : used)
        if (std::fabs(off[k]) > kNearlySteps * allowed[k])
            curve.carried_below = curve.all_carried ? curve.carried.size() : 0;
    return curve;
}

}  // namespace

CurveVerdict judge_curve(const JudgedLadder& ladder, const Verdict& verdict, bool top_is_memory,
                         bool huge_pages)
{
    CurveVerdict curve;
    // The capacities of the levels fitted with regions of their own.
    std::vector<double> capacities;
    curve.curve_level.assign(verdict.kept.size() + 1, SIZE_MAX);
    for (size_t f = 0; f <= verdict.kept.size(); ++f) {
        if (verdict.fit.count[f] == 0)
            continue;
        curve.curve_level[f] = capacities.size();
        if (f < verdict.kept.size())
            capacities.push_back(verdict.kept[f]);
    }
    if (ladder.points.size() < 2 || capacities.empty())
        return curve;
    // Memory may rise with the region (its tiers; on 4 KiB pages the page
    // walks): its latency is the one at the largest region.
    std::vector<char> rising(capacities.size() + 1, 0);
    rising.back() = top_is_memory ? 1 : 0;
    curve = judge_with(ladder, capacities, top_is_memory, rising, std::move(curve));
    // On huge pages the last cache may rise inside itself (a large cache's
    // far slices): it is fitted with a rise where the curve does not carry
    // it without one, and where it does, the rise is kept where it cuts the
    // error to kRisePays of it (a soft step may take a rise in, and read
    // the cache at its start). A smaller cache has no far slices, and on
    // 4 KiB pages page walks may make such a rise, which nothing tells apart.
    if (!huge_pages || !curve.fit.solved)
        return curve;
    rising[capacities.size() - 1] = 1;
    CurveVerdict rises = judge_with(ladder, capacities, top_is_memory, rising, curve);
    if (!curve.all_carried)
        return rises.all_carried ? rises : curve;
    bool pays = rises.all_carried && rises.fit.error < kRisePays * curve.fit.error
        && rises.left_out.size() <= curve.left_out.size();
    return pays ? rises : curve;
}
