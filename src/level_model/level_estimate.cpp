#include "level_estimate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "capacity_search.h"
#include "curve_judgement.h"
#include "caches/cache_sizes.h"
#include "level_fit.h"
#include "level_judgement.h"
#include "level_notes.h"
#include "level_text.h"

namespace {

// latladder's largest region. With capacities found from the curve, the
// level past the last step is memory only in a ladder that reaches it:
// before it, the curve cannot tell memory from a cache the run never left.
constexpr double kLadderTopKb = 1048576;
// A given cache whose regions disagree is tried at most at this many
// smaller regions.
constexpr size_t kTriedRegions = 16;
// A level's own latency rises inside it, and is noted, where it grows by
// more than this many times the curve's noise over its regions.
constexpr double kRiseSteps = 3.0;
// and by this share at least: less is within what a step softer than the
// curve's own leaves in memory's fit.
constexpr double kLeastRise = 0.15;

}  // namespace

LevelReport estimate_levels(const std::vector<LadderPoint>& ladder, const std::vector<int64_t>& capacities_kb,
                            const LevelOptions& options)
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
    // Every judgement below is of these points: what does not change is worked out once.
    const JudgedLadder judged = judged_ladder(points);
    const LadderSums& sums = judged.sums;

    std::vector<double> given;
    for (int64_t kb : capacities_kb)
        if (kb > 0)
            given.push_back(static_cast<double>(kb));
    std::sort(given.begin(), given.end());
    given.erase(std::unique(given.begin(), given.end()), given.end());

    std::vector<double> capacities = given;
    if (!regions.empty() && report.found_from_curve)
        capacities = find_capacities(sums, regions);
    else if (!regions.empty() && !options.capacities_fixed)
        capacities = run_capacities(sums, regions, given);

    if (report.found_from_curve && capacities.empty() && !points.empty())
        report.notes.push_back(
            "the curve shows no step from one level to the next: one latency for all its regions");
    if (report.found_from_curve && !options.huge_pages) {
        std::vector<int64_t> found;
        found.reserve(capacities.size());
        for (double c : capacities)
            found.push_back(static_cast<int64_t>(c));
        if (std::string note = found_steps_note(found); !note.empty())
            report.notes.push_back(note);
    }

    // Found from the curve, the level past the last step is memory only in a
    // ladder that reaches latladder's largest region; before it, it is a
    // cache whose end the run did not reach, and memory is not seen.
    bool open_top = report.found_from_curve && !regions.empty() && regions.back() < kLadderTopKb;
    Verdict verdict = judge_levels(judged, capacities, !open_top);
    // The curve real hierarchies follow, at the capacities the verdict kept:
    // a level whose regions it carries shows the curve's latency.
    CurveVerdict curve = judge_curve(judged, verdict, !open_top, options.huge_pages);
    auto carried = [&curve, &verdict](size_t i) {
        size_t f = verdict.fitted_as[i];
        if (f > verdict.kept.size() || curve.curve_level[f] == SIZE_MAX
            || curve.curve_level[f] >= curve.carried_below)
            return false;
        Finding kind = verdict.found[i].kind;
        return (kind == Finding::kLatency || kind == Finding::kDisagrees || kind == Finding::kRestsOn)
            && curve.carried[curve.curve_level[f]] != 0;
    };
    const std::vector<double> judged_at = capacities;
    JudgeRoom room;  // for the quick looks at capacities tried
    // A given cache whose regions do not agree with one latency may end
    // lower, where the run's share or the TLB's reach ends: the largest
    // region below where its regions agree, and the level above shows its
    // latency or what it showed.
    for (size_t i = 0; i < given.size() && !report.found_from_curve && !options.capacities_fixed; ++i) {
        if (verdict.range[i].from_kb == 0 || carried(i))
            continue;
        double low = i == 0 ? 0 : capacities[i - 1];
        auto first = std::upper_bound(regions.begin(), regions.end(), low);
        auto end = std::lower_bound(first, regions.end(), capacities[i]);
        // The largest first; of many, at most kTriedRegions spread evenly
        // over the logarithm of their sizes.
        std::vector<double> below(first, end);
        if (below.size() > kTriedRegions) {
            std::vector<double> spread;
            double top = std::log(below.back()), bottom = std::log(below.front());
            for (size_t k = 0; k < kTriedRegions; ++k) {
                double target = std::exp(top - (top - bottom) * static_cast<double>(k) / (kTriedRegions - 1));
                double at = *std::prev(std::upper_bound(below.begin(), below.end(), target * (1 + 1e-12)));
                if (spread.empty() || spread.back() != at)
                    spread.push_back(at);
            }
            below = std::move(spread);
        } else {
            std::reverse(below.begin(), below.end());
        }
        for (double candidate : below) {
            std::vector<double> trial = capacities;
            trial[i] = candidate;
            // A quick look at the noise found so far, then the whole judgement.
            auto agrees = [&](const Verdict& tried) {
                bool above_kept = tried.found[i + 1].shown()
                    || (tried.found[i + 1] == verdict.found[i + 1]
                        && tried.range[i + 1] == verdict.range[i + 1]);
                return tried.found[i].shown() && above_kept;
            };
            if (!agrees(judge_levels(judged, trial, !open_top, verdict.noise, room)))
                continue;
            Verdict tried = judge_levels(judged, trial, !open_top);
            if (agrees(tried)) {
                capacities = std::move(trial);
                verdict = std::move(tried);
                break;
            }
        }
    }
    for (size_t i = 0; i < given.size() && !report.found_from_curve; ++i)
        if (capacities[i] != given[i])
            report.notes.push_back(smaller_note(level_name(i), static_cast<int64_t>(capacities[i]),
                                                static_cast<int64_t>(given[i]), options.huge_pages));

    if (capacities != judged_at)
        curve = judge_curve(judged, verdict, !open_top, options.huge_pages);

    const size_t levels = capacities.size() + 1;
    std::vector<LeftOutRegion> curve_left_out;  // of the levels the curve carries
    std::vector<std::string> rises;             // their notes, of those that rise inside themselves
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
                            reason_text(verdict.found[i], memory ? "memory" : level_name(i), verdict.range[i],
                                        options.huge_pages),
                            verdict.range[i],
                            {}};
        const bool on_curve = carried(i);
        if (on_curve) {
            level.missing.clear();
            level.range = {};
        }
        for (const LadderPoint& p : points) {
            double r = static_cast<double>(p.region_kb);
            if (r <= low || r > high)
                continue;
            if (level.regions++ == 0)
                level.first_kb = p.region_kb;
            level.last_kb = p.region_kb;
            if (on_curve) {
                for (const LeftOutRegion& out : curve.left_out)
                    if (out.region_kb == p.region_kb) {
                        level.left_out_kb.push_back(p.region_kb);
                        curve_left_out.push_back(out);
                    }
            } else if (level.missing.empty()
                       && std::binary_search(verdict.left_out_kb.begin(), verdict.left_out_kb.end(),
                                             p.region_kb)) {
                level.left_out_kb.push_back(p.region_kb);
            }
        }
        if (on_curve) {
            const size_t c = curve.curve_level[f];
            level.latency_ns = curve_latency(curve, c);
            if (curve.fit.levels[c].rise > 0 && level.regions > 0) {
                // From its first region to its last the fit stands on.
                const CurveLevel& fitted_level = curve.fit.levels[c];
                auto last = std::upper_bound(
                    points.begin(), points.end(), fitted_level.high,
                    [](double kb, const LadderPoint& p) { return kb < static_cast<double>(p.region_kb); });
                int64_t to_kb = last == points.begin() ? level.last_kb : std::prev(last)->region_kb;
                to_kb = std::min(to_kb, level.last_kb);
                // From the last region at or below where its rise starts.
                auto start = std::upper_bound(
                    points.begin(), points.end(), fitted_level.low,
                    [](double kb, const LadderPoint& p) { return kb < static_cast<double>(p.region_kb); });
                int64_t from_kb = start == points.begin() ? level.first_kb : std::prev(start)->region_kb;
                from_kb = std::clamp(from_kb, level.first_kb, to_kb);
                LevelRise rise{from_kb, level_latency_at(curve.fit, c, static_cast<double>(from_kb)), to_kb,
                               level_latency_at(curve.fit, c, static_cast<double>(to_kb)),
                               static_cast<int64_t>(fitted_level.at)};
                if (rise.to_ns > rise.from_ns * (1 + std::max(kRiseSteps * curve.noise, kLeastRise)))
                    rises.push_back(rise_note(level.name, rise, options.huge_pages, report.found_from_curve));
            }
        } else if (level.missing.empty() && fitted)
            level.latency_ns = verdict.fit.latency[f];
        report.levels.push_back(level);
    }
    if (open_top) {
        LevelEstimate memory{"memory", 0, 0, kNone, 0, 0, 0, "", {}, {}};
        memory.missing = "not seen in this run: no region past " + size_text(regions.back())
            + "; with capacities found from the curve, memory shows only in a ladder that reaches "
            + size_text(kLadderTopKb);
        report.levels.push_back(memory);
    }
    report.notes.insert(report.notes.end(), rises.begin(), rises.end());
    // Regions left out of a level that has no latency are what its reason
    // shows: a fall from or to them is noted as any other.
    std::vector<int64_t> left_out;
    for (const LevelEstimate& level : report.levels) {
        const bool by_curve = !level.left_out_kb.empty()
            && std::any_of(curve_left_out.begin(), curve_left_out.end(), [&level](const LeftOutRegion& out) {
                   return out.region_kb == level.left_out_kb.front();
               });
        std::string note = level.left_out_kb.empty() ? ""
            : by_curve                               ? curve_left_out_note(level, points, curve_left_out)
                                                     : left_out_note(level, points);
        if (!note.empty())
            report.notes.push_back(note);
        for (std::string& fall :
             by_curve ? left_out_fall_notes(level, points, curve_left_out) : flat_fall_notes(level, points))
            report.notes.push_back(std::move(fall));
        left_out.insert(left_out.end(), level.left_out_kb.begin(), level.left_out_kb.end());
    }
    std::sort(left_out.begin(), left_out.end());
    if (std::string fall = fall_note(points, left_out, verdict.fall); !fall.empty())
        report.notes.push_back(fall);
    return report;
}
