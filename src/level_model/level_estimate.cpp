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
#include "level_constants.h"

namespace {

// What the stages of one estimate share: the ladder as judged, the
// capacities, and the verdicts of the flat fit and of the curve.
struct Estimate {
    const LevelOptions& options;
    LevelReport report;
    std::vector<LadderPoint> points;  // ascending, each a measurement
    std::vector<double> regions;      // theirs, distinct
    std::vector<double> given;        // the capacities given, ascending, distinct
    std::vector<double> capacities;   // those the estimate uses
    JudgedLadder judged;
    bool open_top = false;  // found from a curve that stops short of 1G: no memory seen
    Verdict verdict;
    CurveVerdict curve;
    bool exclusive = false;  // the last cache holds its capacity beyond the level below's

    // Whether the curve carries level `i`: it shows the curve's latency.
    bool carried(size_t i) const
    {
        size_t f = verdict.fitted_as[i];
        if (f > verdict.kept.size() || curve.curve_level[f] == SIZE_MAX
            || curve.curve_level[f] >= curve.carried_below)
            return false;
        Finding kind = verdict.found[i].kind;
        return (kind == Finding::kLatency || kind == Finding::kDisagrees || kind == Finding::kRestsOn)
            && curve.carried[curve.curve_level[f]] != 0;
    }
};

// The points that are measurements (a latency of 0 or less says nothing of
// a level), ascending, and the capacities given, ascending and distinct.
void take_inputs(Estimate& e, const std::vector<LadderPoint>& ladder,
                 const std::vector<int64_t>& capacities_kb)
{
    for (const LadderPoint& p : ladder)
        if (p.latency_ns > 0 && std::isfinite(p.latency_ns) && p.region_kb > 0)
            e.points.push_back(p);
    std::sort(e.points.begin(), e.points.end(),
              [](const LadderPoint& a, const LadderPoint& b) { return a.region_kb < b.region_kb; });
    for (const LadderPoint& p : e.points)
        if (e.regions.empty() || e.regions.back() != static_cast<double>(p.region_kb))
            e.regions.push_back(static_cast<double>(p.region_kb));
    // Every judgement below is of these points: what does not change is worked out once.
    e.judged = judged_ladder(e.points);
    for (int64_t kb : capacities_kb)
        if (kb > 0)
            e.given.push_back(static_cast<double>(kb));
    std::sort(e.given.begin(), e.given.end());
    e.given.erase(std::unique(e.given.begin(), e.given.end()), e.given.end());
}

// The capacities: found from the curve, or the given ones as this run shows
// them, with the notes on steps found.
void place_capacities(Estimate& e)
{
    LevelReport& report = e.report;
    e.capacities = e.given;
    if (!e.regions.empty() && report.found_from_curve)
        e.capacities = find_capacities(e.judged.sums, e.regions);
    else if (!e.regions.empty() && !e.options.capacities_fixed)
        e.capacities = run_capacities(e.judged.sums, e.regions, e.given);

    if (report.found_from_curve && e.capacities.empty() && !e.points.empty())
        report.notes.push_back(
            "the curve shows no step from one level to the next: one latency for all its regions");
    if (report.found_from_curve && !e.options.huge_pages) {
        std::vector<int64_t> found;
        found.reserve(e.capacities.size());
        for (double c : e.capacities)
            found.push_back(static_cast<int64_t>(c));
        if (std::string note = found_steps_note(found); !note.empty())
            report.notes.push_back(note);
    }
    // Found from the curve, the level past the last step is memory only in a
    // ladder that reaches latladder's largest region; before it, it is a
    // cache whose end the run did not reach, and memory is not seen.
    e.open_top = report.found_from_curve && !e.regions.empty() && e.regions.back() < kLadderTopKb;
}

// With the capacities given, the L1's regions that are slower than its
// others beyond what the noise allows (kAgreeSteps times it) are set aside
// as disturbed before anything is judged: an L1 is indexed within the page,
// so a region inside it fills its sets evenly and no load misses; it has
// no soft step. Those slower than the median are fewer than half; the
// others are kLeastAgreeing or more.
bool set_aside_inside_l1(Estimate& e)
{
    if (e.report.found_from_curve || e.capacities.empty())
        return false;
    std::vector<double> inside;
    for (const LadderPoint& p : e.judged.points)
        if (static_cast<double>(p.region_kb) <= e.capacities.front())
            inside.push_back(p.latency_ns);
    const double typical = upper_median(inside);
    const double most = typical * (1 + kAgreeSteps * ladder_noise(e.judged));
    std::vector<char> aside(e.judged.points.size(), 0);
    size_t count = 0;
    for (size_t k = 0; k < e.judged.points.size(); ++k) {
        const LadderPoint& p = e.judged.points[k];
        if (static_cast<double>(p.region_kb) <= e.capacities.front() && p.latency_ns > most) {
            aside[k] = 1;
            ++count;
        }
    }
    if (count == 0 || inside.size() - count < kLeastAgreeing)
        return false;
    e.judged.set_aside = std::move(aside);
    return true;
}

// Of many `below` (descending), at most kMostTried spread evenly over the
// logarithm of their sizes, the largest first.
std::vector<double> tried_spread(const std::vector<double>& ascending)
{
    std::vector<double> below = ascending;
    if (below.size() <= kMostTried) {
        std::reverse(below.begin(), below.end());
        return below;
    }
    std::vector<double> spread;
    double top = std::log(below.back()), bottom = std::log(below.front());
    for (size_t k = 0; k < kMostTried; ++k) {
        double target = std::exp(top - (top - bottom) * static_cast<double>(k) / (kMostTried - 1));
        double at = *std::prev(std::upper_bound(below.begin(), below.end(), target * (1 + 1e-12)));
        if (spread.empty() || spread.back() != at)
            spread.push_back(at);
    }
    return spread;
}

// How many levels of the curve `curve` carries, from the smallest up to
// the first it does not.
size_t carried_count(const CurveVerdict& curve)
{
    return std::min(curve.carried_below, curve.carried.size());
}

// With the capacities given as they are (none found smaller), the last
// cache may be exclusive, a victim of the level below (as AMD's L3s are): it
// holds its capacity beyond what that level holds, so that a region fits in
// the two together. Taken where the curve with that end carries as many
// levels or more, all of them, leaving no region out, memory in one tier
// (a far tier's blend fits what the end moved would), and cuts what
// the inclusive fit leaves beyond the noise as a softer step must
// (kSofterFit); and noted.
void try_exclusive(Estimate& e)
{
    const size_t caches = e.given.size();
    // Only from a run the curve leaves no region out of: a disturbance the
    // end moved past may be what the exclusive fit cuts.
    if (e.report.found_from_curve || e.options.capacities_fixed || caches < 2 || e.capacities != e.given
        || !e.curve.fit.solved || !e.curve.left_out.empty()
        || e.given[caches - 2] < kLeastExclusiveShare * e.given.back())
        return;
    // What the noise alone leaves in the error of a fit over the points:
    // an exclusive cache must cut what the inclusive one leaves beyond it.
    const double levels = static_cast<double>(caches + 1);
    const double noise_error =
        std::max(0.0, static_cast<double>(e.points.size()) - levels) * e.curve.noise * e.curve.noise;
    const double beyond = e.curve.fit.error - noise_error;
    if (!(beyond > 0))
        return;
    std::vector<double> trial = e.capacities;
    trial.back() += trial[caches - 2];
    const bool top_is_memory = !e.open_top;
    Verdict verdict = judge_levels(e.judged, trial, top_is_memory);
    CurveVerdict curve = judge_curve(e.judged, verdict, top_is_memory, e.options.huge_pages);
    if (!curve.fit.solved || !curve.all_carried || carried_count(curve) < carried_count(e.curve)
        || !curve.left_out.empty() || !(curve.fit.error - noise_error < kSofterFit * beyond)
        || curve.fit.levels.back().tiered)
        return;
    e.capacities = std::move(trial);
    e.verdict = std::move(verdict);
    e.curve = std::move(curve);
    e.exclusive = true;
    e.report.notes.push_back(exclusive_note(level_name(caches - 1), static_cast<int64_t>(e.given.back()),
                                            level_name(caches - 2),
                                            static_cast<int64_t>(e.given[caches - 2])));
}

// A given cache whose regions do not agree with one latency may end lower,
// where the run's share or the TLB's reach ends: the largest region below
// where its regions agree, and the level above shows its latency or what it
// showed. Each one moved is noted.
void try_smaller_caches(Estimate& e)
{
    const bool top_is_memory = !e.open_top;
    const std::vector<double> judged_at = e.capacities;
    JudgeRoom room;  // for the quick looks at capacities tried
    for (size_t i = 0; i < e.given.size() && !e.report.found_from_curve && !e.options.capacities_fixed; ++i) {
        if (e.verdict.range[i].from_kb == 0 || e.carried(i))
            continue;
        double low = i == 0 ? 0 : e.capacities[i - 1];
        auto first = std::upper_bound(e.regions.begin(), e.regions.end(), low);
        auto end = std::lower_bound(first, e.regions.end(), e.capacities[i]);
        for (double candidate : tried_spread(std::vector<double>(first, end))) {
            std::vector<double> trial = e.capacities;
            trial[i] = candidate;
            // A quick look at the noise found so far, then the whole judgement.
            auto agrees = [&](const Verdict& tried) {
                bool above_kept = tried.found[i + 1].shown()
                    || (tried.found[i + 1] == e.verdict.found[i + 1]
                        && tried.range[i + 1] == e.verdict.range[i + 1]);
                return tried.found[i].shown() && above_kept;
            };
            if (!agrees(judge_levels(e.judged, trial, top_is_memory, e.verdict.band_noise, room)))
                continue;
            Verdict tried = judge_levels(e.judged, trial, top_is_memory);
            if (agrees(tried)) {
                e.capacities = std::move(trial);
                e.verdict = std::move(tried);
                break;
            }
        }
    }
    if (e.capacities != judged_at)
        e.curve = judge_curve(e.judged, e.verdict, top_is_memory, e.options.huge_pages);
    try_exclusive(e);
    for (size_t i = 0; i < e.given.size() && !e.report.found_from_curve; ++i)
        if (e.capacities[i] != e.given[i] && !(e.exclusive && i + 1 == e.given.size()))
            e.report.notes.push_back(smaller_note(level_name(i), static_cast<int64_t>(e.capacities[i]),
                                                  static_cast<int64_t>(e.given[i]), e.options.huge_pages));
}

// The rise note of level `level` (of index `i`), which the curve carries
// with a rise of its own, where it rises beyond the noise; "" else.
std::string rise_of(const Estimate& e, const LevelEstimate& level, size_t c)
{
    const CurveLevel& fitted_level = e.curve.fit.levels[c];
    if (!(fitted_level.rise > 0) || level.regions == 0)
        return "";
    const std::vector<LadderPoint>& points = e.points;
    auto above = [](double kb, const LadderPoint& p) { return kb < static_cast<double>(p.region_kb); };
    // From its first region to its last the fit stands on.
    auto last = std::upper_bound(points.begin(), points.end(), fitted_level.high, above);
    int64_t to_kb = last == points.begin() ? level.last_kb : std::prev(last)->region_kb;
    to_kb = std::min(to_kb, level.last_kb);
    // From the last region at or below where its rise starts.
    auto start = std::upper_bound(points.begin(), points.end(), fitted_level.low, above);
    int64_t from_kb = start == points.begin() ? level.first_kb : std::prev(start)->region_kb;
    from_kb = std::clamp(from_kb, level.first_kb, to_kb);
    // A region left out of the level is no end of its rise: the next one in
    // from either end that the fit stands on.
    auto left_out = [&e](int64_t kb) {
        return std::any_of(e.curve.left_out.begin(), e.curve.left_out.end(),
                           [kb](const LeftOutRegion& out) { return out.region_kb == kb; });
    };
    auto at = [&points](int64_t kb) {
        return std::lower_bound(points.begin(), points.end(), kb,
                                [](const LadderPoint& p, int64_t region) { return p.region_kb < region; });
    };
    while (from_kb < to_kb && left_out(from_kb))
        from_kb = std::next(at(from_kb))->region_kb;
    while (to_kb > from_kb && left_out(to_kb))
        to_kb = std::prev(at(to_kb))->region_kb;
    auto file_at = [&points](int64_t kb) {
        return std::lower_bound(points.begin(), points.end(), kb,
                                [](const LadderPoint& p, int64_t region) { return p.region_kb < region; })
            ->latency_ns;
    };
    LevelRise rise{from_kb,
                   level_latency_at(e.curve.fit, c, static_cast<double>(from_kb)),
                   to_kb,
                   level_latency_at(e.curve.fit, c, static_cast<double>(to_kb)),
                   static_cast<int64_t>(fitted_level.at),
                   file_at(from_kb),
                   file_at(to_kb),
                   std::binary_search(e.regions.begin(), e.regions.end(), std::round(fitted_level.at))};
    if (!(rise.to_ns > rise.from_ns * (1 + std::max(kRiseSteps * e.curve.noise, kLeastRise))))
        return "";
    return rise_note(level.name, rise, e.options.huge_pages, e.report.found_from_curve);
}

// Whether level `c` of the curve, memory, is given as two tiers: fitted so,
// the far one slower than the near one as a rise must be to be noted, on
// huge pages with capacities given. With capacities found from the curve
// the last cache may reach past the step found, and on 4 KiB pages page
// walks past the TLB's reach grow as a far tier does (what a load costs at
// 1G, walks and all, is then memory's number): both have a tier's shape.
bool stated_tiers(const Estimate& e, size_t c)
{
    const CurveLevel& fitted = e.curve.fit.levels[c];
    if (!fitted.tiered || e.report.found_from_curve || !e.options.huge_pages)
        return false;
    const double past_at = fitted.at > fitted.low ? 1 - fitted.low / fitted.at : 0;
    const double near = fitted.latency - fitted.rise * past_at;
    return near > 0 && near + fitted.rise > near * (1 + std::max(kRiseSteps * e.curve.noise, kLeastRise));
}

// Memory in two tiers, as the curve fits it: its number made the near
// tier's, the far one's given beside it, and the note that says so.
std::string tiers_of(const Estimate& e, LevelEstimate& level, size_t c)
{
    const CurveLevel& fitted = e.curve.fit.levels[c];
    const double past_at = fitted.at > fitted.low ? 1 - fitted.low / fitted.at : 0;
    MemoryTiers tiers{fitted.latency - fitted.rise * past_at, level.first_kb, 0, 0, 0, 0, {}};
    tiers.far_ns = tiers.near_ns + fitted.rise;
    tiers.far_from_kb = static_cast<int64_t>(fitted.low);
    for (const LadderPoint& p : e.points) {
        if (p.region_kb < level.first_kb)
            continue;
        if (static_cast<double>(p.region_kb) <= fitted.low) {
            tiers.near_last_kb = p.region_kb;
            ++tiers.near_regions;
        } else {
            tiers.past.push_back(p);
        }
    }
    level.latency_ns = tiers.near_ns;
    level.far_ns = tiers.far_ns;
    level.far_from_kb = tiers.far_from_kb;
    return tiers_note(tiers);
}

// Each level's row: the curve's number where it carries the level, else the
// flat fit's or the reason; with the regions left out of it, and the notes
// of the levels that rise inside themselves.
void make_rows(Estimate& e, std::vector<LeftOutRegion>& curve_left_out, std::vector<std::string>& rises)
{
    const Verdict& verdict = e.verdict;
    const size_t levels = e.capacities.size() + 1;
    for (size_t i = 0; i < levels; ++i) {
        bool top = i + 1 == levels;
        bool memory = top && !e.open_top;
        size_t f = verdict.fitted_as[i];
        bool fitted = f <= verdict.kept.size();
        // The points it was estimated from: those of its level in the fit,
        // or its own when it was merged into the level above.
        double low = fitted ? verdict.fit.low[f] : (i == 0 ? 0 : e.capacities[i - 1]);
        double high = kNoEnd;  // memory's level has no end
        if (!top)
            high = e.capacities[i];
        const std::string name = memory ? "memory" : level_name(i);
        LevelEstimate level{name,
                            top ? 0 : static_cast<int64_t>(e.capacities[i]),
                            top || e.report.found_from_curve ? 0 : static_cast<int64_t>(e.given[i]),
                            kNone,
                            0,
                            0,
                            0,
                            reason_text(verdict.found[i], name, verdict.range[i], e.options.huge_pages),
                            verdict.range[i],
                            {}};
        const bool on_curve = e.carried(i);
        if (on_curve) {
            level.missing.clear();
            level.range = {};
        }
        for (const LadderPoint& p : e.points) {
            double r = static_cast<double>(p.region_kb);
            if (r <= low || r > high)
                continue;
            if (level.regions++ == 0)
                level.first_kb = p.region_kb;
            level.last_kb = p.region_kb;
            if (on_curve) {
                for (const LeftOutRegion& out : e.curve.left_out)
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
            const size_t c = e.curve.curve_level[f];
            level.latency_ns = curve_latency(e.curve, c);
            if (memory && stated_tiers(e, c))
                rises.push_back(tiers_of(e, level, c));
            else if (std::string rise = rise_of(e, level, c); !rise.empty())
                rises.push_back(rise);
        } else if (level.missing.empty() && fitted) {
            level.latency_ns = verdict.fit.latency[f];
        }
        e.report.levels.push_back(level);
    }
    if (e.open_top) {
        LevelEstimate memory{"memory", 0, 0, kNone, 0, 0, 0, "", {}, {}};
        memory.missing = "not seen in this run: no region past " + size_text(e.regions.back())
            + "; with capacities found from the curve, memory shows only in a ladder that reaches "
            + size_text(kLadderTopKb);
        e.report.levels.push_back(memory);
    }
}

// The notes of the regions left out of each level, and of the curve's falls.
void note_left_out(Estimate& e, const std::vector<LeftOutRegion>& curve_left_out)
{
    LevelReport& report = e.report;
    // Regions left out of a level that has no latency are what its reason
    // shows: a fall from or to them is noted as any other.
    std::vector<int64_t> left_out;
    for (const LevelEstimate& level : report.levels) {
        const bool by_curve = !level.left_out_kb.empty()
            && std::any_of(curve_left_out.begin(), curve_left_out.end(), [&level](const LeftOutRegion& out) {
                   return out.region_kb == level.left_out_kb.front();
               });
        std::string note = level.left_out_kb.empty() ? ""
            : by_curve                               ? curve_left_out_note(level, e.points, curve_left_out)
                                                     : left_out_note(level, e.points);
        if (!note.empty())
            report.notes.push_back(note);
        for (std::string& fall : by_curve ? left_out_fall_notes(level, e.points, curve_left_out)
                                          : flat_fall_notes(level, e.points))
            report.notes.push_back(std::move(fall));
        left_out.insert(left_out.end(), level.left_out_kb.begin(), level.left_out_kb.end());
    }
    std::sort(left_out.begin(), left_out.end());
    if (std::string fall = fall_note(e.points, left_out, e.verdict.fall); !fall.empty())
        report.notes.push_back(fall);
}

// One estimate, the L1's slower regions set aside first or not.
LevelReport estimate_with(const std::vector<LadderPoint>& ladder, const std::vector<int64_t>& capacities_kb,
                          const LevelOptions& options, bool set_aside, bool* l1_rises = nullptr)
{
    Estimate e{options, {}, {}, {}, {}, {}, {}, false, {}, {}};
    e.report.found_from_curve = capacities_kb.empty();
    take_inputs(e, ladder, capacities_kb);
    place_capacities(e);
    if (set_aside && !set_aside_inside_l1(e))
        return {};
    // The flat fit judges the steps at the capacities; the curve real
    // hierarchies follow, at the capacities it kept, carries what it can.
    e.verdict = judge_levels(e.judged, e.capacities, !e.open_top);
    e.curve = judge_curve(e.judged, e.verdict, !e.open_top, options.huge_pages);
    try_smaller_caches(e);
    if (l1_rises != nullptr)
        *l1_rises = !e.capacities.empty() && rise_gently(e.judged, 0, e.capacities.front(), e.verdict.fall);
    std::vector<LeftOutRegion> curve_left_out;  // of the levels the curve carries
    std::vector<std::string> rises;             // their notes, of those that rise inside themselves
    make_rows(e, curve_left_out, rises);
    e.report.notes.insert(e.report.notes.end(), rises.begin(), rises.end());
    note_left_out(e, curve_left_out);
    return e.report;
}

}  // namespace

LevelReport estimate_levels(const std::vector<LadderPoint>& ladder, const std::vector<int64_t>& capacities_kb,
                            const LevelOptions& options)
{
    bool l1_rises = false;
    LevelReport report = estimate_with(ladder, capacities_kb, options, false, &l1_rises);
    // A soft step into the level above is read where the L1's regions rise
    // gently (as a soft step, or page walks, may make them), or where it
    // shows a latency its regions bear (none below all of them by more than
    // the least noise); where they jump and the L1 shows none, or one below
    // every region, it is read
    // again with its slower regions set aside as disturbed: an L1 has no
    // step steeper than the curve's inside itself.
    if (capacities_kb.empty() || report.levels.empty() || l1_rises)
        return report;
    const LevelEstimate& l1 = report.levels.front();
    double fastest = kNoEnd;
    for (const LadderPoint& p : ladder)
        if (p.region_kb >= l1.first_kb && p.region_kb <= l1.last_kb && p.latency_ns > 0)
            fastest = std::min(fastest, p.latency_ns);
    if (l1.missing.empty() && l1.latency_ns * (1 + kLeastNoise) >= fastest)
        return report;
    LevelReport aside = estimate_with(ladder, capacities_kb, options, true);
    return !aside.levels.empty() && aside.levels.front().missing.empty() ? aside : report;
}
