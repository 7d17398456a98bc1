// Each level's latency estimated from a ladder: synthetic ladders made from
// the share model with known capacities and latencies, and real ladders.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "caches/cache_sizes.h"
#include "results/level_estimate.h"
#include "results/read_input.h"
#include "results/result_file.h"

namespace {

// latladder's ladder, in KiB.
constexpr int64_t kLadder[] = {2,     4,     8,     12,    16,     24,     32,     48,     64,
                               96,    128,   192,   256,   512,    600,    768,    1024,   1536,
                               2048,  3072,  4096,  5120,  6144,   8192,   10240,  12288,  16384,
                               24567, 32768, 65536, 98304, 131072, 262144, 393216, 524288, 1048576};

struct Machine {
    const char* name;
    std::vector<int64_t> capacities_kb;
    std::vector<double> latencies_ns;  // one per cache, then memory
};

// The latency at `region_kb` as the share model gives it.
double model_latency(const Machine& m, double region_kb)
{
    double total = 0, low = 0;
    for (size_t i = 0; i < m.capacities_kb.size(); ++i) {
        double high = static_cast<double>(m.capacities_kb[i]);
        total += (std::min(region_kb, high) - std::min(region_kb, low)) / region_kb * m.latencies_ns[i];
        low = high;
    }
    return total + (region_kb - std::min(region_kb, low)) / region_kb * m.latencies_ns.back();
}

// The machine's ladder, each latency off by up to +-`noise` (a fraction),
// drawn from a small fixed generator so that every run tests the same ladders.
std::vector<LadderPoint> ladder(const Machine& m, double noise, uint32_t seed)
{
    std::vector<LadderPoint> points;
    uint32_t state = seed * 2654435761u + 1;
    for (int64_t region : kLadder) {
        state = state * 1664525u + 1013904223u;
        double u = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);  // [0, 1)
        points.push_back({region, model_latency(m, static_cast<double>(region)) * (1 + noise * (2 * u - 1))});
    }
    return points;
}

const std::vector<Machine> kMachines = {
    {"32K, 512K, 32M", {32, 512, 32768}, {1.5, 4.3, 15, 95}},
    {"48K, 2M, 36M (no region)", {48, 2048, 36864}, {1.1, 4.0, 18, 110}},
    {"64K, 4M", {64, 4096}, {0.8, 3.5, 120}},
    {"16K, 256K, 8M", {16, 256, 8192}, {1.0, 5.0, 22, 80}},
    {"32K", {32}, {2.0, 60}},
    {"192K, 1536K, 24567K", {192, 1536, 24567}, {1.3, 6.1, 30, 140}},
};

std::string describe(const LevelReport& report)
{
    std::string text;
    for (const LevelEstimate& level : report.levels)
        text += level.name + " " + std::to_string(level.capacity_kb) + "K " + std::to_string(level.latency_ns)
            + " ns; ";
    for (const std::string& note : report.notes)
        text += "[" + note + "] ";
    return text;
}

// Each level's estimate within `tolerance` (a fraction) of the truth.
void expect_levels(const Machine& m, const LevelReport& report, double tolerance, const std::string& what)
{
    ASSERT_EQ(report.levels.size(), m.latencies_ns.size()) << what << ": " << describe(report);
    for (size_t i = 0; i < m.latencies_ns.size(); ++i)
        EXPECT_NEAR(report.levels[i].latency_ns / m.latencies_ns[i], 1.0, tolerance)
            << what << ": " << report.levels[i].name << ": " << describe(report);
}

// The region of the ladder at or below `kb`.
int64_t ladder_floor(int64_t kb)
{
    int64_t floor = 0;
    for (int64_t region : kLadder)
        if (region <= kb)
            floor = region;
    return floor;
}

std::vector<LadderPoint> real_ladder(const std::string& file)
{
    InputText input = read_input(std::string(TEST_DATA_DIR) + "/" + file);
    EXPECT_EQ(input.error, "");
    ParsedResults parsed = parse_results(input.text, file);
    EXPECT_EQ(parsed.error, "");
    std::vector<LadderPoint> points;
    for (const ResultPoint& p : parsed.points)
        points.push_back({p.region_kb, p.latency_ns});
    return points;
}

const char* const kRealRuns[] = {"zen3-run.csv", "epyc-vm-run-1.csv", "epyc-vm-run-2.csv",
                                 "epyc-vm-run-3.csv"};

}  // namespace

TEST(LevelEstimate, TheModelsOwnLaddersComeBackExactly)
{
    for (const Machine& m : kMachines) {
        LevelReport given = estimate_levels(ladder(m, 0, 0), m.capacities_kb);
        expect_levels(m, given, 1e-9, std::string(m.name) + ", capacities given");
        EXPECT_TRUE(given.notes.empty()) << m.name << ": " << describe(given);
        EXPECT_FALSE(given.found_from_curve);
        for (size_t i = 0; i < m.capacities_kb.size(); ++i) {
            EXPECT_EQ(given.levels[i].capacity_kb, m.capacities_kb[i]) << m.name;
            EXPECT_EQ(given.levels[i].given_kb, m.capacities_kb[i]) << m.name;
        }
    }
}

TEST(LevelEstimate, NoisyLaddersComeBackWithinFivePercent)
{
    for (const Machine& m : kMachines) {
        for (uint32_t seed = 0; seed < 20; ++seed) {
            std::vector<LadderPoint> points = ladder(m, 0.05, seed);
            std::string what = std::string(m.name) + ", seed " + std::to_string(seed);
            LevelReport given = estimate_levels(points, m.capacities_kb);
            expect_levels(m, given, 0.05, what + ", capacities given");
            EXPECT_TRUE(given.notes.empty()) << what << ": " << describe(given);

            LevelReport found = estimate_levels(points, {});
            EXPECT_TRUE(found.found_from_curve);
            expect_levels(m, found, 0.05, what + ", capacities found");
            if (found.levels.size() != m.latencies_ns.size())
                continue;
            for (size_t i = 0; i < m.capacities_kb.size(); ++i) {
                // Within a step of the sizes caches have between two regions.
                EXPECT_GE(found.levels[i].capacity_kb, ladder_floor(m.capacities_kb[i])) << what;
                EXPECT_NEAR(static_cast<double>(found.levels[i].capacity_kb) / m.capacities_kb[i], 1.0, 0.125)
                    << what << ": " << describe(found);
                EXPECT_EQ(found.levels[i].given_kb, 0) << what;
            }
        }
    }
}

TEST(LevelEstimate, EachLevelSaysWhichRegionsItWasEstimatedFrom)
{
    LevelReport report = estimate_levels(ladder(kMachines[0], 0, 0), {32, 512, 32768});
    ASSERT_EQ(report.levels.size(), 4u);
    const std::vector<std::vector<int64_t>> expected = {
        {2, 32, 7}, {48, 512, 7}, {600, 32768, 15}, {65536, 1048576, 7}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(report.levels[i].first_kb, expected[i][0]) << report.levels[i].name;
        EXPECT_EQ(report.levels[i].last_kb, expected[i][1]) << report.levels[i].name;
        EXPECT_EQ(static_cast<int64_t>(report.levels[i].regions), expected[i][2]) << report.levels[i].name;
    }
    EXPECT_EQ(report.levels[3].name, "memory");
    EXPECT_EQ(report.levels[3].capacity_kb, 0);
}

TEST(LevelEstimate, ALevelWithNoRegionInsideHasNoLatencyAndTheNextServesItsShare)
{
    // 40K: no region between 32 and 40 KiB; the level above takes its loads.
    Machine m{"", {32, 512}, {1.5, 4.3, 95}};
    LevelReport report = estimate_levels(ladder(m, 0, 0), {32, 40, 512});
    ASSERT_EQ(report.levels.size(), 4u) << describe(report);
    EXPECT_NEAR(report.levels[0].latency_ns, 1.5, 1e-9);
    EXPECT_TRUE(std::isnan(report.levels[1].latency_ns));
    EXPECT_EQ(report.levels[1].regions, 0u);
    EXPECT_NEAR(report.levels[2].latency_ns, 4.3, 1e-9);
    EXPECT_NEAR(report.levels[3].latency_ns, 95, 1e-9);

    // A short ladder: nothing beyond the caches, so memory has no latency.
    std::vector<LadderPoint> short_ladder = {{2, 1.5}, {4, 1.5}, {8, 1.6}};
    LevelReport small = estimate_levels(short_ladder, {32, 512});
    ASSERT_EQ(small.levels.size(), 3u);
    EXPECT_NEAR(small.levels[0].latency_ns, 1.53, 0.01);
    EXPECT_TRUE(std::isnan(small.levels[1].latency_ns));
    EXPECT_TRUE(std::isnan(small.levels[2].latency_ns));
}

TEST(LevelEstimate, RealLaddersGiveTheFloorOfTheFirstLevel)
{
    for (const char* file : kRealRuns) {
        std::vector<LadderPoint> points = real_ladder(file);
        std::vector<double> small;
        for (const LadderPoint& p : points)
            if (p.region_kb <= 16)
                small.push_back(p.latency_ns);
        std::sort(small.begin(), small.end());
        double median = small[small.size() / 2];
        for (const std::vector<int64_t>& capacities :
             {std::vector<int64_t>{}, std::vector<int64_t>{32, 512, 16384}}) {
            LevelReport report = estimate_levels(points, capacities);
            ASSERT_GE(report.levels.size(), 2u) << file;
            EXPECT_NEAR(report.levels[0].latency_ns / median, 1.0, 0.03) << file << ": " << describe(report);
        }
    }
}

TEST(LevelEstimate, RealLaddersShowTheCapacityTheRunHad)
{
    // This machine's kernel reports 32K, 512K and 16M (the Zen 3 machine's
    // 32M); its runs leave the L3 by 8M, as a shared or virtual machine's may.
    for (const char* file : kRealRuns) {
        std::vector<LadderPoint> points = real_ladder(file);
        LevelReport found = estimate_levels(points, {});
        ASSERT_EQ(found.levels.size(), 4u) << file << ": " << describe(found);
        EXPECT_EQ(found.levels[0].capacity_kb, 32) << file;
        EXPECT_EQ(found.levels[1].capacity_kb, 512) << file;
        EXPECT_GE(found.levels[2].capacity_kb, 8192) << file;
        EXPECT_LT(found.levels[2].capacity_kb, 10240) << file;

        LevelReport given = estimate_levels(points, {32, 512, 16384});
        ASSERT_EQ(given.levels.size(), 4u) << file;
        EXPECT_EQ(given.levels[2].given_kb, 16384) << file;
        EXPECT_EQ(given.levels[2].capacity_kb, found.levels[2].capacity_kb) << file;
        ASSERT_EQ(given.notes.size(), 1u) << file << ": " << describe(given);
        EXPECT_EQ(given.notes[0],
                  "L3: the curve shows about " + size_label(found.levels[2].capacity_kb)
                      + " of it, not the 16M given; that is what this run had");
        EXPECT_EQ(given.levels[0].capacity_kb, 32) << file;
        EXPECT_EQ(given.levels[1].capacity_kb, 512) << file;
    }
}

TEST(LevelEstimate, ACurveWithNoStepIsOneLevelAndSaysSo)
{
    // A short ladder inside the L1, or a flat one: no cache can be told
    // apart, and the one level's latency is the curve's.
    for (const std::vector<LadderPoint>& flat :
         {std::vector<LadderPoint>{{2, 1.5}},
          std::vector<LadderPoint>{{2, 1.5}, {4, 1.52}, {8, 1.49}, {16, 1.51}}}) {
        LevelReport report = estimate_levels(flat, {});
        ASSERT_EQ(report.levels.size(), 1u) << describe(report);
        EXPECT_NEAR(report.levels[0].latency_ns, 1.5, 0.01);
        ASSERT_EQ(report.notes.size(), 1u);
        EXPECT_EQ(report.notes[0],
                  "the curve shows no step from one level to the next: one latency for all its regions");
    }
    // With a step there is no such note.
    EXPECT_TRUE(estimate_levels(ladder(kMachines[4], 0, 0), {}).notes.empty());
}

TEST(LevelEstimate, ARiseOfLessThanFifteenPercentIsNoLevelOfItsOwn)
{
    // Found from the curve, a level must be at least 15% slower than the one
    // below it; a smaller rise is the curve's own unevenness.
    struct Case {
        Machine machine;
        size_t levels;
    };
    const std::vector<Case> cases = {
        {{"32K, 5% slower past it", {32}, {1.5, 1.575}}, 1},
        {{"512K, 10% slower past it", {512}, {1.5, 1.65}}, 1},
        {{"32K, 20% slower past it", {32}, {1.5, 1.8}}, 2},
        {{"512K, 25% slower past it", {512}, {1.5, 1.875}}, 2},
    };
    for (const Case& c : cases) {
        LevelReport found = estimate_levels(ladder(c.machine, 0, 0), {});
        ASSERT_EQ(found.levels.size(), c.levels) << c.machine.name << ": " << describe(found);
        if (c.levels == 1) {
            ASSERT_EQ(found.notes.size(), 1u) << c.machine.name;
            EXPECT_NE(found.notes[0].find("no step"), std::string::npos) << c.machine.name;
        } else {
            EXPECT_EQ(found.levels[0].capacity_kb, c.machine.capacities_kb[0]) << c.machine.name;
            expect_levels(c.machine, found, 1e-9, c.machine.name);
        }
    }
}

TEST(LevelEstimate, ALatencyOfZeroIsNoMeasurementAndIsLeftOut)
{
    // A clock that did not advance over a walk gives 0 ns: the estimate is
    // the one of the ladder without that region.
    const Machine& m = kMachines[0];
    std::vector<LadderPoint> with_zero = ladder(m, 0.02, 3);
    std::vector<LadderPoint> without;
    for (LadderPoint& p : with_zero) {
        if (p.region_kb == 4 || p.region_kb == 65536)
            p.latency_ns = 0;
        else
            without.push_back(p);
    }
    for (const std::vector<int64_t>& capacities : {m.capacities_kb, std::vector<int64_t>{}}) {
        LevelReport expected = estimate_levels(without, capacities);
        LevelReport report = estimate_levels(with_zero, capacities);
        EXPECT_EQ(describe(report), describe(expected));
        ASSERT_EQ(report.levels.size(), m.latencies_ns.size()) << describe(report);
        EXPECT_EQ(report.levels[0].regions, expected.levels[0].regions);
        expect_levels(m, report, 0.05, "with two regions at 0 ns");
    }
}
