/*
 * Reduces the level reports of a group of machines to one summary per level name, then finds the
 * caches and levels where one machine departs from it. fleet_levels comes first, since its entries
 * are what the other steps look levels up in by name. Cache capacities are compared directly
 * against those entries, while latencies go through level_ratios for each machine, level_spreads
 * over all of them and level_differences for one machine at a time. Nothing is kept between calls:
 * the results are tied together by position, ratios to a machine's levels and spreads to the
 * fleet's entries, so neither list may be reordered or filtered on its own.
 */
#include "fleet_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "caches/cache_sizes.h"
#include "fleet_bands.h"
#include "fleet_outliers.h"

std::vector<FleetLevel> fleet_levels(const std::vector<const LevelReport*>& machines)
{
    // The level names in order: the caches by their number, memory last.
    std::vector<std::string> names;
    for (const LevelReport* machine : machines)
        for (const LevelEstimate& level : machine->levels)
            if (std::find(names.begin(), names.end(), level.name) == names.end())
                names.push_back(level.name);
    // The number is compared as a number, so L10 would follow L2, which plain text order would not
    // give. A name that is neither a cache nor memory gets 999 and lands just before memory.
    auto rank = [](const std::string& name) {
        return name == "memory"                 ? 1000
            : name.size() > 1 && name[0] == 'L' ? std::atoi(name.c_str() + 1)
                                                : 999;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });

    std::vector<FleetLevel> levels;
    for (const std::string& name : names) {
        std::vector<int64_t> capacities;
        std::vector<double> latencies;
        size_t count = 0;
        for (const LevelReport* machine : machines)
            for (const LevelEstimate& level : machine->levels) {
                if (level.name != name)
                    continue;
                ++count;
                // A capacity of 0 means the end of the cache was not reached. It counts the
                // machine as having the level but must stay out of the median, which it would pull
                // down.
                if (level.capacity_kb > 0)
                    capacities.push_back(level.capacity_kb);
                if (level.missing.empty() && std::isfinite(level.latency_ns))
                    latencies.push_back(level.latency_ns);
            }
        int64_t capacity = 0;
        if (!capacities.empty()) {
            std::sort(capacities.begin(), capacities.end());
            // The lower middle is a capacity some machine really shows, never an average of two:
            // 1024, 1280, 2048 and 2048 give index 1, so 1280.
            capacity = capacities[(capacities.size() - 1) / 2];
        }
        std::vector<double> powers;
        powers.reserve(capacities.size());
        // In powers of two, half and double lie equally far from the middle: 16384, 32768 and
        // 65536 KB become 14, 15 and 16. Whatever is tested against this spread must be put
        // through log2 as well.
        for (int64_t c : capacities)
            powers.push_back(std::log2(static_cast<double>(c)));
        // Taken before the latencies are moved into spread_of, after which their size can no
        // longer be relied on.
        const size_t with_latency = latencies.size();
        Spread spread = spread_of(std::move(latencies), kLeastShare);
        levels.push_back({name, capacity, spread.median, count, with_latency, spread.mad, spread.p5,
                          spread.p95, spread_of(std::move(powers), 0)});
    }
    return levels;
}

std::vector<StepDifference> step_differences(const LevelReport& machine, const std::vector<FleetLevel>& fleet)
{
    std::vector<StepDifference> steps;
    for (const LevelEstimate& level : machine.levels) {
        if (level.name == "memory" || level.capacity_kb <= 0)
            continue;
        auto same = std::find_if(fleet.begin(), fleet.end(),
                                 [&](const FleetLevel& f) { return f.name == level.name; });
        if (same == fleet.end() || same->capacity_kb <= 0)
            continue;
        if (outside_spread(std::log2(static_cast<double>(level.capacity_kb)), same->capacity))
            steps.push_back({level.name, level.capacity_kb, same->capacity_kb});
    }
    return steps;
}

std::string step_text(const StepDifference& step)
{
    return step.level + " share " + size_label(step.capacity_kb) + ", the fleet's "
        + size_label(step.fleet_kb);
}

namespace {

// Whether the machine's capacity of the level (by name) is about the
// fleet's: within kSameCapacity, or within the kind's spread of it.
bool capacity_as_fleet(const LevelReport& machine, const std::vector<FleetLevel>& fleet,
                       const std::string& name)
{
    auto own = std::find_if(machine.levels.begin(), machine.levels.end(),
                            [&](const LevelEstimate& l) { return l.name == name; });
    auto same = std::find_if(fleet.begin(), fleet.end(), [&](const FleetLevel& f) { return f.name == name; });
    // An unknown capacity on either side counts as not matching, so a level that rests on it is
    // not compared at all.
    if (own == machine.levels.end() || same == fleet.end() || own->capacity_kb <= 0 || same->capacity_kb <= 0)
        return false;
    const double ratio = static_cast<double>(own->capacity_kb) / static_cast<double>(same->capacity_kb);
    return (ratio <= kSameCapacity && ratio >= 1 / kSameCapacity)
        || (same->capacity.count > 0
            && !outside_spread(std::log2(static_cast<double>(own->capacity_kb)), same->capacity));
}

}  // namespace

std::vector<double> level_ratios(const LevelReport& levels, const std::vector<CurvePoint>& curve,
                                 const std::vector<int64_t>& left_out_kb,
                                 const std::vector<RegionBand>& bands)
{
    std::vector<double> ratios;
    ratios.reserve(levels.levels.size());
    std::vector<double> each;
    for (const LevelEstimate& level : levels.levels) {
        each.clear();
        if (level.regions > 0)
            for (const CurvePoint& p : curve) {
                // Both ends of the row's range belong to it. The binary search needs left_out_kb
                // in ascending order, as fleet_machine leaves it.
                if (p.region_kb < level.first_kb || p.region_kb > level.last_kb
                    || std::binary_search(left_out_kb.begin(), left_out_kb.end(), p.region_kb))
                    continue;
                auto band = std::lower_bound(
                    bands.begin(), bands.end(), p.region_kb,
                    [](const RegionBand& b, int64_t region) { return b.region_kb < region; });
                // The search, which needs the bands ascending by region, stops at the first one
                // not below this region. That may be a larger region, hence the test for equality;
                // a region without a band is skipped.
                if (band != bands.end() && band->region_kb == p.region_kb && band->median_ns > 0
                    && p.median_ns > 0)
                    each.push_back(p.median_ns / band->median_ns);
            }
        // One value is pushed for every level, NaN included, so that ratios[i] stays the ratio of
        // levels[i]. Regions at 1.1, 1.2 and 1.5 times their bands give 1.2, so one high region
        // hardly moves it.
        ratios.push_back(each.size() < kLeastRatioRegions ? NAN : median_of(each));
    }
    return ratios;
}

bool comparable_level(const LevelReport& machine, const std::vector<FleetLevel>& fleet, size_t index)
{
    const LevelEstimate& level = machine.levels[index];
    // Memory has no capacity of its own to match, so it depends on the cache before it alone.
    if (level.name != "memory" && !capacity_as_fleet(machine, fleet, level.name))
        return false;
    // The level below is the machine's own previous one: on a machine without an L3, memory is
    // checked against the L2. A mismatched L2 therefore rules out both the L2 and the level after
    // it.
    return index == 0 || capacity_as_fleet(machine, fleet, machine.levels[index - 1].name);
}

std::vector<Spread> level_spreads(const std::vector<const LevelReport*>& machines,
                                  const std::vector<std::vector<double>>& ratios,
                                  const std::vector<FleetLevel>& fleet)
{
    std::vector<Spread> spreads(fleet.size());
    std::vector<double> values;
    for (size_t f = 0; f < fleet.size(); ++f) {
        values.clear();
        // Needs ratios[m] to belong to machines[m], with one entry per level of that machine.
        for (size_t m = 0; m < machines.size(); ++m)
            for (size_t i = 0; i < machines[m]->levels.size(); ++i)
                if (machines[m]->levels[i].name == fleet[f].name && std::isfinite(ratios[m][i])
                    && comparable_level(*machines[m], fleet, i))
                    values.push_back(ratios[m][i]);
        spreads[f] = spread_of(values, kLeastShare);
    }
    return spreads;
}

std::vector<LevelDifference> level_differences(const LevelReport& machine, const std::vector<double>& ratios,
                                               const std::vector<FleetLevel>& fleet,
                                               const std::vector<Spread>& spreads)
{
    std::vector<LevelDifference> differences;
    for (size_t i = 0; i < machine.levels.size(); ++i) {
        const LevelEstimate& level = machine.levels[i];
        // The same two conditions as in level_spreads, so a machine is judged only on levels that
        // could also have counted towards the spread.
        if (!std::isfinite(ratios[i]) || !comparable_level(machine, fleet, i))
            continue;
        auto same = std::find_if(fleet.begin(), fleet.end(),
                                 [&](const FleetLevel& f) { return f.name == level.name; });
        if (same == fleet.end())
            continue;
        const Spread& spread = spreads[static_cast<size_t>(same - fleet.begin())];
        // With too few machines behind it, a spread says little about what is usual, so the level
        // is passed over.
        if (spread.count < kLeastMachines)
            continue;
        if (outside_spread(ratios[i], spread))
            differences.push_back({level.name, level.latency_ns, same->latency_ns, ratios[i], spread.median,
                                   level.first_kb, level.last_kb, ratios[i] > spread.median, false});
    }
    return differences;
}

std::string level_difference_text(const LevelDifference& difference)
{
    char ratio[48];
    std::snprintf(ratio, sizeof ratio, "%.2fx", difference.ratio);
    std::string text = difference.level;
    text += ' ';
    text += ratio;
    text += " the fleet's median over ";
    text += size_label(difference.first_kb);
    text += '-';
    text += size_label(difference.last_kb);
    // A level can have a ratio while its row has no latency, so the ratio is still reported and
    // only the nanoseconds are left out.
    if (!std::isfinite(difference.latency_ns) || !std::isfinite(difference.fleet_ns))
        return text + " (its row gives no one number for them)";
    text += " (its row ";
    text += fleet_ns_text(difference.latency_ns);
    text += " ns, the fleet's ";
    text += fleet_ns_text(difference.fleet_ns);
    text += " ns)";
    return text;
}
