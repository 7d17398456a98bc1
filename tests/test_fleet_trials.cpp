// The fleet's judgement on model fleets of shapes unlike the other tests'
// (model_fleet.h's 32K/1M/32M), 50 machines each at 5% noise, each fleet
// drawn from std::mt19937_64 seeded with its number: three shapes of
// machine, and in each fleet one machine planted (memory 25% slower, two
// adjacent regions disturbed 2 to 3 times slower, huge pages), a fleet of
// two kinds, and clean fleets. Each case counts its fleets and expects
// every one of them right.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fleet/fleet_analysis.h"
#include "fleet/fleet_machines.h"
#include "model_fleet.h"
#include "model_fleet_trials.h"

namespace {

constexpr size_t kFleetSize = 50;
constexpr double kNoise = 0.05;

// Three shapes: caches (capacity, latency), memory, and where page walks
// set in on 4 KiB pages.
FleetModelMachine shape_a()
{
    FleetModelMachine m;
    m.caches = {{48, 0.9}, {2048, 3.8}, {36864, 16}};
    m.memory_ns = 95;
    m.tlb_reach_kb = 4096;
    m.walk_ns = 25;
    return m;
}

FleetModelMachine shape_b()
{
    FleetModelMachine m;
    m.caches = {{64, 1.05}, {1024, 4.4}, {32768, 19}};
    m.memory_ns = 110;
    m.tlb_reach_kb = 8192;
    m.walk_ns = 30;
    return m;
}

FleetModelMachine shape_c()
{
    FleetModelMachine m;
    m.caches = {{40, 1.3}, {768, 5.5}, {24576, 24}};
    m.memory_ns = 130;
    m.tlb_reach_kb = 12288;
    m.walk_ns = 35;
    return m;
}

// One machine's run as the fleet reads it: a whole run of one file.
FleetMachine machine_of(const std::string& name, const std::vector<double>& latencies)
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
    return fleet_machine(name, std::move(series), {});
}

struct Fleet {
    std::vector<FleetMachine> machines;
    FleetAnalysis analysis;
};

// A fleet of `models` (one per machine) at kNoise, machine `planted`
// (if any) changed by `plant` after its draw.
template <typename Plant>
Fleet model_fleet_of(const std::vector<FleetModelMachine>& models, uint64_t seed, size_t planted, Plant plant)
{
    std::mt19937_64 random(seed);
    Fleet fleet;
    for (size_t i = 0; i < models.size(); ++i) {
        std::vector<double> latencies = model_latencies(models[i], kNoise, random);
        if (i == planted)
            plant(latencies, random);
        fleet.machines.push_back(machine_of(std::string("m").append(std::to_string(i)), latencies));
    }
    fleet.analysis = analyse_fleet(fleet.machines);
    return fleet;
}

Fleet clean_fleet(const std::vector<FleetModelMachine>& models, uint64_t seed)
{
    return model_fleet_of(models, seed, models.size(), [](std::vector<double>&, std::mt19937_64&) {});
}

std::vector<FleetModelMachine> all_of(const FleetModelMachine& model, size_t count = kFleetSize)
{
    return std::vector<FleetModelMachine>(count, model);
}

const NamedMachine* named(const Fleet& fleet, size_t machine)
{
    for (const NamedMachine& n : fleet.analysis.named)
        if (n.machine == machine)
            return &n;
    return nullptr;
}

const std::vector<FleetModelMachine> kShapes = {shape_a(), shape_b(), shape_c()};

}  // namespace

TEST(FleetTrials, MemoryAQuarterSlowerIsNamedSlower)
{
    size_t fleets = 0, right = 0;
    for (size_t s = 0; s < kShapes.size(); ++s)
        for (uint64_t seed = 1; seed <= 10; ++seed) {
            const size_t planted = (seed * 7) % kFleetSize;
            std::vector<FleetModelMachine> models = all_of(kShapes[s]);
            models[planted].memory_ns *= 1.25;
            Fleet fleet = clean_fleet(models, 1000 * s + seed);
            const NamedMachine* n = named(fleet, planted);
            const bool ok = fleet.analysis.named.size() == 1 && n && n->slower;
            right += ok;
            ++fleets;
            EXPECT_TRUE(ok) << "shape " << s << " seed " << seed << ": " << fleet.analysis.named.size()
                            << " named";
        }
    EXPECT_EQ(right, fleets);
    RecordProperty("fleets", static_cast<int>(fleets));
}

TEST(FleetTrials, TwoAdjacentDisturbedRegionsNeverNameAMachine)
{
    size_t fleets = 0, right = 0;
    for (size_t s = 0; s < kShapes.size(); ++s)
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            const size_t planted = (seed * 11) % kFleetSize;
            // Two adjacent regions anywhere below the last, 2 to 3 times slower.
            Fleet fleet = model_fleet_of(all_of(kShapes[s]), 2000 * s + seed, planted,
                                         [](std::vector<double>& latencies, std::mt19937_64& random) {
                                             const size_t at = 1 + random() % (latencies.size() - 3);
                                             const double factor =
                                                 2 + static_cast<double>(random() % 1000) / 1000;
                                             latencies[at] *= factor;
                                             latencies[at + 1] *= factor;
                                         });
            const bool ok = fleet.analysis.named.empty();
            right += ok;
            ++fleets;
            EXPECT_TRUE(ok) << "shape " << s << " seed " << seed << ": "
                            << (ok ? "" : named_detail(fleet.analysis.named[0]));
        }
    EXPECT_EQ(right, fleets);
}

TEST(FleetTrials, ThreeOrFourAdjacentDisturbedRegionsNeverNameAMachine)
{
    // Longer than a disturbance of a few seconds mostly is, but a bump
    // that comes back into the band is still no cache of another size,
    // though it may move a step the estimate finds: it names no machine.
    size_t fleets = 0, right = 0;
    for (size_t s = 0; s < kShapes.size(); ++s)
        for (size_t regions : {size_t{3}, size_t{4}})
            for (uint64_t seed = 1; seed <= 8; ++seed) {
                const size_t planted = (seed * 13) % kFleetSize;
                Fleet fleet =
                    model_fleet_of(all_of(kShapes[s]), 6000 * s + 100 * regions + seed, planted,
                                   [regions](std::vector<double>& latencies, std::mt19937_64& random) {
                                       // Anywhere below the last, 2 to 3 times slower.
                                       const size_t at = 1 + random() % (latencies.size() - 1 - regions);
                                       const double factor = 2 + static_cast<double>(random() % 1000) / 1000;
                                       for (size_t k = 0; k < regions; ++k)
                                           latencies[at + k] *= factor;
                                   });
                const bool ok = fleet.analysis.named.empty();
                right += ok;
                ++fleets;
                EXPECT_TRUE(ok) << "shape " << s << ", " << regions << " regions, seed " << seed << ": "
                                << (ok ? "" : named_detail(fleet.analysis.named[0]));
            }
    EXPECT_EQ(right, fleets);
}

TEST(FleetTrials, AFleetOfTwoKindsIsTwoBands)
{
    // Planted machines (memory 25% slower) named, and those missed: one
    // of the 29 (shape a's in the fleet of seed 3, its memory regions at
    // 1.08x its kind's by their median ratio, under the 10% a level needs
    // to lie outside) is missed.
    size_t plants = 0, missed = 0;
    // 30 of one shape and 20 of another, in turn.
    for (size_t s = 0; s < kShapes.size(); ++s) {
        const FleetModelMachine& one = kShapes[s];
        const FleetModelMachine& other = kShapes[(s + 1) % kShapes.size()];
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            std::vector<FleetModelMachine> models;
            for (size_t i = 0; i < kFleetSize; ++i)
                models.push_back(i % 5 < 3 ? one : other);
            Fleet fleet = clean_fleet(models, 3000 * s + seed);
            ASSERT_EQ(fleet.analysis.kinds.size(), 2u) << "shape " << s << " seed " << seed;
            // Each kind of one model (machine i is `one` where i % 5 < 3),
            // the larger that of 30, less those whose run fell.
            for (size_t k = 0; k < 2; ++k) {
                EXPECT_GE(fleet.analysis.kinds[k].machines.size(), k == 0 ? 27u : 17u);
                for (size_t i : fleet.analysis.kinds[k].machines)
                    EXPECT_EQ(i % 5 < 3, k == 0) << "shape " << s << " seed " << seed << " machine " << i;
            }
            EXPECT_TRUE(fleet.analysis.named.empty())
                << "shape " << s << " seed " << seed << ": " << named_detail(fleet.analysis.named[0]);
            // A machine planted within either kind is named, alone.
            for (size_t planted : {size_t{5}, size_t{8}}) {
                models[planted].memory_ns *= 1.25;
                Fleet with = clean_fleet(models, 3000 * s + seed);
                models[planted].memory_ns /= 1.25;
                // A run whose curve falls (the noise can make it) cannot be
                // judged: then none is named.
                if (!with.machines[planted].unjudged.empty()) {
                    EXPECT_TRUE(with.analysis.named.empty());
                    continue;
                }
                ++plants;
                EXPECT_LE(with.analysis.named.size(), 1u) << "shape " << s << " seed " << seed;
                missed += named(with, planted) == nullptr;
            }
        }
    }
    EXPECT_LE(missed, 1u) << "of " << plants;
    EXPECT_GE(plants, 25u);
}

TEST(FleetTrials, AMachineOnHugePagesIsNamedFasterNotSlower)
{
    for (size_t s = 0; s < kShapes.size(); ++s)
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            std::vector<FleetModelMachine> models = all_of(kShapes[s]);
            const size_t planted = seed * 3;
            models[planted].walk_ns = 0;  // no page walks
            Fleet fleet = clean_fleet(models, 4000 * s + seed);
            ASSERT_EQ(fleet.analysis.named.size(), 1u) << "shape " << s << " seed " << seed;
            const NamedMachine* n = named(fleet, planted);
            ASSERT_NE(n, nullptr);
            EXPECT_FALSE(n->slower);
            EXPECT_EQ(named_slower(fleet.analysis), 0u);
            EXPECT_NE(difference_causes(*n).find("huge pages"), std::string::npos) << named_detail(*n);
        }
}

TEST(FleetTrials, CleanFleetsNameNobody)
{
    size_t fleets = 0;
    for (size_t s = 0; s < kShapes.size(); ++s)
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            Fleet fleet = clean_fleet(all_of(kShapes[s]), 5000 * s + seed);
            ++fleets;
            EXPECT_EQ(fleet.analysis.kinds.size(), 1u);
            EXPECT_TRUE(fleet.analysis.named.empty())
                << "shape " << s << " seed " << seed << ": " << named_detail(fleet.analysis.named[0]);
        }
    EXPECT_EQ(fleets, 60u);
}

namespace {

struct TrialCase {
    const char* what;
    std::function<TrialCount(size_t shape, double noise)> run;
};

}  // namespace

TEST(FleetTrials, EachDifferenceIsNamedForItsCauseInFleetsOfThreeShapes)
{
    // model_fleet_trials.h's shapes (build/tests/model_fleet_trials prints
    // the counts over more seeds): each planted machine named, for its
    // cause, none told to repeat a run no rerun changes, no clean machine
    // named.
    const TrialCase cases[] = {
        {"half the last cache", [](size_t s, double n) { return half_last_cache_trial(s, n, 2, false); }},
        {"half the last cache, the capacities given",
         [](size_t s, double n) { return half_last_cache_trial(s, n, 2, true); }},
        {"ten of 100 on huge pages", [](size_t s, double n) { return huge_pages_trial(s, n, 1); }},
        {"ten of 60 with a quarter of the L2", [](size_t s, double n) { return quarter_l2_trial(s, n, 1); }},
        {"8 to 12 machines, memory 1.25x",
         [](size_t s, double n) { return small_slow_memory_trial(s, n, 3); }},
        {"8 to 12 machines, two twice as slow",
         [](size_t s, double n) { return small_two_slow_trial(s, n, 3); }},
    };
    for (const TrialCase& c : cases)
        for (size_t shape = 0; shape < 3; ++shape) {
            TrialCount count = c.run(shape, 0.02);
            EXPECT_EQ(count.named, count.planted) << c.what << ", shape " << shape + 1;
            EXPECT_EQ(count.cause, count.planted) << c.what << ", shape " << shape + 1;
            EXPECT_EQ(count.repeat, 0u) << c.what << ", shape " << shape + 1;
            EXPECT_EQ(count.false_named, 0u) << c.what << ", shape " << shape + 1;
        }
}

TEST(FleetTrials, AtFivePercentNoiseHugePagesAreNamedForThemWhereTheyAreNamed)
{
    // Shape 2 (L3 96M), six fleets of 100 with ten on huge pages, 5% noise:
    // one of the 60 is missed; each named is named faster, for huge pages
    // (its memory compared where its L3's capacity lies within 1.5x of the
    // kind's or within the kind's spread of it), and none is told to repeat
    // its run.
    TrialCount count = huge_pages_trial(1, 0.05, 6);
    EXPECT_EQ(count.planted, 60u);
    EXPECT_GE(count.named, count.planted - 1);
    EXPECT_EQ(count.cause, count.named);
    EXPECT_EQ(count.repeat, 0u);
    EXPECT_EQ(count.false_named, 0u);
}

TEST(FleetTrials, AtFivePercentNoiseHalfTheLastCacheIsNamedAsTheCache)
{
    // Shape 1 (L3 48M, which its curve on 4 KiB pages shows as 24M): one
    // machine of 80 with half its L3, twenty fleets at 5% noise. Where its
    // own levels put its L3 where the kind's is, it is slower past it, less
    // and less to 1G: the cache's share, not its memory.
    TrialCount count = half_last_cache_trial(0, 0.05, 20, false);
    EXPECT_EQ(count.named, count.planted);
    EXPECT_EQ(count.cause, count.planted);
    EXPECT_EQ(count.repeat, 0u);
    EXPECT_EQ(count.false_named, 0u);
}

TEST(FleetTrials, AtFivePercentNoiseHalfTheLastCacheGivenIsNamedAsTheCache)
{
    // Shape 2 (L3 96M given), one machine of 80 with half its L3, twenty
    // fleets at 5% noise. Past both capacities the share it lacks is 38% of
    // 128M and 19% of 256M: at 256M the noise of one region may leave it
    // under 10% off (two of the twenty), where a region that fell back
    // into the band would be a disturbance's. Named as the cache in each,
    // none told to repeat its run, and none of the 1,567 clean machines
    // named (one would be if half a level's regions on its side let the
    // level name a machine by itself).
    TrialCount count = half_last_cache_trial(1, 0.05, 20, true);
    EXPECT_EQ(count.named, count.planted);
    EXPECT_EQ(count.cause, count.planted);
    EXPECT_EQ(count.repeat, 0u);
    EXPECT_EQ(count.false_named, 0u);
}

TEST(FleetTrials, AtFivePercentNoiseMemoryAQuarterSlowerInEightToTwelveMachines)
{
    // Fleets of 8 to 12 machines, one with memory 1.25x, twenty fleets at
    // 5% noise. Shape 3 (L3 16M): its memory's regions lie some 20% above
    // the others', and its level by itself (most of its regions on its
    // side) names it in each fleet, for its memory. Shape 2 (L3 96M): past
    // it the regions are 9% to 19% above, so close to the noise of so few
    // machines that a level of it that most of its regions do not share
    // would name clean machines too; at least 11 of the 20 are named.
    TrialCount all = small_slow_memory_trial(2, 0.05, 20);
    EXPECT_EQ(all.named, all.planted);
    EXPECT_EQ(all.cause, all.planted);
    EXPECT_EQ(all.false_named, 0u);
    TrialCount most = small_slow_memory_trial(1, 0.05, 20);
    EXPECT_GE(most.named, 11u);
    EXPECT_EQ(most.cause, most.named);
    EXPECT_EQ(most.false_named, 0u);
}
