#include "fleet_analysis.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>

#include "caches/cache_sizes.h"

namespace {

bool overlaps(const OutlierStretch& stretch, int64_t first_kb, int64_t last_kb)
{
    return stretch.first_kb <= last_kb && first_kb <= stretch.last_kb;
}

// Whether every run of a machine of two runs or more lies outside the band
// at each region of the stretch, on its side: a difference its own runs
// agree on, which a rerun would not change.
bool runs_agree(const OutlierStretch& stretch, const FleetMachine& machine,
                const std::vector<RegionBand>& bands)
{
    if (machine.run_range.size() != machine.curve.size())
        return false;
    for (size_t p = 0; p < machine.curve.size(); ++p) {
        const int64_t region = machine.curve[p].region_kb;
        if (region < stretch.first_kb || region > stretch.last_kb)
            continue;
        auto band = std::lower_bound(bands.begin(), bands.end(), region,
                                     [](const RegionBand& b, int64_t r) { return b.region_kb < r; });
        if (band == bands.end() || band->region_kb != region)
            continue;
        const double nearest =
            stretch.slower ? machine.run_range[p].lowest_ns : machine.run_range[p].highest_ns;
        if (!outside_band(nearest, *band) || (nearest > band->median_ns) != stretch.slower)
            return false;
    }
    return true;
}

std::vector<int64_t> disturbed_within(const OutlierStretch& stretch, const std::vector<int64_t>& disturbed_kb)
{
    std::vector<int64_t> within;
    for (int64_t region : disturbed_kb)
        if (region >= stretch.first_kb && region <= stretch.last_kb)
            within.push_back(region);
    return within;
}

// Whether more than `share` of the level's regions of the machine lie on
// the side of the band's median its row does, by kShiftedShare or more: a
// level that is slower (or faster) as a whole, not a few regions of it.
bool level_shifted(const FleetMachine& machine, const std::vector<int64_t>& left_out_kb,
                   const LevelDifference& level, const std::vector<RegionBand>& bands, double share)
{
    size_t regions = 0, shifted = 0;
    for (const CurvePoint& p : machine.curve) {
        if (p.region_kb < level.first_kb || p.region_kb > level.last_kb
            || std::binary_search(left_out_kb.begin(), left_out_kb.end(), p.region_kb))
            continue;
        auto band =
            std::lower_bound(bands.begin(), bands.end(), p.region_kb,
                             [](const RegionBand& b, int64_t region) { return b.region_kb < region; });
        if (band == bands.end() || band->region_kb != p.region_kb || !(band->median_ns > 0))
            continue;
        ++regions;
        const double off = p.median_ns / band->median_ns - 1;
        shifted += level.slower ? off > kShiftedShare : off < -kShiftedShare;
    }
    return regions > 0 && static_cast<double>(shifted) > share * static_cast<double>(regions);
}

// Whether the machine's own curve bears out a cache of another capacity.
// A smaller one leaves the machine slower past both capacities too (the
// share it lacks is missing there as well, less and less as the region
// grows), a larger one faster: at the fleet's first region past both it
// lies outside the band on the cache's side, and at the next one still
// off the median on that side by kLeastShare shrunk by the ratio of the
// two regions, down to kShiftedShare (the band's spread may hold it
// there; the share it lacks is a share of the region, less of a larger one). Where it does not, or such a
// region is one its levels left out, the stretch is no cache's but regions that stand off the curve and come
// back: what a disturbance makes, not a curve of levels. A ladder that ends before them cannot tell: the step
// stands.
bool step_borne_out(const StepDifference& step, const FleetMachine& machine,
                    const std::vector<int64_t>& left_out_kb, const std::vector<RegionBand>& bands)
{
    const int64_t past = std::max(step.capacity_kb, step.fleet_kb);
    const bool slower = step.capacity_kb < step.fleet_kb;
    auto next = std::upper_bound(bands.begin(), bands.end(), past,
                                 [](int64_t region, const RegionBand& b) { return region < b.region_kb; });
    // A step moved by less than kShapeFactor, as noise or a disturbance
    // past it may move one, needs one region more.
    const bool small_move = static_cast<double>(past)
        < kShapeFactor * static_cast<double>(std::min(step.capacity_kb, step.fleet_kb));
    const size_t regions = kBorneRegions + (small_move ? 1 : 0);
    const int64_t first_kb = next == bands.end() ? 0 : next->region_kb;
    for (size_t k = 0; k < regions && next != bands.end(); ++k, ++next) {
        if (std::binary_search(left_out_kb.begin(), left_out_kb.end(), next->region_kb))
            return false;
        auto own = std::find_if(machine.curve.begin(), machine.curve.end(),
                                [&](const CurvePoint& p) { return p.region_kb == next->region_kb; });
        if (own == machine.curve.end() || !(next->median_ns > 0))
            return false;
        const double off = own->median_ns / next->median_ns - 1;
        // The share a cache lacks is a share of the region: past the first
        // region it shows less in proportion, down to kShiftedShare.
        const double fading =
            kLeastShare * static_cast<double>(first_kb) / static_cast<double>(next->region_kb);
        const double least = k < kBorneRegions ? std::max(kShiftedShare, fading) : kShiftedShare;
        if ((slower ? off : -off) <= least || (k == 0 && !outside_band(own->median_ns, *next)))
            return false;
    }
    return true;
}

// A smaller cache that the machine's curve shows where its own levels do
// not (their steps found elsewhere, or within the kind's spread of them): a
// stretch slower than the band that starts inside one of the kind's caches
// and runs on past its capacity, borne out there as a step is
// (step_borne_out). The machine's capacity is taken as the region before
// the stretch.
std::optional<StepDifference> step_of_stretches(const FleetMachine& machine,
                                                const std::vector<int64_t>& left_out_kb,
                                                const KindAnalysis& kind)
{
    for (const OutlierStretch& stretch : outlier_stretches(machine.curve, kind.bands, left_out_kb)) {
        if (!stretch.slower)
            continue;
        int64_t below = 0;
        for (const FleetLevel& level : kind.levels) {
            if (level.name == "memory" || level.capacity_kb <= 0)
                continue;
            const bool inside = stretch.first_kb > below && stretch.first_kb <= level.capacity_kb
                && stretch.last_kb > level.capacity_kb;
            below = level.capacity_kb;
            if (!inside)
                continue;
            auto before = std::lower_bound(kind.bands.begin(), kind.bands.end(), stretch.first_kb,
                                           [](const RegionBand& b, int64_t r) { return b.region_kb < r; });
            if (before == kind.bands.begin())
                continue;
            const StepDifference step{level.name, std::prev(before)->region_kb, level.capacity_kb};
            if (step_borne_out(step, machine, left_out_kb, kind.bands))
                return step;
        }
    }
    return std::nullopt;
}

// The cause of a named machine, by the first of its evidence in the order
// of DifferenceCause.
// Whether the machine is slower only past the kind's last cache, at
// stretches whose excess fades before the ladder ends: at the kind's two
// largest regions it lies off by less than kFadedShare of what it does at
// the stretch's furthest. A machine whose memory is slower is slowest there.
bool fading_past_last_cache(const NamedMachine& named, const FleetMachine& machine, const KindAnalysis& kind,
                            int64_t last_cache_kb)
{
    if (named.stretches.empty() || kind.bands.size() < 2 || machine.curve.size() < 2 || last_cache_kb <= 0)
        return false;
    // Its excess over the kind's last two regions, against the noise of one.
    double top_off = 0;
    for (size_t k = 1; k <= 2; ++k) {
        const RegionBand& band = kind.bands[kind.bands.size() - k];
        const CurvePoint& own = machine.curve[machine.curve.size() - k];
        if (own.region_kb != band.region_kb || !(band.median_ns > 0))
            return false;
        top_off += (own.median_ns / band.median_ns - 1) / 2;
    }
    const RegionBand& top = kind.bands.back();
    return std::all_of(named.stretches.begin(), named.stretches.end(), [&](const OutlierStretch& s) {
        return s.slower && s.first_kb > last_cache_kb && s.at_kb < top.region_kb
            && top_off < kFadedShare * (s.latency_ns / s.fleet_ns - 1);
    });
}

DifferenceCause cause_of(const NamedMachine& named, const FleetMachine& machine, const KindAnalysis& kind)
{
    if (!named.steps.empty())
        return DifferenceCause::kCache;
    int64_t last_cache_kb = 0;
    for (const FleetLevel& l : kind.levels)
        if (l.name != "memory")
            last_cache_kb = std::max(last_cache_kb, l.capacity_kb);
    if (fading_past_last_cache(named, machine, kind, last_cache_kb))
        return DifferenceCause::kLastCacheShare;
    auto level = [&](auto test) { return std::any_of(named.levels.begin(), named.levels.end(), test); };
    if (level([](const LevelDifference& l) { return l.level == "L1"; }))
        return DifferenceCause::kClock;
    if (level([](const LevelDifference& l) { return l.level != "memory"; }))
        return DifferenceCause::kCacheLatency;
    if (level([](const LevelDifference& l) { return l.level == "memory"; }))
        return DifferenceCause::kPastCaches;
    // Stretches past the kind's last cache alone: memory's regions, though
    // its row gives no number to compare.
    if (last_cache_kb > 0 && !named.stretches.empty()
        && std::all_of(named.stretches.begin(), named.stretches.end(),
                       [&](const OutlierStretch& s) { return s.first_kb > last_cache_kb; }))
        return DifferenceCause::kPastCaches;
    return DifferenceCause::kRegions;
}

// The machine's regions its own levels left out, less those its kind keeps.
std::vector<int64_t> judged_left_out(const FleetMachine& machine, const std::vector<int64_t>& kept_kb)
{
    std::vector<int64_t> left_out;
    std::set_difference(machine.left_out_kb.begin(), machine.left_out_kb.end(), kept_kb.begin(),
                        kept_kb.end(), std::back_inserter(left_out));
    return left_out;
}

void judge_kind(const std::vector<FleetMachine>& machines, size_t kind_index, const KindAnalysis& kind,
                const std::vector<std::vector<double>>& ratios, FleetAnalysis& analysis)
{
    for (size_t m = 0; m < kind.machines.size(); ++m) {
        const size_t i = kind.machines[m];
        const FleetMachine& machine = machines[i];
        const std::vector<int64_t> left_out = judged_left_out(machine, kind.kept_kb);
        // Its caches first: a step that moves is the cache's, whatever
        // memory shows past it.
        // With capacities given, the regions its levels leave out count
        // for its steps: the fit cannot move a step, and the regions past a
        // cache smaller than given lie off its curve.
        const std::vector<int64_t> none;
        const std::vector<int64_t>& step_left_out = machine.levels.found_from_curve ? left_out : none;
        std::vector<StepDifference> steps;
        for (const StepDifference& step : step_differences(machine.levels, kind.levels))
            if (step_borne_out(step, machine, step_left_out, kind.bands))
                steps.push_back(step);
        if (steps.empty())
            if (std::optional<StepDifference> step = step_of_stretches(machine, step_left_out, kind))
                steps.push_back(*step);
        std::vector<LevelDifference> levels =
            level_differences(machine.levels, ratios[m], kind.levels, kind.spreads);
        if (!steps.empty()) {
            // The levels past its first step move with the step.
            const std::string& first = steps.front().level;
            auto past = std::find_if(machine.levels.levels.begin(), machine.levels.levels.end(),
                                     [&](const LevelEstimate& l) { return l.name == first; });
            std::erase_if(levels, [&](const LevelDifference& l) {
                auto at = std::find_if(machine.levels.levels.begin(), machine.levels.levels.end(),
                                       [&](const LevelEstimate& e) { return e.name == l.level; });
                return at > past;
            });
        }
        // Its levels whose regions lie mostly off the band on one side, as
        // a whole, though their ratio is inside the kind's spread (a level
        // 7% faster on huge pages): each shows a stretch of them on its side.
        std::vector<LevelDifference> shifted;
        for (size_t l = 0; l < machine.levels.levels.size(); ++l) {
            const LevelEstimate& level = machine.levels.levels[l];
            if (!std::isfinite(ratios[m][l]) || !comparable_level(machine.levels, kind.levels, l))
                continue;
            LevelDifference whole{level.name,    level.latency_ns, NAN,  ratios[m][l], 1, level.first_kb,
                                  level.last_kb, ratios[m][l] > 1, false};
            if (level_shifted(machine, left_out, whole, kind.bands, kShowingShare))
                shifted.push_back(std::move(whole));
        }
        for (LevelDifference& level : levels)
            level.by_itself = std::fabs(level.ratio - level.kind_ratio) > kLevelShare * level.kind_ratio
                && level_shifted(machine, left_out, level, kind.bands, kByItselfShare);
        NamedMachine named{i, kind_index, {}, levels, {}, false, DifferenceCause::kRegions, false, ""};
        std::vector<OutlierStretch> unshown;
        for (OutlierStretch& stretch : outlier_stretches(machine.curve, kind.bands, left_out)) {
            if (shown_by_levels(stretch, levels, shifted, steps))
                named.stretches.push_back(stretch);
            else if (runs_agree(stretch, machine, kind.bands)) {
                named.stretches.push_back(stretch);
                named.runs_agree = true;
            } else
                unshown.push_back(stretch);
        }
        // The stretches that lie outside only with the regions its own
        // levels left out.
        if (!left_out.empty())
            for (const OutlierStretch& stretch : outlier_stretches(machine.curve, kind.bands)) {
                std::vector<int64_t> within = disturbed_within(stretch, left_out);
                if (!within.empty())
                    analysis.not_named.push_back({i, stretch, NotNamedReason::kDisturbed, std::move(within)});
            }
        const bool by_level = std::any_of(named.levels.begin(), named.levels.end(),
                                          [](const LevelDifference& l) { return l.by_itself; });
        if (named.stretches.empty() && !by_level && steps.empty()) {
            for (const OutlierStretch& stretch : unshown)
                analysis.not_named.push_back({i, stretch, NotNamedReason::kUnshown, {}});
            continue;
        }
        // A machine named for a cause: a stretch of it its evidence does
        // not show is no rerun's to tell apart, and is not listed.
        named.steps = std::move(steps);
        // Slower where a stretch, a level row or a smaller cache (borne out
        // by its curve being slower past it) is.
        const bool slower_stretch = std::any_of(named.stretches.begin(), named.stretches.end(),
                                                [](const OutlierStretch& s) { return s.slower; });
        const bool slower_level = std::any_of(named.levels.begin(), named.levels.end(),
                                              [](const LevelDifference& l) { return l.slower; });
        const bool smaller_cache =
            std::any_of(named.steps.begin(), named.steps.end(),
                        [](const StepDifference& s) { return s.capacity_kb < s.fleet_kb; });
        named.slower = slower_stretch || slower_level || smaller_cache;
        named.cause = cause_of(named, machine, kind);
        for (const LevelEstimate& level : machine.levels.levels)
            if (level.name != "memory")
                named.last_cache = level.name;
        analysis.named.push_back(std::move(named));
    }
}

}  // namespace

bool shown_by_levels(const OutlierStretch& stretch, const std::vector<LevelDifference>& levels,
                     const std::vector<LevelDifference>& shifted, const std::vector<StepDifference>& steps)
{
    // A stretch as long as a level's regions is one by itself.
    if (stretch.regions >= kShownRegions)
        return true;
    // A smaller cache leaves the machine slower at every region past its
    // capacity (less and less as the region grows), a larger one faster.
    for (const StepDifference& step : steps)
        if (stretch.slower == (step.capacity_kb < step.fleet_kb)
            && stretch.last_kb > std::min(step.capacity_kb, step.fleet_kb))
            return true;
    auto shows = [&](const LevelDifference& level) {
        return level.slower == stretch.slower && overlaps(stretch, level.first_kb, level.last_kb);
    };
    return std::any_of(levels.begin(), levels.end(), shows)
        || std::any_of(shifted.begin(), shifted.end(), shows);
}

FleetAnalysis analyse_fleet(const std::vector<FleetMachine>& machines)
{
    FleetAnalysis analysis;
    std::vector<CacheShape> shapes;
    std::vector<std::vector<std::vector<double>>> kind_ratios;  // per kind, per machine of it: level_ratios
    for (size_t i = 0; i < machines.size(); ++i) {
        if (!machines[i].unjudged.empty()) {
            analysis.unjudged.push_back(i);
            continue;
        }
        analysis.judged.push_back(i);
        shapes.push_back(cache_shape(machines[i].levels));
    }
    for (const FleetKind& kind : fleet_kinds(shapes, kLeastMachines)) {
        KindAnalysis k;
        for (size_t m : kind.machines)
            k.machines.push_back(analysis.judged[m]);
        std::sort(k.machines.begin(), k.machines.end());
        k.example = analysis.judged[kind.example];
        k.own = kind.own;
        k.shape = shapes[kind.example];
        // The regions most of its machines leave out are the kind's own.
        std::map<int64_t, size_t> leaving;
        for (size_t m : k.machines)
            for (int64_t region : machines[m].left_out_kb)
                ++leaving[region];
        for (const auto& [region, count] : leaving)
            if (static_cast<double>(count) >= kKindLeftOutShare * static_cast<double>(k.machines.size()))
                k.kept_kb.push_back(region);
        std::vector<std::vector<int64_t>> judged(k.machines.size());
        std::vector<const std::vector<CurvePoint>*> curves;
        std::vector<const std::vector<int64_t>*> left_out;
        std::vector<const LevelReport*> levels;
        for (size_t m = 0; m < k.machines.size(); ++m) {
            const FleetMachine& machine = machines[k.machines[m]];
            judged[m] = judged_left_out(machine, k.kept_kb);
            curves.push_back(&machine.curve);
            left_out.push_back(&judged[m]);
            levels.push_back(&machine.levels);
        }
        k.bands = fleet_bands(curves, left_out);
        k.levels = fleet_levels(levels);
        std::vector<std::vector<double>> ratios;
        ratios.reserve(k.machines.size());
        for (size_t m = 0; m < k.machines.size(); ++m) {
            const FleetMachine& machine = machines[k.machines[m]];
            ratios.push_back(level_ratios(machine.levels, machine.curve, judged[m], k.bands));
        }
        k.spreads = level_spreads(levels, ratios, k.levels);
        k.robust = k.machines.size() >= kLeastMachines;
        analysis.kinds.push_back(std::move(k));
        kind_ratios.push_back(std::move(ratios));
    }
    for (size_t k = 0; k < analysis.kinds.size(); ++k)
        if (analysis.kinds[k].robust)
            judge_kind(machines, k, analysis.kinds[k], kind_ratios[k], analysis);
    auto by_machine = [](const auto& a, const auto& b) { return a.machine < b.machine; };
    std::stable_sort(analysis.named.begin(), analysis.named.end(), by_machine);
    std::stable_sort(analysis.not_named.begin(), analysis.not_named.end(), by_machine);
    return analysis;
}

size_t named_slower(const FleetAnalysis& analysis)
{
    return static_cast<size_t>(std::count_if(analysis.named.begin(), analysis.named.end(),
                                             [](const NamedMachine& n) { return n.slower; }));
}

size_t named_faster(const FleetAnalysis& analysis)
{
    return analysis.named.size() - named_slower(analysis);
}

std::string named_detail(const NamedMachine& named)
{
    std::string parts;
    for (const StepDifference& step : named.steps)
        parts += (parts.empty() ? "" : "; ") + step_text(step);
    for (const OutlierStretch& stretch : named.stretches)
        parts += (parts.empty() ? "" : "; ") + stretch_text(stretch);
    for (const LevelDifference& level : named.levels)
        parts += (parts.empty() ? "" : "; ") + level_difference_text(level);
    return parts;
}

std::string difference_causes(const NamedMachine& named)
{
    switch (named.cause) {
    case DifferenceCause::kCache: {
        const StepDifference& step = named.steps.front();
        if (step.capacity_kb < step.fleet_kb)
            return "its " + step.level
                + " holds less than its kind's: part of it disabled, a smaller share of it, "
                  "or another part";
        // On 4 KiB pages the walks past the TLB's reach end the curve's last
        // cache early; on huge pages it shows whole.
        if (!named.slower && step.level == named.last_cache)
            return "its " + step.level
                + " shows more than its kind's and it is faster past it: may be huge pages "
                  "(no page walks past the TLB's reach), a larger share of it, or another part";
        return "its " + step.level + " holds more than its kind's: a larger share of it, or another part";
    }
    case DifferenceCause::kLastCacheShare:
        return "slower past its kind's last cache, less and less to the ladder's end, as a smaller share of "
               "its "
            + named.last_cache
            + " makes it (part of it disabled, or another part); memory slower would be slowest at the end";
    case DifferenceCause::kClock: return "may be another clock or another part";
    case DifferenceCause::kCacheLatency:
        // Huge pages spare the walks of a cache's regions past the TLB's reach.
        return named.slower
            ? "may be another clock, another part, or a cache disabled in part"
            : "may be huge pages (no page walks past the TLB's reach), another clock or another part";
    case DifferenceCause::kPastCaches:
        return named.slower
            ? "may be slower memory (its DIMMs, their speed or how they are fitted), dearer page walks (no "
              "huge pages where its kind has them) or another part"
            : "may be huge pages (no page walks past the TLB's reach), faster memory or another part";
    case DifferenceCause::kRegions: break;
    }
    return named.runs_agree
        ? "its runs agree there; may be another part or a cause past its levels"
        : "as long as a level's regions; repeat its run to tell a disturbance from the machine";
}

std::string not_named_detail(const NotNamedStretch& stretch)
{
    std::string text = stretch_text(stretch.stretch) + ": ";
    if (stretch.reason == NotNamedReason::kUnshown)
        return text
            + "no level row of it lies outside the fleet's there, and one run shows it; cannot be judged "
              "there: repeat its run";
    std::string regions;
    for (size_t i = 0; i < stretch.disturbed_kb.size(); ++i)
        regions += (i == 0                                     ? ""
                        : i + 1 == stretch.disturbed_kb.size() ? " and "
                                                               : ", ")
            + size_label(stretch.disturbed_kb[i]);
    text += "its own level rows leave ";
    text += regions;
    text += " out of their latencies (their notes say why); judged without ";
    text += stretch.disturbed_kb.size() == 1 ? "it" : "them";
    return text;
}
