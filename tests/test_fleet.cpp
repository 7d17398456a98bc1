// The fleet's statistics and the machines it names, in-process, on model
// fleets whose truth is known (model_fleet.h): ladders of a model machine
// unlike the project's real ones (L1 32K, L2 1M, L3 32M, page walks past
// 6M), each region's latency times e^(0.05 z), z a normal draw from
// std::mt19937_64 seeded per fleet.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fleet/fleet_analysis.h"
#include "fleet/fleet_bands.h"
#include "fleet/fleet_kinds.h"
#include "fleet/fleet_levels.h"
#include "fleet/fleet_machines.h"
#include "fleet/fleet_names.h"
#include "fleet/fleet_outliers.h"
#include "model_fleet.h"
#include "scratch_folder.h"

namespace {
struct StatisticsCase {
    std::vector<double> values;
    double median, p5, p95;
};

}  // namespace

TEST(FleetStatistics, MediansAndPercentilesOfKnownSets)
{
    const StatisticsCase cases[] = {
        {{7}, 7, 7, 7},
        {{1, 3}, 2, 1.1, 2.9},
        {{5, 1, 4, 2, 3}, 3, 1.2, 4.8},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210},
         110,
         20,
         200},
    };
    for (const StatisticsCase& c : cases) {
        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_DOUBLE_EQ(median_of(c.values), c.median);
        EXPECT_NEAR(percentile_of(sorted, 0.05), c.p5, 1e-9);
        EXPECT_NEAR(percentile_of(sorted, 0.95), c.p95, 1e-9);
    }
}

TEST(FleetStatistics, TheBandOfARegionIsOverTheMachinesThatHaveIt)
{
    using Curve = std::vector<CurvePoint>;
    Curve a = {{2, 1}, {4, 10}}, b = {{2, 2}, {4, 12}}, c = {{2, 9}};
    std::vector<RegionBand> bands = fleet_bands({&a, &b, &c});
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].region_kb, 2);
    EXPECT_EQ(bands[0].machines, 3u);
    EXPECT_DOUBLE_EQ(bands[0].median_ns, 2);
    EXPECT_DOUBLE_EQ(bands[0].mad_ns, 1);  // deviations 1, 0, 7
    EXPECT_EQ(bands[1].machines, 2u);
    EXPECT_DOUBLE_EQ(bands[1].median_ns, 11);
    EXPECT_DOUBLE_EQ(bands[1].mad_ns, 1);
}

TEST(FleetStatistics, TheBandIsOfEachMachinesMedianNotItsFastestRun)
{
    // Five machines of three runs each: each region's median, and its
    // fastest run far below it.
    std::vector<FleetMachine> machines;
    for (size_t i = 0; i < 5; ++i) {
        RunSeries series;
        series.run_count = 3;
        const double factor = 1 + 0.01 * static_cast<double>(i);
        for (int64_t region : kModelRegions) {
            const double median = model_latency(FleetModelMachine{}, region) * factor;
            series.points.push_back({region, median, median / 4, median * 1.1, 3, "", "", ""});
        }
        machines.push_back(fleet_machine(std::string("m").append(std::to_string(i)), std::move(series), {}));
    }
    FleetAnalysis analysis = analyse_fleet(machines);
    ASSERT_EQ(analysis.kinds.size(), 1u);
    const RegionBand& band = analysis.kinds[0].bands.front();
    EXPECT_EQ(band.region_kb, 2);
    EXPECT_NEAR(band.median_ns, model_latency(FleetModelMachine{}, 2) * 1.02, 1e-9);
}

TEST(FleetStatistics, AStretchIsOfAdjacentRegionsOnOneSide)
{
    // A band of 1 ns at each region (MAD 0.01, 5th-95th 0.99 to 1.01).
    std::vector<RegionBand> bands;
    for (int64_t region : {2, 4, 8, 16, 32, 64})
        bands.push_back({region, 20, 1, 0.01, 0.99, 1.01});
    struct Case {
        std::vector<double> latencies;  // at 2K .. 64K
        std::vector<int64_t> left_out;
        std::vector<std::pair<int64_t, int64_t>> stretches;  // first and last region of each
    };
    const Case cases[] = {
        {{1, 2, 2, 1, 1, 1}, {}, {{4, 8}}},
        {{0.5, 0.5, 2, 2, 1, 1}, {}, {{2, 4}, {8, 16}}},  // faster, then slower: two
        {{0.5, 2, 0.5, 2, 1, 1}, {}, {}},                 // sides change at every region
        {{1, 2, 2, 2, 1, 1}, {8}, {}},                    // a region left out ends a stretch
        {{1, 2, 2, 2, 2, 1}, {4}, {{8, 32}}},
    };
    for (const Case& c : cases) {
        std::vector<CurvePoint> curve;
        for (size_t i = 0; i < bands.size(); ++i)
            curve.push_back({bands[i].region_kb, c.latencies[i]});
        std::vector<std::pair<int64_t, int64_t>> found;
        for (const OutlierStretch& s : outlier_stretches(curve, bands, c.left_out))
            found.emplace_back(s.first_kb, s.last_kb);
        EXPECT_EQ(found, c.stretches) << c.latencies[0] << " " << c.latencies[1];
    }
}

TEST(FleetStatistics, AnEvenFleetsCapacityIsTheLowerMiddleOne)
{
    auto report = [](int64_t l3_kb) {
        LevelReport r;
        r.levels.push_back({"L3", l3_kb, 0, 20, 1024, l3_kb, 4, "", {}, {}});
        return r;
    };
    LevelReport a = report(16384), b = report(32768), c = report(8192), d = report(65536);
    EXPECT_EQ(fleet_levels({&a, &b})[0].capacity_kb, 16384);
    EXPECT_EQ(fleet_levels({&d, &a, &c, &b})[0].capacity_kb, 16384);
    EXPECT_EQ(fleet_levels({&d, &a, &c})[0].capacity_kb, 16384);
}

namespace {
class ModelFleet : public ScratchFolder {
protected:
    // The runs as files node01.csv ... in the scratch folder, one machine each.
    std::vector<SeriesFiles> machines(const std::vector<std::string>& runs)
    {
        std::vector<SeriesFiles> out;
        for (size_t i = 0; i < runs.size(); ++i) {
            std::string name = "node" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
            out.push_back({name, {file(name + ".csv", runs[i])}, false});
        }
        return out;
    }
    FleetAnalysis analyse(const std::vector<std::string>& runs, const std::vector<int64_t>& capacities = {})
    {
        fleet_ = load_fleet(machines(runs), capacities);
        EXPECT_TRUE(fleet_.unread.empty());
        return analyse_fleet(fleet_.machines);
    }
    std::vector<std::string> named(const FleetAnalysis& analysis) const
    {
        std::vector<std::string> names;
        for (const NamedMachine& n : analysis.named)
            names.push_back(fleet_.machines[n.machine].name);
        return names;
    }
    FleetInput fleet_;
};

}  // namespace

TEST_F(ModelFleet, NamesExactlyTheSlowMemoryAndTheQuarterL3)
{
    // Fifty machines; node17's memory is 40% slower, node33 has a quarter of the L3.
    for (const std::vector<int64_t>& capacities :
         {std::vector<int64_t>{}, std::vector<int64_t>{32, 1024, 32768}}) {
        FleetAnalysis analysis = analyse(
            model_fleet(50, 0.05, 1, {{16, Planted::kSlowMemory}, {32, Planted::kQuarterL3}}), capacities);
        ASSERT_EQ(named(analysis), (std::vector<std::string>{"node17", "node33"}));
        const NamedMachine& slow = analysis.named[0];
        ASSERT_EQ(slow.stretches.size(), 1u);
        EXPECT_TRUE(slow.stretches[0].slower);
        EXPECT_GE(slow.stretches[0].first_kb, 65536);  // memory's regions, past the L3
        EXPECT_EQ(slow.stretches[0].last_kb, 1048576);
        EXPECT_NEAR(slow.stretches[0].latency_ns / slow.stretches[0].fleet_ns, 1.4, 0.15);
        EXPECT_TRUE(slow.steps.empty());
        const NamedMachine& quarter = analysis.named[1];
        ASSERT_FALSE(quarter.stretches.empty());
        EXPECT_TRUE(quarter.stretches[0].slower);
        EXPECT_LE(quarter.stretches[0].first_kb, 12288);  // the L3 ends from 8M on
        EXPECT_GE(quarter.stretches[0].last_kb, 32768);
        ASSERT_EQ(quarter.steps.size(), 1u);
        EXPECT_EQ(quarter.steps[0].level, "L3");
        EXPECT_LE(quarter.steps[0].capacity_kb, 8192);
        EXPECT_GE(quarter.steps[0].fleet_kb, 24567);
        // The cache named first, as the cause.
        EXPECT_EQ(named_detail(quarter).rfind("L3 share ", 0), 0u) << named_detail(quarter);
        EXPECT_EQ(quarter.cause, DifferenceCause::kCache);
        EXPECT_EQ(difference_causes(quarter).rfind("its L3 holds less than its kind's", 0), 0u);
    }
}

TEST_F(ModelFleet, TwentyFleetsWithNoneDifferentNameNone)
{
    // Seeds 101 to 120: fifty machines of one model each, nothing planted.
    for (uint64_t seed = 101; seed <= 120; ++seed) {
        FleetAnalysis analysis = analyse(model_fleet(50, 0.05, seed));
        ASSERT_EQ(analysis.kinds.size(), 1u);
        EXPECT_TRUE(analysis.kinds[0].robust);
        EXPECT_EQ(named(analysis), std::vector<std::string>{})
            << "seed " << seed << ": " << (analysis.named.empty() ? "" : named_detail(analysis.named[0]));
    }
}

TEST_F(ModelFleet, AFasterMachineIsNamedToo)
{
    FleetAnalysis analysis = analyse(model_fleet(30, 0.05, 7, {{4, Planted::kFastMemory}}));
    ASSERT_EQ(named(analysis), std::vector<std::string>{"node05"});
    EXPECT_FALSE(analysis.named[0].slower);
    EXPECT_FALSE(analysis.named[0].stretches[0].slower);
    EXPECT_NE(named_detail(analysis.named[0]).find("0.7"), std::string::npos);
}

TEST_F(ModelFleet, AMachineWithALargerL2IsNamedFasterForIt)
{
    // node21's L2 is four times the others': faster from past their L2 on,
    // and its curve bears that out past both capacities.
    FleetAnalysis analysis = analyse(model_fleet(50, 0.05, 2, {{20, Planted::kFourTimesL2}}));
    ASSERT_EQ(named(analysis), std::vector<std::string>{"node21"});
    const NamedMachine& larger = analysis.named[0];
    EXPECT_FALSE(larger.slower);
    ASSERT_FALSE(larger.stretches.empty());
    EXPECT_FALSE(larger.stretches[0].slower);
    EXPECT_GE(larger.stretches[0].first_kb, 1024);
    ASSERT_EQ(larger.steps.size(), 1u);
    EXPECT_EQ(larger.steps[0].level, "L2");
    EXPECT_GE(larger.steps[0].capacity_kb, 3072);
}

namespace {
// A machine of a quiet fleet with some regions made slower by `factor`,
// and others by `other`.
std::vector<std::string> with_regions_off(std::vector<std::string> runs, size_t machine,
                                          const std::vector<int64_t>& regions, double factor,
                                          const std::vector<int64_t>& others = {}, double other = 1)
{
    std::mt19937_64 random(5);
    FleetModelMachine model;
    std::string text = std::string(kResultHeader) + "\n";
    for (int64_t region : kModelRegions) {
        double ns = model_latency(model, region) * std::exp(0.01 * normal_draw(random));
        if (std::find(regions.begin(), regions.end(), region) != regions.end())
            ns *= factor;
        if (std::find(others.begin(), others.end(), region) != others.end())
            ns *= other;
        text += result_line(static_cast<int>(region), ns) + "\n";
    }
    runs[machine] = text + "\n" + std::string(kClosingPrompt);
    return runs;
}

}  // namespace

TEST_F(ModelFleet, RegionsOffThatItsOwnLevelsDoNotShowNameNoMachine)
{
    const std::vector<std::string> quiet = model_fleet(20, 0.02, 3);
    // 1.5x at one region, or at two regions apart: within the fleet.
    EXPECT_TRUE(analyse(with_regions_off(quiet, 2, {4096}, 1.5)).named.empty());
    EXPECT_TRUE(analyse(with_regions_off(quiet, 2, {4096, 8192}, 1.5)).named.empty());
    // At two adjacent regions, at the top of the ladder or among the
    // smallest (faster there): outside the band, but its own levels left
    // them out of their latencies, or show no level off: not named, and
    // said so.
    for (const auto& [regions, factor] : {std::pair(std::vector<int64_t>{524288, 1048576}, 1.5),
                                          std::pair(std::vector<int64_t>{2, 4}, 0.6)}) {
        FleetAnalysis analysis = analyse(with_regions_off(quiet, 2, regions, factor));
        EXPECT_TRUE(analysis.named.empty()) << regions[0];
        ASSERT_FALSE(analysis.not_named.empty()) << regions[0];
        EXPECT_EQ(analysis.not_named[0].machine, 2u);
        EXPECT_EQ(analysis.not_named[0].stretch.first_kb, regions[0]);
        EXPECT_EQ(analysis.not_named[0].stretch.slower, factor > 1);
        const std::string text = not_named_detail(analysis.not_named[0]);
        EXPECT_TRUE(text.find("out of their latencies (their notes say why); judged without")
                        != std::string::npos
                    || text.find("cannot be judged there: repeat its run") != std::string::npos)
            << text;
    }
    // Two adjacent regions inside the L3, above the regions around them:
    // left out of its latency as maybe disturbed, not named.
    FleetAnalysis analysis = analyse(with_regions_off(quiet, 2, {4096, 5120}, 1.5));
    EXPECT_TRUE(analysis.named.empty());
    EXPECT_TRUE(analysis.unjudged.empty());
    ASSERT_FALSE(analysis.not_named.empty());
    EXPECT_NE(not_named_detail(analysis.not_named[0]).find("cannot be judged there: repeat its run"),
              std::string::npos);
    // Where the curve falls back after more of them than a level leaves
    // out (four, 2.5x), the run cannot be judged at all.
    analysis = analyse(with_regions_off(quiet, 2, {3072, 4096, 5120, 6144}, 2.5));
    EXPECT_TRUE(analysis.named.empty());
    ASSERT_EQ(analysis.unjudged.size(), 1u);
    EXPECT_EQ(fleet_.machines[analysis.unjudged[0]].name, "node03");
    // Slower at one region and faster at the next: two single regions, not a stretch.
    EXPECT_TRUE(analyse(with_regions_off(quiet, 2, {4096}, 1.5, {5120}, 0.6)).named.empty());
    // The whole of memory 1.5x slower: named, by its regions and its memory row.
    analysis =
        analyse(with_regions_off(quiet, 2, {65536, 98304, 131072, 262144, 393216, 524288, 1048576}, 1.5));
    ASSERT_EQ(named(analysis), std::vector<std::string>{"node03"});
    EXPECT_TRUE(analysis.named[0].slower);
    ASSERT_FALSE(analysis.named[0].stretches.empty());
    EXPECT_NEAR(analysis.named[0].stretches[0].latency_ns / analysis.named[0].stretches[0].fleet_ns, 1.5,
                0.05);
    ASSERT_FALSE(analysis.named[0].levels.empty());
    EXPECT_EQ(analysis.named[0].levels.back().level, "memory");
    // Six adjacent regions off inside the L3, whose row has no latency here
    // (its regions do not agree with one): as long a stretch as a level's,
    // it names the machine by itself.
    analysis = analyse(with_regions_off(quiet, 2, {8192, 10240, 12288, 16384, 24567, 32768}, 1.5));
    ASSERT_EQ(named(analysis), std::vector<std::string>{"node03"});
    EXPECT_GE(analysis.named[0].stretches.at(0).regions, kShownRegions);
    // Memory far faster (0.55x): its L3's step shows smaller, yet the
    // machine is faster wherever it is named.
    analysis =
        analyse(with_regions_off(quiet, 2, {65536, 98304, 131072, 262144, 393216, 524288, 1048576}, 0.55));
    ASSERT_EQ(named(analysis), std::vector<std::string>{"node03"});
    EXPECT_FALSE(analysis.named[0].slower) << named_detail(analysis.named[0]);
    // 5% off at two adjacent regions is within the least share of 10%, however quiet the fleet.
    EXPECT_TRUE(analyse(with_regions_off(model_fleet(20, 0.001, 3), 2, {4096, 5120}, 1.05)).named.empty());
}

TEST_F(ModelFleet, ASlowShareOfTheFleetIsNamedEachMachineOfIt)
{
    // Of 20 machines one slow lies outside the band; so does each of six
    // slow ones (30%): the band's limits stand on the median and its
    // deviation, which the slow ones do not move, and its percentiles are
    // of the machines within them.
    EXPECT_EQ(named(analyse(model_fleet(20, 0.02, 9, {{3, Planted::kSlowMemory}}))),
              std::vector<std::string>{"node04"});
    std::vector<std::pair<size_t, Planted>> six;
    for (size_t i : {1, 4, 7, 10, 13, 16})
        six.emplace_back(i, Planted::kSlowMemory);
    FleetAnalysis analysis = analyse(model_fleet(20, 0.02, 9, six));
    EXPECT_EQ(named(analysis),
              (std::vector<std::string>{"node02", "node05", "node08", "node11", "node14", "node17"}));
}

TEST_F(ModelFleet, UnderFiveMachinesNoneIsNamed)
{
    FleetAnalysis four = analyse(model_fleet(4, 0.05, 1, {{1, Planted::kSlowMemory}}));
    ASSERT_EQ(four.kinds.size(), 1u);
    EXPECT_FALSE(four.kinds[0].robust);
    EXPECT_TRUE(four.named.empty());
    EXPECT_EQ(four.kinds[0].bands.size(), kModelRegions.size());
    FleetAnalysis five = analyse(model_fleet(5, 0.05, 1, {{1, Planted::kSlowMemory}}));
    EXPECT_TRUE(five.kinds[0].robust);
    EXPECT_EQ(named(five), std::vector<std::string>{"node02"});
}

TEST_F(ModelFleet, RunsCutOffOrDisturbedCannotBeJudged)
{
    std::vector<std::string> runs = model_fleet(30, 0.05, 11);
    // node03 cut off after 30 regions (64M), node04 without its prompt, node05
    // disturbed from 1M to 3M (as another tenant might make it: its curve
    // falls after), node06 cut off and slow.
    auto first_lines = [](const std::string& text, size_t count) {
        size_t end = 0;
        for (size_t i = 0; i < count; ++i)
            end = text.find('\n', end) + 1;
        return text.substr(0, end);
    };
    runs[2] = first_lines(runs[2], 31);
    runs[3] = first_lines(runs[3], 37);
    for (const char* region : {"\n1024,", "\n1536,", "\n2048,", "\n3072,"}) {
        size_t at = runs[4].find(region) + std::string(region).size();
        runs[4].replace(at, runs[4].find('\n', at) - at, "90");
    }
    runs[5] = first_lines(model_fleet(1, 0.05, 2, {{0, Planted::kSlowMemory}})[0], 33);
    FleetAnalysis analysis = analyse(runs);
    std::vector<std::string> unjudged;
    for (size_t i : analysis.unjudged)
        unjudged.push_back(fleet_.machines[i].name);
    EXPECT_EQ(unjudged, (std::vector<std::string>{"node03", "node04", "node05", "node06"}));
    EXPECT_TRUE(named(analysis).empty());
    EXPECT_EQ(analysis.judged.size(), 26u);
    ASSERT_EQ(analysis.kinds.size(), 1u);
    for (const RegionBand& band : analysis.kinds[0].bands)
        EXPECT_LE(band.machines, 26u) << band.region_kb;  // less those that call the region disturbed
    ASSERT_FALSE(fleet_.machines[2].unjudged.empty());
    ASSERT_FALSE(fleet_.machines[3].unjudged.empty());
    EXPECT_NE(fleet_.machines[2].unjudged[0].find("node03.csv is cut off: it stops at 64M, before 1G"),
              std::string::npos);
    EXPECT_NE(fleet_.machines[3].unjudged[0].find(
                  "node04.csv is cut off: it reaches 1G but lacks latladder's closing prompt"),
              std::string::npos);
    ASSERT_FALSE(fleet_.machines[4].unjudged.empty());
    EXPECT_NE(fleet_.machines[4].unjudged[0].find("disturbed"), std::string::npos);
}

TEST(FleetNames, AFileOrItsFolder)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{"results/node17.csv", "results/node18.csv"}, {"node17", "node18"}},
        {{"results/node17/latladder.csv", "results/node18/latladder.csv"}, {"node17", "node18"}},
        {{"a/x/run.csv", "b/x/run.csv"}, {"a/x/run", "b/x/run"}},  // the folder tells them not apart
        {{"old/node1.csv", "new/node1.csv", "new/node2.csv"}, {"old", "new", "node2"}},
    };
    for (const Case& c : cases) {
        SeriesArguments arguments;
        for (const std::string& file : c.files)
            add_file(arguments, file);
        ASSERT_EQ(finish_series(arguments), "");
        name_machines_by_folder(arguments.series);
        std::vector<std::string> names;
        for (const SeriesFiles& s : arguments.series)
            names.push_back(s.name);
        EXPECT_EQ(names, c.names);
    }
    // A --series keeps its name.
    SeriesArguments arguments;
    ASSERT_EQ(start_series(arguments, "rack1/node7"), "");
    add_file(arguments, "rack1/node7/run.csv");
    ASSERT_EQ(finish_series(arguments), "");
    name_machines_by_folder(arguments.series);
    EXPECT_EQ(arguments.series[0].name, "rack1/node7");
}

TEST(FleetStatistics, AMachinesLeftOutRegionsStayOutOfTheBand)
{
    using Curve = std::vector<CurvePoint>;
    Curve a = {{2, 1}, {4, 10}}, b = {{2, 2}, {4, 12}}, c = {{2, 9}, {4, 90}};
    std::vector<int64_t> none, some = {4};
    std::vector<RegionBand> bands = fleet_bands({&a, &b, &c}, {&none, &none, &some});
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].machines, 3u);
    EXPECT_EQ(bands[1].machines, 2u);
    EXPECT_DOUBLE_EQ(bands[1].median_ns, 11);
}

TEST(FleetStatistics, ASpreadsPercentilesAreOfTheValuesWithinItsLimit)
{
    // Ten values about 100 and two at 200: the median and MAD of all
    // twelve, the 95th percentile of the ten alone, and both at 200 outside.
    std::vector<double> values = {99, 100, 101, 98, 102, 100, 99, 101, 100, 100, 200, 200};
    Spread spread = spread_of(values, kLeastShare);
    EXPECT_DOUBLE_EQ(spread.median, 100);
    EXPECT_DOUBLE_EQ(spread.mad, 1);
    EXPECT_LE(spread.p95, 102);
    EXPECT_TRUE(outside_spread(200, spread));
    EXPECT_FALSE(outside_spread(109, spread));  // within 10% of the median
    EXPECT_TRUE(outside_spread(111, spread));
    // Capacities as powers of two, no least share: any other than the
    // kind's when all of it agree.
    Spread capacities = spread_of({15, 15, 15, 15, 15}, 0);
    EXPECT_TRUE(outside_spread(14.7, capacities));
    EXPECT_FALSE(outside_spread(15, capacities));
}

TEST(FleetKinds, ShapesAlikeBothWaysAndAKindOfExactlyFive)
{
    auto shape = [](int64_t l1_kb, double l1_ns, int64_t l3_kb) {
        return CacheShape{{"L1", "L2", "L3"}, {l1_kb, 1024, l3_kb}, l1_ns};
    };
    struct Case {
        CacheShape a, b;
        bool alike;
    };
    const Case cases[] = {
        {shape(32, 1.1, 32768), shape(32, 1.1, 49152), true},
        {shape(32, 1.1, 32768), shape(32, 1.1, 8192), false},
        {shape(32, 1.1, 32768), shape(32, 1.1, 131072), false},
        {shape(32, 1.1, 32768), shape(64, 1.1, 32768), false},
        {shape(32, 1.1, 32768), shape(16, 1.1, 32768), false},
        {shape(32, 1.1, 32768), shape(32, 1.3, 32768), false},
        {shape(32, 1.1, 32768), shape(32, 0.9, 32768), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alike_shapes(c.a, c.b), c.alike) << shape_text(c.a) << " / " << shape_text(c.b);
        EXPECT_EQ(alike_shapes(c.b, c.a), c.alike) << shape_text(c.b) << " / " << shape_text(c.a);
    }
    // Twenty of one part and five of another (another L1): two kinds; four
    // of the other join the twenty.
    for (size_t others : {size_t{5}, size_t{4}}) {
        std::vector<CacheShape> shapes(20, shape(32, 1.1, 32768));
        shapes.insert(shapes.end(), others, shape(48, 0.8, 16384));
        std::vector<FleetKind> kinds = fleet_kinds(shapes, kLeastMachines);
        ASSERT_EQ(kinds.size(), others == 5 ? 2u : 1u) << others;
        EXPECT_EQ(kinds[0].machines.size(), others == 5 ? 20u : 24u);
        EXPECT_EQ(kinds[0].own, 20u);
    }
    // Ten of 100 whose last cache alone shows twice as large (on huge
    // pages): inside the kind; forty of 100 (another part): a kind of their own.
    for (size_t others : {size_t{10}, size_t{40}}) {
        std::vector<CacheShape> shapes(100 - others, shape(32, 1.1, 24576));
        shapes.insert(shapes.end(), others, shape(32, 1.1, 49152));
        EXPECT_EQ(fleet_kinds(shapes, kLeastMachines).size(), others == 10 ? 1u : 2u) << others;
    }
}

TEST_F(ModelFleet, AKindsExampleIsOneOfItsOwnMachines)
{
    // Two kinds, the first two machines cut off: each kind's example is of
    // its judged machines, not the machine at its place among all.
    FleetModelMachine other;
    other.caches = {{48, 0.8}, {1024, 4.4}, {16384, 18}};
    std::mt19937_64 random(21);
    std::vector<std::string> runs;
    for (size_t i = 0; i < 22; ++i)
        runs.push_back(model_run(i < 14 ? FleetModelMachine{} : other, 0.02, random));
    for (size_t i : {0, 1})
        runs[i].resize(runs[i].size() / 2);
    FleetAnalysis analysis = analyse(runs);
    ASSERT_EQ(analysis.unjudged.size(), 2u);
    ASSERT_EQ(analysis.kinds.size(), 2u);
    for (const KindAnalysis& kind : analysis.kinds)
        EXPECT_NE(std::find(kind.machines.begin(), kind.machines.end(), kind.example), kind.machines.end())
            << kind.example;
}

TEST_F(ModelFleet, ALevelShowsOnlyAStretchOnItsOwnSide)
{
    // Memory 0.75x (a faster level), two of its regions 1.6x of that (a
    // slower stretch inside it): named faster, for its memory; the slower
    // stretch is no level's.
    const std::vector<int64_t> memory = {65536, 98304, 131072, 262144, 393216, 524288, 1048576};
    FleetAnalysis analysis =
        analyse(with_regions_off(model_fleet(20, 0.02, 3), 2, memory, 0.75, {262144, 393216}, 1.6));
    ASSERT_EQ(named(analysis), std::vector<std::string>{"node03"});
    EXPECT_FALSE(analysis.named[0].slower) << named_detail(analysis.named[0]);
    EXPECT_EQ(analysis.named[0].cause, DifferenceCause::kPastCaches);
    for (const OutlierStretch& stretch : analysis.named[0].stretches)
        EXPECT_FALSE(stretch.slower) << stretch_text(stretch);
}

TEST_F(ModelFleet, AStretchAllItsRunsAgreeOnIsNamedOneRunIsToldToRepeat)
{
    // Two adjacent regions inside the L3 1.5x: of one run, a rerun can tell
    // (repeat its run); of three runs that all show it, no rerun changes it.
    const std::vector<std::string> quiet = model_fleet(20, 0.02, 3);
    FleetAnalysis one = analyse(with_regions_off(quiet, 2, {4096, 5120}, 1.5));
    EXPECT_TRUE(one.named.empty());
    ASSERT_FALSE(one.not_named.empty());
    EXPECT_EQ(one.not_named[0].reason, NotNamedReason::kUnshown);
    std::vector<FleetMachine> machines = fleet_.machines;
    RunSeries series;
    series.run_count = 3;
    for (const CurvePoint& p : machines[2].curve)
        series.points.push_back(
            {p.region_kb, p.median_ns, p.median_ns * 0.99, p.median_ns * 1.01, 3, "", "", ""});
    machines[2] = fleet_machine("node03", std::move(series), {});
    FleetAnalysis three = analyse_fleet(machines);
    ASSERT_EQ(three.named.size(), 1u);
    EXPECT_EQ(three.named[0].machine, 2u);
    EXPECT_TRUE(three.named[0].runs_agree);
    EXPECT_EQ(difference_causes(three.named[0]).find("repeat"), std::string::npos);
    // One run of the three far off there: the runs do not agree.
    for (size_t p = 0; p < machines[2].curve.size(); ++p)
        if (machines[2].curve[p].region_kb == 4096)
            machines[2].run_range[p].lowest_ns = machines[2].curve[p].median_ns / 1.5;
    EXPECT_TRUE(analyse_fleet(machines).named.empty());
}

namespace {
// A real run's lines, each region's latency times `factor(region)` and
// e^(noise z), z from `random`.
template <typename Factor>
std::string real_run_varied(const std::string& text, double noise, std::mt19937_64& random, Factor factor)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? text.size() : end + 1;
        const size_t comma = line.find(',');
        if (comma == std::string::npos || line[0] < '0' || line[0] > '9') {
            out += line;
            continue;
        }
        const int64_t region = std::stoll(line.substr(0, comma));
        const double ns =
            std::stod(line.substr(comma + 1)) * factor(region) * std::exp(noise * normal_draw(random));
        out += result_line(static_cast<int>(region), ns) + "\n";
    }
    return out;
}

std::string data_file(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST_F(ModelFleet, TenFilesOfOneRealMachineAsANewUserMakesThem)
{
    // Machine D's run of 2026-12-24, ten copies at 2% noise: one with
    // memory (the regions past its 32M L3) 25% slower, one its huge-page
    // run of the same minutes, two twice as slow.
    const std::string run = data_file("epyc-f26-4k-pages.csv"), huge = data_file("epyc-f26-huge-pages.csv");
    ASSERT_FALSE(run.empty());
    std::mt19937_64 random(36);
    std::vector<std::string> runs;
    for (size_t i = 0; i < 10; ++i)
        runs.push_back(real_run_varied(i == 4 ? huge : run, 0.02, random, [i](int64_t region) {
            return i == 2 && region > 32768 ? 1.25 : i == 6 || i == 8 ? 2.0 : 1.0;
        }));
    FleetAnalysis analysis = analyse(runs);
    ASSERT_EQ(named(analysis), (std::vector<std::string>{"node03", "node05", "node07", "node09"}));
    const NamedMachine &memory = analysis.named[0], &pages = analysis.named[1];
    EXPECT_TRUE(memory.slower);
    EXPECT_EQ(memory.cause, DifferenceCause::kPastCaches) << named_detail(memory);
    // The huge-page run: 5% to 20% faster past the L3, most of memory's
    // regions 5% or more; listed faster for it, not told to repeat its run.
    EXPECT_FALSE(pages.slower);
    EXPECT_EQ(pages.cause, DifferenceCause::kPastCaches) << named_detail(pages);
    EXPECT_NE(difference_causes(pages).find("huge pages"), std::string::npos);
    for (const NotNamedStretch& stretch : analysis.not_named)
        EXPECT_NE(stretch.machine, 4u) << not_named_detail(stretch);
    // The two twice as slow, each named: neither widens the band for the other.
    EXPECT_TRUE(analysis.named[2].slower);
    EXPECT_TRUE(analysis.named[3].slower);
}

TEST(FleetEvidence, ALevelOrAStepShowsAStretchOnItsOwnSideAlone)
{
    // A stretch 256M-384M (two regions), slower or faster; memory's level
    // over 64M-1G, a step of the L3 smaller or larger.
    auto stretch = [](bool slower) { return OutlierStretch{262144, 393216, 2, slower, 262144, 1, 1}; };
    auto level = [](bool slower) {
        return LevelDifference{"memory", 100, 100, 1, 1, 65536, 1048576, slower, false};
    };
    const StepDifference smaller{"L3", 8192, 32768}, larger{"L3", 131072, 32768};
    for (bool slower : {true, false}) {
        EXPECT_TRUE(shown_by_levels(stretch(slower), {level(slower)}, {}, {})) << slower;
        EXPECT_FALSE(shown_by_levels(stretch(slower), {level(!slower)}, {}, {})) << slower;
        EXPECT_TRUE(shown_by_levels(stretch(slower), {}, {level(slower)}, {})) << slower;
        EXPECT_FALSE(shown_by_levels(stretch(slower), {}, {level(!slower)}, {})) << slower;
        EXPECT_EQ(shown_by_levels(stretch(slower), {}, {}, {smaller}), slower);
        EXPECT_EQ(shown_by_levels(stretch(slower), {}, {}, {larger}), !slower);
        EXPECT_FALSE(shown_by_levels(stretch(slower), {}, {}, {})) << slower;
    }
    OutlierStretch long_one = stretch(true);
    long_one.regions = kShownRegions;
    EXPECT_TRUE(shown_by_levels(long_one, {}, {}, {}));
}

TEST(FleetLevels, ALevelIsComparedWhereItsStepIsTheNextRegionOfTheLadder)
{
    // Four machines whose L3 ends at one capacity and a fifth whose ends at
    // another (outside the kind's spread of it, which is none): its memory
    // row is compared where its step is at the ladder's next region, 1.5
    // times or two thirds of the kind's (the levels' fit may put a step a
    // region either way), not where it is twice.
    auto report = [](int64_t l3_kb) {
        LevelReport r;
        r.levels.push_back({"L3", l3_kb, 0, 20, 1024, l3_kb, 4, "", {}, {}});
        r.levels.push_back({"memory", 0, 0, 150, 2 * l3_kb, 1048576, 4, "", {}, {}});
        return r;
    };
    struct Case {
        int64_t kind_kb, own_kb;
        bool compared;
    };
    for (const Case& c : {Case{65536, 98304, true}, Case{98304, 65536, true}, Case{65536, 131072, false},
                          Case{65536, 32768, false}}) {
        LevelReport a = report(c.kind_kb), own = report(c.own_kb);
        const std::vector<FleetLevel> fleet = fleet_levels({&a, &a, &a, &a, &own});
        EXPECT_EQ(comparable_level(own, fleet, 1), c.compared) << c.kind_kb << " " << c.own_kb;
        EXPECT_TRUE(comparable_level(a, fleet, 1));
    }
    // Where the kind's own steps spread from 32M to 128M, one at 256M, four
    // times its median, lies within that spread and is compared.
    LevelReport small = report(32768), middle = report(65536), large = report(131072), own = report(262144);
    const std::vector<FleetLevel> spread = fleet_levels({&small, &large, &small, &large, &middle, &own});
    EXPECT_EQ(spread[0].capacity_kb, 65536);
    EXPECT_TRUE(comparable_level(own, spread, 1));
}
