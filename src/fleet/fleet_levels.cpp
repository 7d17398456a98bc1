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
                if (level.capacity_kb > 0)
                    capacities.push_back(level.capacity_kb);
                if (level.missing.empty() && std::isfinite(level.latency_ns))
                    latencies.push_back(level.latency_ns);
            }
        int64_t capacity = 0;
        if (!capacities.empty()) {
            std::sort(capacities.begin(), capacities.end());
            capacity = capacities[(capacities.size() - 1) / 2];
        }
        FleetLevel level{name, capacity, NAN, count, latencies.size(), NAN, NAN, NAN};
        if (!latencies.empty()) {
            std::sort(latencies.begin(), latencies.end());
            level.latency_ns = median_of(latencies);
            level.p5_ns = percentile_of(latencies, 0.05);
            level.p95_ns = percentile_of(latencies, 0.95);
            for (double& v : latencies)
                v = std::fabs(v - level.latency_ns);
            level.mad_ns = median_of(std::move(latencies));
        }
        levels.push_back(std::move(level));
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
        const double ratio = static_cast<double>(level.capacity_kb) / static_cast<double>(same->capacity_kb);
        if (ratio >= kStepFactor || ratio <= 1 / kStepFactor)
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
// fleet's: a level's latency is fitted to the regions between its
// capacity and the one below, and moves with them.
bool capacity_as_fleet(const LevelReport& machine, const std::vector<FleetLevel>& fleet,
                       const std::string& name)
{
    auto own = std::find_if(machine.levels.begin(), machine.levels.end(),
                            [&](const LevelEstimate& l) { return l.name == name; });
    auto same = std::find_if(fleet.begin(), fleet.end(), [&](const FleetLevel& f) { return f.name == name; });
    if (own == machine.levels.end() || same == fleet.end() || own->capacity_kb <= 0 || same->capacity_kb <= 0)
        return false;
    const double ratio = static_cast<double>(own->capacity_kb) / static_cast<double>(same->capacity_kb);
    return ratio < kSameCapacity && ratio > 1 / kSameCapacity;
}

}  // namespace

std::vector<LevelDifference> level_differences(const LevelReport& machine,
                                               const std::vector<FleetLevel>& fleet)
{
    std::vector<LevelDifference> differences;
    for (size_t i = 0; i < machine.levels.size(); ++i) {
        const LevelEstimate& level = machine.levels[i];
        if (!level.missing.empty() || !std::isfinite(level.latency_ns))
            continue;
        if (level.name != "memory" && !capacity_as_fleet(machine, fleet, level.name))
            continue;
        if (i > 0 && !capacity_as_fleet(machine, fleet, machine.levels[i - 1].name))
            continue;
        auto same = std::find_if(fleet.begin(), fleet.end(),
                                 [&](const FleetLevel& f) { return f.name == level.name; });
        if (same == fleet.end() || same->with_latency < kLeastMachines)
            continue;
        const RegionBand band{0,           same->with_latency, same->latency_ns, same->mad_ns,
                              same->p5_ns, same->p95_ns};
        if (outside_band(level.latency_ns, band))
            differences.push_back(
                {level.name, level.latency_ns, same->latency_ns, level.first_kb, level.last_kb,
                 level.latency_ns > same->latency_ns,
                 std::fabs(level.latency_ns - same->latency_ns) > kLevelShare * same->latency_ns});
    }
    return differences;
}

std::string level_difference_text(const LevelDifference& difference)
{
    char ratio[48];
    std::snprintf(ratio, sizeof ratio, "%.2fx", difference.latency_ns / difference.fleet_ns);
    return difference.level + " " + ratio + " the fleet's median (" + fleet_ns_text(difference.latency_ns)
        + " ns against " + fleet_ns_text(difference.fleet_ns) + " ns)";
}
