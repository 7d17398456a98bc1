#include "level_judgement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include "level_constants.h"

namespace {

// The fitted curve at region `r` of fitted level `f`.
double model_at(const LevelsFit& fit, size_t f, double r)
{
    return fit.known[f] / r + fit.latency[f] * (1 - fit.low[f] / r);
}

// The fitted level each point falls in.
size_t level_of(const std::vector<double>& capacities, double r)
{
    return static_cast<size_t>(std::lower_bound(capacities.begin(), capacities.end(), r)
                               - capacities.begin());
}

// The relative distances from the fitted curve of the points `used`
// (indices into `points`), into `distances`.
void fit_distances(const std::vector<LadderPoint>& points, const std::vector<size_t>& used,
                   const LevelsFit& fit, const std::vector<double>& capacities,
                   std::vector<double>& distances)
{
    distances.clear();
    for (size_t k : used) {
        const LadderPoint& p = points[k];
        double r = static_cast<double>(p.region_kb);
        size_t f = level_of(capacities, r);
        if (fit.count[f] == 0)
            continue;
        distances.push_back(std::fabs(1 - model_at(fit, f, r) / p.latency_ns));
    }
}

// The same as a noise. `distances`: room for the work.
double fit_noise(const std::vector<LadderPoint>& points, const std::vector<size_t>& used,
                 const LevelsFit& fit, const std::vector<double>& capacities, std::vector<double>& distances)
{
    fit_distances(points, used, fit, capacities, distances);
    return distances.empty() ? 0 : kMedianToDeviation * upper_median(distances);
}

// The noise the hard step's steps are judged with: the larger of the
// `distances`' (as fit_noise gives it, the hard step's misfit) and the
// ladder's, `neighbours`, from kLeastNoise to
// `most_noise`. Where half of the distances or more are as far as
// `most_noise` it is that, whatever their median: then it is not looked for.
double step_noise(std::vector<double>& distances, double neighbours, double most_noise)
{
    if (!distances.empty() && std::isfinite(neighbours)) {
        size_t below = 0;
        bool finite = true;
        for (double d : distances) {
            double noise = kMedianToDeviation * d;
            finite = finite && std::isfinite(noise);
            below += noise < most_noise ? 1 : 0;
        }
        // The median is the one at distances.size() / 2 in order.
        if (finite && below <= distances.size() / 2)
            return most_noise;
    }
    double noise = std::max(distances.empty() ? 0 : kMedianToDeviation * upper_median(distances), neighbours);
    return std::clamp(std::isfinite(noise) ? noise : kLeastNoise, kLeastNoise, most_noise);
}

// Each point's distance from the line (over the logarithms) through its two
// neighbours, as a noise.
double neighbour_noise(const std::vector<LadderPoint>& points)
{
    std::vector<double> distances;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        double x0 = std::log(static_cast<double>(points[i - 1].region_kb));
        double x1 = std::log(static_cast<double>(points[i].region_kb));
        double x2 = std::log(static_cast<double>(points[i + 1].region_kb));
        double w = (x1 - x0) / (x2 - x0);
        double line = (1 - w) * std::log(points[i - 1].latency_ns) + w * std::log(points[i + 1].latency_ns);
        distances.push_back(std::fabs(std::log(points[i].latency_ns) - line));
    }
    return distances.empty() ? 0 : kMedianToDeviation * upper_median(distances) / kNeighbourSpread;
}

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

// The levels judged as the step from each to the next shows them, over the
// points `verdict.used`: merged where a level is no slower than the one
// below it.
void judge_steps(const JudgedLadder& ladder, Verdict& verdict, double most_noise,
                 const std::vector<double>& capacities, bool top_is_memory, double largest, JudgeRoom& room)
{
    const size_t levels = capacities.size() + 1;
    std::vector<char>& merged = room.merged;
    merged.assign(levels, 0);
    sum_points(ladder.points, ladder.terms, verdict.used, verdict.sums);
    const LadderSums& sums = verdict.sums;
    for (;;) {
        verdict.kept.clear();
        verdict.fitted_as.assign(levels, 0);
        for (size_t i = 0; i < capacities.size(); ++i) {
            verdict.fitted_as[i] = merged[i] ? levels + 1 : verdict.kept.size();
            if (!merged[i])
                verdict.kept.push_back(capacities[i]);
        }
        verdict.fitted_as[levels - 1] = verdict.kept.size();
        fit_levels(sums, verdict.kept, verdict.fit);
        fit_distances(ladder.points, verdict.used, verdict.fit, verdict.kept, room.values);
        double noise = step_noise(room.values, ladder.neighbours, most_noise);
        verdict.band_noise = noise;
        verdict.band = 1 + kNoiseSteps * noise;
        verdict.agree = 1 + kAgreeSteps * noise;
        verdict.fall = 1 + kAgreeSteps * kTwoRegions * noise;
        verdict.found.assign(levels, LevelFinding{});
        verdict.range.assign(levels, LatencyRange{});

        bool again = false;
        size_t shown = levels;  // the last level below that shows a latency
        for (size_t i = 0; i < levels && !again; ++i) {
            LevelFinding& found = verdict.found[i];
            if (merged[i]) {
                found.kind = Finding::kMerged;
                found.up_to_kb = static_cast<int64_t>(capacities[i]);
                continue;
            }
            size_t f = verdict.fitted_as[i];
            double low = i == 0 ? 0 : capacities[i - 1];
            double latency = verdict.fit.latency[f];
            size_t count = verdict.fit.count[f];
            bool memory = i + 1 == levels && top_is_memory;
            if (count == 0 && largest == 0) {
                found.kind = Finding::kNoRegion;
            } else if (count == 0) {
                if (largest <= low || i + 1 == levels) {
                    found.kind = Finding::kNotSeenPast;
                    found.at_kb = static_cast<int64_t>(largest);
                } else {
                    found.kind = low == 0 ? Finding::kNoRegionUpTo : Finding::kNoRegionBetween;
                    found.from_kb = static_cast<int64_t>(low);
                    found.up_to_kb = static_cast<int64_t>(capacities[i]);
                }
            } else if (count < kLeastLevelRegions) {
                found.kind = Finding::kOneRegion;
                found.at_kb = static_cast<int64_t>(
                    *std::upper_bound(sums.regions.begin(), sums.regions.end(), verdict.fit.low[f]));
            } else if ((memory || (i + 1 == levels && verdict.fit.low[f] > 0))
                       && largest < kMemoryFrom * verdict.fit.low[f]) {
                // The level past the last cache, memory or one more cache,
                // serves most loads only from kMemoryFrom times it on.
                size_t last = i;  // the cache it starts at
                while (last > 0 && capacities[last - 1] > verdict.fit.low[f])
                    --last;
                found.kind = memory ? Finding::kMemoryNotReached : Finding::kTopNotReached;
                found.at_kb = static_cast<int64_t>(largest);
                found.up_to_kb = static_cast<int64_t>(kMemoryFrom * verdict.fit.low[f]);
                found.from_kb = static_cast<int64_t>(verdict.fit.low[f]);
                found.other = last - 1;
            } else if (!(latency > 0)) {
                found.kind = Finding::kNotAboveZero;
                found.latency_ns = latency;
            } else if (shown < levels
                       && latency * verdict.band <= verdict.fit.latency[verdict.fitted_as[shown]]) {
                found.kind = Finding::kFalls;
                found.latency_ns = latency;
                found.other = shown;
                found.other_ns = verdict.fit.latency[verdict.fitted_as[shown]];
            } else if (shown < levels
                       && latency < verdict.band * verdict.fit.latency[verdict.fitted_as[shown]]) {
                if (adjacent(verdict, shown, i)) {
                    // The level below cannot be told from this one: one level.
                    merged[shown] = 1;
                    again = true;
                } else {
                    found.kind = Finding::kNoStepAbove;
                    found.other = shown;
                    found.other_ns = verdict.fit.latency[verdict.fitted_as[shown]];
                }
            } else {
                shown = i;
            }
        }
        if (!again)
            return;
    }
}

// Where the points of `points` (ascending) in (low, high] start and end.
struct Span {
    size_t first, end;
};

Span points_in(const std::vector<LadderPoint>& points, double low, double high)
{
    auto above = [](double kb, const LadderPoint& p) { return kb < static_cast<double>(p.region_kb); };
    auto first = std::upper_bound(points.begin(), points.end(), low, above);
    auto end = std::upper_bound(first, points.end(), high, above);
    return {static_cast<size_t>(first - points.begin()), static_cast<size_t>(end - points.begin())};
}

// The same among the points `used` (indices into `points`, ascending):
// where those inside start and end in `used`.
Span used_in(const std::vector<LadderPoint>& points, const std::vector<size_t>& used, double low, double high)
{
    auto above = [&points](double kb, size_t k) { return kb < static_cast<double>(points[k].region_kb); };
    auto first = std::upper_bound(used.begin(), used.end(), low, above);
    auto end = std::upper_bound(first, used.end(), high, above);
    return {static_cast<size_t>(first - used.begin()), static_cast<size_t>(end - used.begin())};
}

// A level's regions, and for each the most its latency may be above the
// region's before it in a level that rises gently.
struct Regions {
    std::span<const LadderPoint> points;
    std::span<const double> steepest;
};

Regions regions_of(const JudgedLadder& ladder, Span inside)
{
    size_t count = inside.end - inside.first;
    return {std::span<const LadderPoint>(ladder.points).subspan(inside.first, count),
            std::span<const double>(ladder.steepest).subspan(inside.first, count)};
}

// The fastest and the slowest of `inside`, the smaller region first.
LatencyRange range_of(const Regions& inside)
{
    auto [fastest, slowest] = std::minmax_element(
        inside.points.begin(), inside.points.end(),
        [](const LadderPoint& a, const LadderPoint& b) { return a.latency_ns < b.latency_ns; });
    const LadderPoint& from = fastest->region_kb < slowest->region_kb ? *fastest : *slowest;
    const LadderPoint& to = &from == &*fastest ? *slowest : *fastest;
    return {from.region_kb, from.latency_ns, to.region_kb, to.latency_ns};
}

// Whether `inside` rises gently: no region faster than one before it beyond
// `band`, the largest slower than the smallest beyond it, and no rise from
// one region to the next steeper than kStepPerDoubling.
bool rises_gently(const Regions& inside, double band)
{
    const std::span<const LadderPoint> points = inside.points;
    double slowest = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].latency_ns * band < slowest)
            return false;
        slowest = std::max(slowest, points[i].latency_ns);
        if (i == 0)
            continue;
        if (points[i].latency_ns > points[i - 1].latency_ns * inside.steepest[i])
            return false;
    }
    return points.back().latency_ns > band * points.front().latency_ns;
}

// Why a level whose regions do not agree with one latency has none: they
// do, and whether they rise gently.
LevelFinding disagreement(const Regions& inside, double band)
{
    LevelFinding found;
    found.kind = Finding::kDisagrees;
    found.rises = rises_gently(inside, band);
    return found;
}

// A level above one whose regions do not agree with one latency stands on
// that level's share: where its own latency moves beyond the step band
// (kNoiseSteps times the noise) as the level below takes any latency in its
// range, it has none either.
void rest_on_levels_below(Verdict& verdict, size_t levels)
{
    const LadderSums& sums = verdict.sums;
    for (size_t i = 0; i < levels; ++i) {
        size_t f = verdict.fitted_as[i];
        if (!verdict.found[i].shown() || f > verdict.kept.size())
            continue;
        double latency = verdict.fit.latency[f];
        double high = kNoEnd;  // memory's level has no end
        if (f < verdict.kept.size())
            high = verdict.kept[f];
        for (size_t j = 0; j < i && verdict.found[i].shown(); ++j) {
            size_t g = verdict.fitted_as[j];
            const LatencyRange& range = verdict.range[j];
            if (range.from_kb == 0 || g >= verdict.kept.size() || g >= f)
                continue;
            double share = verdict.kept[g] - verdict.fit.low[g];
            double lowest = kNoEnd, highest = -kNoEnd;
            for (double other : {range.from_ns, range.to_ns}) {
                double known = verdict.fit.known[f] + (other - verdict.fit.latency[g]) * share;
                double moved = fit_range(sums, verdict.fit.low[f], high, known).latency;
                lowest = std::min(lowest, moved);
                highest = std::max(highest, moved);
            }
            if (highest <= latency * verdict.band && lowest * verdict.band >= latency)
                continue;
            LevelFinding& found = verdict.found[i];
            found.kind = Finding::kRestsOn;
            found.other = j;
            found.low_ns = lowest;
            found.high_ns = highest;
        }
    }
}

// The levels judged with the noise at most `most_noise`.
// Into `verdict`, in the space it has.
void judge_with_noise(const JudgedLadder& ladder, const std::vector<double>& capacities, bool top_is_memory,
                      double most_noise, Verdict& verdict, JudgeRoom& room)
{
    const std::vector<LadderPoint>& points = ladder.points;
    const size_t levels = capacities.size() + 1;
    const double largest = points.empty() ? 0 : static_cast<double>(points.back().region_kb);
    verdict.left_out_kb.clear();
    std::vector<size_t>& used = verdict.used;
    used.clear();
    for (size_t k = 0; k < points.size(); ++k)
        if (ladder.set_aside.empty() || ladder.set_aside[k] == 0)
            used.push_back(k);
    std::vector<double>& alone = room.values;
    for (;;) {
        judge_steps(ladder, verdict, most_noise, capacities, top_is_memory, largest, room);
        bool again = false;
        for (size_t i = 0; i < levels && !again; ++i) {
            size_t f = verdict.fitted_as[i];
            // A level the step from the one below judged may have a region
            // that moved its fit: it is checked too.
            const Finding kind = verdict.found[i].kind;
            bool stepped = kind == Finding::kFalls || kind == Finding::kNoStepAbove;
            if ((kind != Finding::kLatency && !stepped) || f > verdict.kept.size())
                continue;
            double low = verdict.fit.low[f];
            double high = kNoEnd;  // memory's level has no end
            if (f < verdict.kept.size())
                high = verdict.kept[f];
            // A region off the fitted curve beyond the band: the one to
            // leave out is the farthest from the curve of the median of
            // the latencies each region alone gives the level (which no
            // few regions move, as they move the fit).
            const Span level_used = used_in(points, used, low, high);
            bool off_curve = false;
            for (size_t q = level_used.first; q < level_used.end && !off_curve; ++q) {
                const LadderPoint& p = points[used[q]];
                double r = static_cast<double>(p.region_kb);
                double off = p.latency_ns / model_at(verdict.fit, f, r);
                off_curve = std::max(off, 1 / off) > verdict.agree;
            }
            if (!off_curve)
                continue;
            const Span inside = points_in(points, low, high);
            const size_t inside_count = inside.end - inside.first;
            size_t left_out = inside_count - (level_used.end - level_used.first);
            if (!(left_out < kMostLeftOutByDistance && left_out + 1 <= inside_count / kLeftOutShare
                  && inside_count - left_out - 1 >= kLeastAgreeing)) {
                if (stepped)
                    continue;  // its reason stands
                // Its reason is given once no region is left out any more.
                verdict.range[i] = range_of(regions_of(ladder, inside));
                continue;
            }
            alone.clear();
            for (size_t q = level_used.first; q < level_used.end; ++q) {
                const LadderPoint& p = points[used[q]];
                double r = static_cast<double>(p.region_kb);
                alone.push_back((p.latency_ns * r - verdict.fit.known[f]) / (r - low));
            }
            const double typical = upper_median(alone);
            size_t farthest = level_used.end;
            double farthest_off = 0;
            for (size_t q = level_used.first; q < level_used.end; ++q) {
                const LadderPoint& p = points[used[q]];
                double r = static_cast<double>(p.region_kb);
                double model = verdict.fit.known[f] / r + typical * (1 - low / r);
                double off = std::fabs(std::log(p.latency_ns / model));
                // The ladder's last region above the level is where it may
                // rise (memory's tiers): that is no disturbance to leave out.
                if (i + 1 == levels && top_is_memory && used[q] + 1 == points.size() && p.latency_ns > model)
                    continue;
                if (farthest == level_used.end || off > farthest_off) {
                    farthest = q;
                    farthest_off = off;
                }
            }
            if (farthest == level_used.end) {
                if (!stepped)
                    verdict.range[i] = range_of(regions_of(ladder, inside));
                continue;
            }
            int64_t region = points[used[farthest]].region_kb;
            std::erase_if(used, [&points, region](size_t k) { return points[k].region_kb == region; });
            again = true;
        }
        if (again)
            continue;
        // The reasons of the levels whose regions do not agree, each with its range.
        for (size_t i = 0; i < levels; ++i) {
            if (verdict.range[i].from_kb == 0 || !verdict.found[i].shown())
                continue;
            size_t f = verdict.fitted_as[i];
            double high = kNoEnd;  // memory's level has no end
            if (f < verdict.kept.size())
                high = verdict.kept[f];
            const Span inside = points_in(points, verdict.fit.low[f], high);
            verdict.found[i] = disagreement(regions_of(ladder, inside), verdict.fall);
        }
        rest_on_levels_below(verdict, levels);
        // `used` is the points less those left out, in the same order.
        auto next = used.begin();
        for (size_t k = 0; k < points.size(); ++k) {
            if (next != used.end() && *next == k)
                ++next;
            else
                verdict.left_out_kb.push_back(points[k].region_kb);
        }
        return;
    }
}

Verdict judge_with_noise(const JudgedLadder& ladder, const std::vector<double>& capacities,
                         bool top_is_memory, double most_noise, JudgeRoom& room)
{
    Verdict verdict;
    judge_with_noise(ladder, capacities, top_is_memory, most_noise, verdict, room);
    return verdict;
}

}  // namespace

// Of a few values, none NaN or 0 (whose sign the order leaves open), it is
// the one with that many below it, counted without a branch to mispredict;
// else nth_element finds it.
double upper_median(std::vector<double>& values)
{
    if (values.empty())
        return 0;
    constexpr size_t kFewValues = 64;
    const size_t middle_at = values.size() / 2;
    if (values.size() <= kFewValues
        && std::all_of(values.begin(), values.end(), [](double v) { return v > 0 || v < 0; })) {
        for (double v : values) {
            size_t below = 0, same = 0;
            for (double other : values) {
                below += other < v ? 1 : 0;
                same += other == v ? 1 : 0;
            }
            if (below <= middle_at && middle_at < below + same)
                return v;
        }
    }
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

bool rise_gently(const JudgedLadder& ladder, double low, double high, double band)
{
    const Span inside = points_in(ladder.points, low, high);
    return inside.end - inside.first >= 2 && rises_gently(regions_of(ladder, inside), band);
}

double ladder_noise(const JudgedLadder& ladder)
{
    return std::clamp(std::isfinite(ladder.neighbours) ? ladder.neighbours : kMostNoise, kLeastNoise,
                      kMostNoise);
}

JudgedLadder judged_ladder(std::vector<LadderPoint> points)
{
    JudgedLadder ladder;
    ladder.points = std::move(points);
    ladder.terms.reserve(ladder.points.size());
    for (const LadderPoint& p : ladder.points)
        ladder.terms.push_back(terms_of(p));
    std::vector<size_t> all(ladder.points.size());
    std::iota(all.begin(), all.end(), size_t{0});
    sum_points(ladder.points, ladder.terms, all, ladder.sums);
    ladder.neighbours = neighbour_noise(ladder.points);
    ladder.steepest.assign(ladder.points.size(), 0.0);
    for (size_t i = 1; i < ladder.points.size(); ++i) {
        double doublings = std::log2(static_cast<double>(ladder.points[i].region_kb)
                                     / static_cast<double>(ladder.points[i - 1].region_kb));
        ladder.steepest[i] = std::pow(kStepPerDoubling, doublings);
    }
    return ladder;
}

Verdict judge_levels(const JudgedLadder& ladder, const std::vector<double>& capacities, bool top_is_memory,
                     double noise_at_most)
{
    JudgeRoom room;
    if (noise_at_most > 0)
        return judge_with_noise(ladder, capacities, top_is_memory,
                                std::clamp(noise_at_most, kLeastNoise, kMostNoise), room);
    // The noise of a curve is that of the levels whose regions agree with
    // them: a level that does not (a capacity the curve does not follow)
    // would widen it. Judged again with that noise until it holds.
    Verdict verdict = judge_with_noise(ladder, capacities, top_is_memory, kMostNoise, room);
    for (int round = 0; round < kNoiseRounds; ++round) {
        std::vector<size_t>& agreeing = room.agreeing;
        agreeing.clear();
        const std::vector<double>& ends = verdict.kept;
        for (size_t k : verdict.used) {
            size_t f = level_of(ends, static_cast<double>(ladder.points[k].region_kb));
            bool shown = false;
            for (size_t i = 0; i < verdict.fitted_as.size(); ++i)
                shown = shown || (verdict.fitted_as[i] == f && verdict.range[i].from_kb == 0);
            if (shown)
                agreeing.push_back(k);
        }
        if (agreeing.size() == verdict.used.size())
            break;
        double noise = std::max(fit_noise(ladder.points, agreeing, verdict.fit, verdict.kept, room.values),
                                ladder.neighbours);
        noise = std::clamp(noise, kLeastNoise, kMostNoise);
        if (!(noise < verdict.band_noise * kNoiseSettles))
            break;
        verdict = judge_with_noise(ladder, capacities, top_is_memory, noise, room);
    }
    return verdict;
}

const Verdict& judge_levels(const JudgedLadder& ladder, const std::vector<double>& capacities,
                            bool top_is_memory, double noise_at_most, JudgeRoom& room)
{
    judge_with_noise(ladder, capacities, top_is_memory, std::clamp(noise_at_most, kLeastNoise, kMostNoise),
                     room.verdict, room);
    return room.verdict;
}
