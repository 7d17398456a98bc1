/*
 * Reduces the machines' level estimates to one entry per level name, then finds the caches of a
 * single machine that differ from it. Levels are matched by name alone, so a machine that lacks
 * one simply does not count towards it. step_differences expects the list that fleet_levels
 * returns.
 */
#include "fleet_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "caches/cache_sizes.h"
#include "fleet_bands.h"

std::vector<FleetLevel> fleet_levels(const std::vector<const LevelReport*>& machines)
{
    // The level names in order: the caches by their number, memory last.
    std::vector<std::string> names;
    for (const LevelReport* machine : machines)
        for (const LevelEstimate& level : machine->levels)
            if (std::find(names.begin(), names.end(), level.name) == names.end())
                names.push_back(level.name);
    // "L2" ranks 2 and "memory" 1000; a name of neither form gets 999, just before memory. Equal
    // ranks keep the order in which they were first met, as the sort is stable.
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
                // A capacity of 0 means none is known; the machine still counts as having the
                // level.
                if (level.capacity_kb > 0)
                    capacities.push_back(level.capacity_kb);
                if (level.missing.empty() && std::isfinite(level.latency_ns))
                    latencies.push_back(level.latency_ns);
            }
        int64_t capacity = 0;
        if (!capacities.empty()) {
            std::sort(capacities.begin(), capacities.end());
            // The lower middle of an even count, not a mean, so the result is a capacity some
            // machine has: 8M, 16M, 32M and 32M give 16M.
            capacity = capacities[(capacities.size() - 1) / 2];
        }
        // Taken before the vector is moved into median_of, after which its size could no longer be
        // used.
        const size_t with_latency = latencies.size();
        levels.push_back(
            {name, capacity, latencies.empty() ? NAN : median_of(std::move(latencies)), count, with_latency});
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
        // Both limits are inclusive: 8M against 32M is 0.25 and 16M against 32M is 0.5, so both
        // are listed, while 24M at 0.75 is not.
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
