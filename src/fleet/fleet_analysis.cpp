#include "fleet_analysis.h"

#include <algorithm>

#include "caches/cache_sizes.h"

namespace {

bool overlaps(const OutlierStretch& stretch, int64_t first_kb, int64_t last_kb)
{
    return stretch.first_kb <= last_kb && first_kb <= stretch.last_kb;
}

// Whether the machine's own level rows show the stretch: a cache of
// another capacity, or a level of its regions off the kind's on the same
// side.
bool shown_by_levels(const OutlierStretch& stretch, const std::vector<LevelDifference>& levels,
                     const std::vector<StepDifference>& steps, const std::vector<RegionBand>& bands)
{
    // A stretch as long as a level's regions is one by itself.
    if (stretch.regions >= kShownRegions)
        return true;
    // A cache of another capacity shows the stretch that covers most of the
    // fleet's regions between the two capacities.
    for (const StepDifference& step : steps) {
        const int64_t low = std::min(step.capacity_kb, step.fleet_kb),
                      high = std::max(step.capacity_kb, step.fleet_kb);
        size_t between = 0, covered = 0;
        for (const RegionBand& band : bands)
            if (band.region_kb > low && band.region_kb <= high) {
                ++between;
                covered += band.region_kb >= stretch.first_kb && band.region_kb <= stretch.last_kb;
            }
        if (between > 0 && 2 * covered > between)
            return true;
    }
    return std::any_of(levels.begin(), levels.end(), [&](const LevelDifference& level) {
        return level.slower == stretch.slower && overlaps(stretch, level.first_kb, level.last_kb);
    });
}

std::vector<int64_t> disturbed_within(const OutlierStretch& stretch, const std::vector<int64_t>& disturbed_kb)
{
    std::vector<int64_t> within;
    for (int64_t region : disturbed_kb)
        if (region >= stretch.first_kb && region <= stretch.last_kb)
            within.push_back(region);
    return within;
}

// Whether most of the level's regions of the machine lie on the side of
// the band's median its row does, by half the least share or more: a
// level that is slower (or faster) as a whole, not a few regions of it.
bool level_shifted(const FleetMachine& machine, const LevelDifference& level,
                   const std::vector<RegionBand>& bands)
{
    size_t regions = 0, shifted = 0;
    for (const CurvePoint& p : machine.curve) {
        if (p.region_kb < level.first_kb || p.region_kb > level.last_kb
            || std::binary_search(machine.left_out_kb.begin(), machine.left_out_kb.end(), p.region_kb))
            continue;
        auto band =
            std::lower_bound(bands.begin(), bands.end(), p.region_kb,
                             [](const RegionBand& b, int64_t region) { return b.region_kb < region; });
        if (band == bands.end() || band->region_kb != p.region_kb || !(band->median_ns > 0))
            continue;
        ++regions;
        const double off = p.median_ns / band->median_ns - 1;
        shifted += level.slower ? off > kLeastShare / 2 : off < -kLeastShare / 2;
    }
    return 2 * shifted > regions;
}

// Whether the machine's own curve bears out a cache of another capacity.
// A smaller one leaves the machine slower past both capacities too (the
// share it lacks is missing there as well, less and less as the region
// grows), a larger one faster: at the fleet's first region past both it
// lies outside the band on the cache's side, and at the next one still
// off the median on that side by kLeastShare or more (the band's spread
// may hold it there). Where it does not, or such a region is one its
// levels left out, the stretch is no cache's but regions that stand off
// the curve and come back: what a disturbance makes, not a curve of
// levels. A ladder that ends before them cannot tell: the step stands.
bool step_borne_out(const StepDifference& step, const FleetMachine& machine,
                    const std::vector<RegionBand>& bands)
{
    const int64_t past = std::max(step.capacity_kb, step.fleet_kb);
    const bool slower = step.capacity_kb < step.fleet_kb;
    auto next = std::upper_bound(bands.begin(), bands.end(), past,
                                 [](int64_t region, const RegionBand& b) { return region < b.region_kb; });
    for (size_t k = 0; k < 2 && next != bands.end(); ++k, ++next) {
        if (std::binary_search(machine.left_out_kb.begin(), machine.left_out_kb.end(), next->region_kb))
            return false;
        auto own = std::find_if(machine.curve.begin(), machine.curve.end(),
                                [&](const CurvePoint& p) { return p.region_kb == next->region_kb; });
        if (own == machine.curve.end() || !(next->median_ns > 0))
            return false;
        const double off = own->median_ns / next->median_ns - 1;
        if ((slower ? off : -off) <= kLeastShare || (k == 0 && !outside_band(own->median_ns, *next)))
            return false;
    }
    return true;
}

void judge_kind(const std::vector<FleetMachine>& machines, size_t kind_index, const KindAnalysis& kind,
                const std::vector<std::vector<double>>& ratios, FleetAnalysis& analysis)
{
    for (size_t m = 0; m < kind.machines.size(); ++m) {
        const size_t i = kind.machines[m];
        const FleetMachine& machine = machines[i];
        std::vector<LevelDifference> levels =
            level_differences(machine.levels, ratios[m], kind.levels, kind.spreads);
        for (LevelDifference& level : levels)
            level.by_itself = level.by_itself && level_shifted(machine, level, kind.bands);
        std::vector<StepDifference> steps;
        for (const StepDifference& step : step_differences(machine.levels, kind.levels))
            if (step_borne_out(step, machine, kind.bands))
                steps.push_back(step);
        NamedMachine named{i, kind_index, {}, levels, {}, false};
        for (OutlierStretch& stretch : outlier_stretches(machine.curve, kind.bands, machine.left_out_kb)) {
            if (shown_by_levels(stretch, levels, steps, kind.bands))
                named.stretches.push_back(stretch);
            else
                analysis.not_named.push_back({i, stretch, NotNamedReason::kUnshown, {}});
        }
        // The stretches that lie outside only with the regions its own
        // levels left out.
        if (!machine.left_out_kb.empty())
            for (const OutlierStretch& stretch : outlier_stretches(machine.curve, kind.bands)) {
                std::vector<int64_t> within = disturbed_within(stretch, machine.left_out_kb);
                if (!within.empty())
                    analysis.not_named.push_back({i, stretch, NotNamedReason::kDisturbed, std::move(within)});
            }
        if (named.stretches.empty()
            && std::none_of(named.levels.begin(), named.levels.end(),
                            [](const LevelDifference& l) { return l.by_itself; }))
            continue;
        named.steps = std::move(steps);
        // Slower where a stretch or a level row is; a smaller cache decides
        // only where neither says.
        const bool slower_stretch = std::any_of(named.stretches.begin(), named.stretches.end(),
                                                [](const OutlierStretch& s) { return s.slower; });
        const bool slower_level = std::any_of(named.levels.begin(), named.levels.end(),
                                              [](const LevelDifference& l) { return l.slower; });
        const bool smaller_cache =
            std::any_of(named.steps.begin(), named.steps.end(),
                        [](const StepDifference& s) { return s.capacity_kb < s.fleet_kb; });
        named.slower = slower_stretch || slower_level
            || (named.stretches.empty() && named.levels.empty() && smaller_cache);
        analysis.named.push_back(std::move(named));
    }
}

}  // namespace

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
        std::vector<const std::vector<CurvePoint>*> curves;
        std::vector<const std::vector<int64_t>*> left_out;
        std::vector<const LevelReport*> levels;
        for (size_t m : k.machines) {
            curves.push_back(&machines[m].curve);
            left_out.push_back(&machines[m].left_out_kb);
            levels.push_back(&machines[m].levels);
        }
        k.bands = fleet_bands(curves, left_out);
        k.levels = fleet_levels(levels);
        std::vector<std::vector<double>> ratios;
        ratios.reserve(k.machines.size());
        for (size_t m : k.machines)
            ratios.push_back(
                level_ratios(machines[m].levels, machines[m].curve, machines[m].left_out_kb, k.bands));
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
    for (const OutlierStretch& stretch : named.stretches)
        parts += (parts.empty() ? "" : "; ") + stretch_text(stretch);
    for (const LevelDifference& level : named.levels)
        parts += (parts.empty() ? "" : "; ") + level_difference_text(level);
    for (const StepDifference& step : named.steps)
        parts += (parts.empty() ? "" : "; ") + step_text(step);
    return parts;
}

std::string faster_causes(const NamedMachine& named)
{
    const bool l1 = std::any_of(named.levels.begin(), named.levels.end(),
                                [](const LevelDifference& l) { return l.level == "L1" && !l.slower; });
    return l1 ? "may be another clock or another part"
              : "may be huge pages (no page walks past the TLB's reach), faster memory or another part";
}

std::string not_named_detail(const NotNamedStretch& stretch)
{
    std::string text = stretch_text(stretch.stretch) + ": ";
    if (stretch.reason == NotNamedReason::kUnshown)
        return text
            + "no level row of it lies outside the fleet's there; cannot be judged there: repeat its run";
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
