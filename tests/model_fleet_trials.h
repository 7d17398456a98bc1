// Trials of the fleet's judgement on model fleets of three shapes unlike
// the other tests' (L1 32K 1.0 ns, L2 1280K, L3 48M, memory 100 ns; 48K
// 1.2 ns, 2M, 96M, 120 ns; 64K 0.8 ns, 512K, 16M, 90 ns), each region's
// latency times e^(noise z), z a normal draw from std::mt19937_64 seeded
// per fleet: a machine with half its last cache, machines on huge pages,
// machines with a quarter of the L2, small fleets with memory a quarter
// slower or two machines twice as slow, and clean fleets. Each trial says
// how many planted machines were named, how many of them for the right
// cause, how many were told to repeat a run no rerun changes, and how
// many clean machines were named.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fleet/fleet_analysis.h"
#include "fleet/fleet_machines.h"
#include "model_fleet.h"

inline FleetModelMachine trial_shape(size_t shape)
{
    FleetModelMachine m;
    switch (shape % 3) {
    case 0:
        m.caches = {{32, 1.0}, {1280, 4.2}, {49152, 18}};
        m.memory_ns = 100;
        m.tlb_reach_kb = 6144;
        m.walk_ns = 30;
        break;
    case 1:
        m.caches = {{48, 1.2}, {2048, 4.8}, {98304, 24}};
        m.memory_ns = 120;
        m.tlb_reach_kb = 8192;
        m.walk_ns = 35;
        break;
    default:
        m.caches = {{64, 0.8}, {512, 3.4}, {16384, 13}};
        m.memory_ns = 90;
        m.tlb_reach_kb = 4096;
        m.walk_ns = 25;
        break;
    }
    return m;
}

inline std::vector<int64_t> trial_capacities(const FleetModelMachine& m)
{
    std::vector<int64_t> capacities;
    for (const FleetModelCache& cache : m.caches)
        capacities.push_back(cache.capacity_kb);
    return capacities;
}

// One machine's run as the fleet reads it: a whole run of one file.
inline FleetMachine trial_machine(const std::string& name, const std::vector<double>& latencies,
                                  const std::vector<int64_t>& capacities_kb)
{
    RunSeries series;
    series.name = name;
    series.run_count = 1;
    SeriesRun run{name + ".csv", {}, true};
    for (size_t i = 0; i < kModelRegions.size(); ++i) {
        const double ns = latencies[i];
        series.points.push_back({kModelRegions[i], ns, ns, ns, 1, "", "", ""});
        run.points.push_back({kModelRegions[i], ns});
    }
    series.runs.push_back(std::move(run));
    return fleet_machine(name, std::move(series), capacities_kb);
}

struct TrialFleet {
    std::vector<FleetMachine> machines;
    FleetAnalysis analysis;
};

// A fleet of `models` at `noise` from the generator seeded with `seed`
// (machine i's run drawn i-th), each estimated at `capacities_kb`.
inline TrialFleet trial_fleet(const std::vector<FleetModelMachine>& models, double noise, uint64_t seed,
                              const std::vector<int64_t>& capacities_kb = {})
{
    std::mt19937_64 random(seed);
    TrialFleet fleet;
    fleet.machines.reserve(models.size());
    for (size_t i = 0; i < models.size(); ++i)
        fleet.machines.push_back(trial_machine(std::string("m").append(std::to_string(i)),
                                               model_latencies(models[i], noise, random), capacities_kb));
    fleet.analysis = analyse_fleet(fleet.machines);
    return fleet;
}

inline const NamedMachine* trial_named(const TrialFleet& fleet, size_t machine)
{
    for (const NamedMachine& n : fleet.analysis.named)
        if (n.machine == machine)
            return &n;
    return nullptr;
}

// Whether the machine is told to repeat its run for a stretch.
inline bool trial_told_to_repeat(const TrialFleet& fleet, size_t machine)
{
    return std::any_of(fleet.analysis.not_named.begin(), fleet.analysis.not_named.end(),
                       [&](const NotNamedStretch& s) {
                           return s.machine == machine && s.reason == NotNamedReason::kUnshown;
                       });
}

struct TrialCount {
    size_t planted = 0;  // machines planted, over the fleets
    size_t named = 0;    // of them named
    size_t cause = 0;    // of them named for the cause planted
    size_t repeat = 0;   // of them told to repeat a run no rerun changes
    size_t clean = 0;    // clean machines judged, over the fleets
    size_t false_named = 0;
    size_t fleets = 0;
};

// Counts a fleet's planted machines (`planted`, whose cause is right when
// `right_cause` says so) and its clean ones.
inline void count_trial(const TrialFleet& fleet, const std::vector<size_t>& planted,
                        const std::function<bool(const NamedMachine&)>& right_cause, TrialCount& count)
{
    ++count.fleets;
    for (size_t i = 0; i < fleet.machines.size(); ++i) {
        const bool plant = std::find(planted.begin(), planted.end(), i) != planted.end();
        const NamedMachine* n = trial_named(fleet, i);
        if (plant) {
            ++count.planted;
            count.named += n != nullptr;
            count.cause += n && right_cause(*n);
            count.repeat += trial_told_to_repeat(fleet, i);
        } else if (fleet.machines[i].unjudged.empty()) {
            ++count.clean;
            count.false_named += n != nullptr;
        }
    }
}

// The machines `planted` of a fleet of `size` of `shape`, each changed by `plant`.
inline std::vector<FleetModelMachine> trial_models(size_t shape, size_t size,
                                                   const std::vector<size_t>& planted,
                                                   const std::function<void(FleetModelMachine&)>& plant)
{
    std::vector<FleetModelMachine> models(size, trial_shape(shape));
    for (size_t i : planted)
        plant(models[i]);
    return models;
}

inline std::vector<size_t> trial_spread(size_t count, size_t size, uint64_t seed)
{
    std::vector<size_t> planted;
    for (size_t k = 0; k < count; ++k)
        planted.push_back((seed * 7 + k * (size / count)) % size);
    std::sort(planted.begin(), planted.end());
    planted.erase(std::unique(planted.begin(), planted.end()), planted.end());
    return planted;
}

inline bool named_for_cache(const NamedMachine& n, const std::string& level, bool smaller)
{
    if (n.cause == DifferenceCause::kLastCacheShare)
        return smaller && n.last_cache == level;
    return n.cause == DifferenceCause::kCache && !n.steps.empty() && n.steps.front().level == level
        && (n.steps.front().capacity_kb < n.steps.front().fleet_kb) == smaller;
}

// One machine of 80 with half its last cache, with the capacities found
// and with the right ones given.
inline TrialCount half_last_cache_trial(size_t shape, double noise, uint64_t seeds, bool given)
{
    TrialCount count;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        const std::vector<size_t> planted = {static_cast<size_t>(seed * 7 % 80)};
        std::vector<FleetModelMachine> models =
            trial_models(shape, 80, planted, [](FleetModelMachine& m) { m.caches.back().capacity_kb /= 2; });
        TrialFleet fleet = trial_fleet(models, noise, 100 * shape + seed,
                                       given ? trial_capacities(trial_shape(shape)) : std::vector<int64_t>{});
        std::string last = "L";
        last += std::to_string(models[0].caches.size());
        count_trial(
            fleet, planted, [&](const NamedMachine& n) { return named_for_cache(n, last, true); }, count);
    }
    return count;
}

// Ten machines of 100 on huge pages: no page walks.
inline TrialCount huge_pages_trial(size_t shape, double noise, uint64_t seeds)
{
    TrialCount count;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        const std::vector<size_t> planted = trial_spread(10, 100, seed);
        TrialFleet fleet =
            trial_fleet(trial_models(shape, 100, planted, [](FleetModelMachine& m) { m.walk_ns = 0; }), noise,
                        1000 + 100 * shape + seed);
        count_trial(
            fleet, planted,
            [](const NamedMachine& n) {
                return !n.slower && difference_causes(n).find("huge pages") != std::string::npos;
            },
            count);
    }
    return count;
}

// Ten machines of 60 with a quarter of the L2.
inline TrialCount quarter_l2_trial(size_t shape, double noise, uint64_t seeds)
{
    TrialCount count;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        const std::vector<size_t> planted = trial_spread(10, 60, seed);
        TrialFleet fleet = trial_fleet(
            trial_models(shape, 60, planted, [](FleetModelMachine& m) { m.caches[1].capacity_kb /= 4; }),
            noise, 2000 + 100 * shape + seed);
        count_trial(
            fleet, planted, [](const NamedMachine& n) { return named_for_cache(n, "L2", true); }, count);
    }
    return count;
}

// Fleets of 8 to 12 machines, one with memory a quarter slower.
inline TrialCount small_slow_memory_trial(size_t shape, double noise, uint64_t seeds)
{
    TrialCount count;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        const size_t size = 8 + seed % 5;
        const std::vector<size_t> planted = {static_cast<size_t>(seed % size)};
        TrialFleet fleet =
            trial_fleet(trial_models(shape, size, planted, [](FleetModelMachine& m) { m.memory_ns *= 1.25; }),
                        noise, 3000 + 100 * shape + seed);
        count_trial(
            fleet, planted,
            [](const NamedMachine& n) { return n.slower && n.cause == DifferenceCause::kPastCaches; }, count);
    }
    return count;
}

// Fleets of 8 to 12 machines, two of them twice as slow at every level.
inline TrialCount small_two_slow_trial(size_t shape, double noise, uint64_t seeds)
{
    TrialCount count;
    for (uint64_t seed = 1; seed <= seeds; ++seed) {
        const size_t size = 8 + seed % 5;
        const std::vector<size_t> planted = {static_cast<size_t>(seed % size),
                                             static_cast<size_t>((seed + size / 2) % size)};
        TrialFleet fleet = trial_fleet(trial_models(shape, size, planted,
                                                    [](FleetModelMachine& m) {
                                                        for (FleetModelCache& c : m.caches)
                                                            c.latency_ns *= 2;
                                                        m.memory_ns *= 2;
                                                        m.walk_ns *= 2;
                                                    }),
                                       noise, 4000 + 100 * shape + seed);
        count_trial(
            fleet, planted, [](const NamedMachine& n) { return n.slower; }, count);
    }
    return count;
}

// Clean fleets of `size` machines, `fleets` of them.
inline TrialCount clean_trial(size_t shape, double noise, size_t size, uint64_t fleets, bool given)
{
    TrialCount count;
    for (uint64_t seed = 1; seed <= fleets; ++seed) {
        TrialFleet fleet = trial_fleet(std::vector<FleetModelMachine>(size, trial_shape(shape)), noise,
                                       5000 + 100 * shape + seed,
                                       given ? trial_capacities(trial_shape(shape)) : std::vector<int64_t>{});
        count_trial(
            fleet, {}, [](const NamedMachine&) { return false; }, count);
    }
    return count;
}
