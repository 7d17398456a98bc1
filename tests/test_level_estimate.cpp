// Each level's latency estimated from a ladder: synthetic ladders made from
// the share model with known capacities and latencies, and real ladders.
#include <cmath>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "caches/cache_sizes.h"
#include "level_model/level_estimate.h"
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
    // Caches sized between two regions of the ladder.
    {"32K, 960K, 15M (between regions)", {32, 960, 15360}, {1.2, 4.5, 17, 90}},
    {"48K, 1280K, 30M (between regions)", {48, 1280, 30720}, {1.0, 4.8, 16, 100}},
};

std::string describe(const LevelReport& report)
{
    std::string text;
    for (const LevelEstimate& level : report.levels) {
        text += level.name + " " + std::to_string(level.capacity_kb) + "K " + std::to_string(level.latency_ns)
            + " ns";
        if (!level.missing.empty())
            text += " (" + level.missing + ")";
        text += "; ";
    }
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

// The region of the ladder below `kb`.
int64_t ladder_below(int64_t kb)
{
    int64_t below = 0;
    for (int64_t region : kLadder)
        if (region < kb)
            below = region;
    return below;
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

// A run of a loaded machine of the same kind (L1d 32K, L2 512K, an L3 of
// 8M shared with other guests), blocks on 4 KiB pages.
const std::vector<LadderPoint> kLoadedRun = {
    {2, 2.0182},       {4, 1.9956},      {8, 1.9932},      {12, 1.9925},     {16, 1.9944},
    {24, 2.0051},      {32, 2.0163},     {48, 3.1367},     {64, 3.6676},     {96, 4.1961},
    {128, 4.4393},     {192, 5.2457},    {256, 5.3102},    {512, 8.6286},    {600, 9.3057},
    {768, 10.831},     {1024, 12.5},     {1536, 14.264},   {2048, 15.348},   {3072, 16.593},
    {4096, 60.126},    {5120, 90.904},   {6144, 157.9},    {8192, 160},      {10240, 178},
    {12288, 162.97},   {16384, 203.49},  {24567, 228},     {32768, 239.89},  {65536, 292.37},
    {98304, 308.29},   {131072, 299.75}, {262144, 359.36}, {393216, 420.06}, {524288, 459.08},
    {1048576, 536.66},
};

// The same machine, the blocks on transparent huge pages.
const std::vector<LadderPoint> kHugePagesRun = {
    {2, 1.9911},       {4, 1.817},       {8, 1.8054},      {12, 1.978},      {16, 2.0176},
    {24, 1.8351},      {32, 1.7833},     {48, 2.8467},     {64, 3.5872},     {96, 3.7891},
    {128, 4.4681},     {192, 4.7349},    {256, 4.9439},    {512, 7.6562},    {600, 9.0496},
    {768, 10.158},     {1024, 11.603},   {1536, 13.044},   {2048, 15.897},   {3072, 18.463},
    {4096, 25.97},     {5120, 36.146},   {6144, 47.741},   {8192, 102.24},   {10240, 104.66},
    {12288, 82.318},   {16384, 97.914},  {24567, 108.49},  {32768, 144.93},  {65536, 173.97},
    {98304, 166.98},   {131072, 185.46}, {262144, 222.92}, {393216, 213.94}, {524288, 216.56},
    {1048576, 176.78},
};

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
                // Within a step of the sizes caches have, between the
                // regions around the capacity.
                EXPECT_GE(found.levels[i].capacity_kb, ladder_below(m.capacities_kb[i])) << what;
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
        ASSERT_GE(given.notes.size(), 1u) << file << ": " << describe(given);
        EXPECT_EQ(
            given.notes[0],
            "L3: the curve shows about " + size_label(found.levels[2].capacity_kb)
                + " of it, not the 16M given: a smaller share of the cache, a step softer than the levels' "
                  "curve, or the TLB's reach; a huge-page run tells the TLB's reach apart");
        EXPECT_EQ(given.levels[0].capacity_kb, 32) << file;
        EXPECT_EQ(given.levels[1].capacity_kb, 512) << file;
    }
}

TEST(LevelEstimate, ACurveWithNoStepIsOneLevelAndSaysSo)
{
    // A short ladder inside the L1, or a flat one: no cache can be told
    // apart, and the one level's latency is the curve's. It stops before
    // 1G, so that level is a cache the run never left, and memory is not seen.
    for (const std::vector<LadderPoint>& flat :
         {std::vector<LadderPoint>{{2, 1.5}, {4, 1.5}},
          std::vector<LadderPoint>{{2, 1.5}, {4, 1.52}, {8, 1.49}, {16, 1.51}}}) {
        LevelReport report = estimate_levels(flat, {});
        ASSERT_EQ(report.levels.size(), 2u) << describe(report);
        EXPECT_EQ(report.levels[0].name, "L1");
        EXPECT_EQ(report.levels[0].capacity_kb, 0);
        EXPECT_NEAR(report.levels[0].latency_ns, 1.5, 0.01);
        EXPECT_EQ(report.levels[1].name, "memory");
        EXPECT_TRUE(std::isnan(report.levels[1].latency_ns));
        EXPECT_EQ(
            report.levels[1].missing,
            "not seen in this run: no region past " + size_label(flat.back().region_kb)
                + "; with capacities found from the curve, memory shows only in a ladder that reaches 1G");
        ASSERT_EQ(report.notes.size(), 1u);
        EXPECT_EQ(report.notes[0],
                  "the curve shows no step from one level to the next: one latency for all its regions");
    }
    // A flat ladder that reaches 1G is one level, and it is memory's.
    std::vector<LadderPoint> flat;
    for (int64_t region : kLadder)
        flat.push_back({region, 80});
    LevelReport whole = estimate_levels(flat, {});
    ASSERT_EQ(whole.levels.size(), 1u) << describe(whole);
    EXPECT_EQ(whole.levels[0].name, "memory");
    EXPECT_NEAR(whole.levels[0].latency_ns, 80, 1e-9);
    // With a step there is no such note; on 4 KiB pages the step found may
    // be the TLB's reach, on huge pages it is the cache's.
    EXPECT_EQ(estimate_levels(ladder(kMachines[4], 0, 0), {}).notes,
              std::vector<std::string>{
                  "the step at 32K is found from a curve on 4 KiB pages: a cache, a smaller "
                  "share of one, or the TLB's reach; a huge-page run tells the TLB's reach apart"});
    EXPECT_TRUE(estimate_levels(ladder(kMachines[4], 0, 0), {}, LevelOptions{true, false}).notes.empty());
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

namespace {

// A latency where the estimate gives one and a reason where it does not,
// never both; and every latency given above 0 and above the one below it.
void expect_honest(const LevelReport& report, const std::string& what)
{
    double below = 0;
    for (const LevelEstimate& level : report.levels) {
        EXPECT_EQ(level.missing.empty(), std::isfinite(level.latency_ns))
            << what << ": " << level.name << ": " << describe(report);
        if (!std::isfinite(level.latency_ns))
            continue;
        EXPECT_GT(level.latency_ns, below) << what << ": " << level.name << ": " << describe(report);
        below = level.latency_ns;
    }
}

// The points of `points` up to `largest_kb`, as a run stopped there gives.
std::vector<LadderPoint> up_to(std::vector<LadderPoint> points, int64_t largest_kb)
{
    std::erase_if(points, [largest_kb](const LadderPoint& p) { return p.region_kb > largest_kb; });
    return points;
}

std::string level_name_for(size_t index)
{
    std::string name = "L";
    name += std::to_string(index + 1);
    return name;
}

const char kFoundShort[] =
    "; with capacities found from the curve, memory shows only in a ladder that reaches 1G";

}  // namespace

TEST(LevelEstimate, ALadderThatStopsEarlyShowsMemoryOnlyWhereTheCurveDoes)
{
    struct Case {
        const char* what;
        std::vector<LadderPoint> points;
        std::vector<int64_t> capacities;
        std::string memory_missing;  // "" where memory shows a latency
    };
    const std::vector<LadderPoint> zen3 = real_ladder("zen3-run.csv");
    const std::vector<LadderPoint> model = ladder(kMachines[0], 0, 0);  // 32K, 512K, 32M; memory 95 ns
    const std::vector<int64_t> zen3_caches = {32, 512, 32768};
    const std::vector<Case> cases = {
        {"zen3 to 4M, found",
         up_to(zen3, 4096),
         {},
         std::string("not seen in this run: no region past 4M") + kFoundShort},
        {"zen3 to 8K, found",
         up_to(zen3, 8),
         {},
         std::string("not seen in this run: no region past 8K") + kFoundShort},
        {"zen3 to 512M, found",
         up_to(zen3, 524288),
         {},
         std::string("not seen in this run: no region past 512M") + kFoundShort},
        {"zen3 to 4M, given", up_to(zen3, 4096), zen3_caches, "not seen in this run: no region past 4M"},
        {"zen3 to 32M, given", up_to(zen3, 32768), zen3_caches,
         "not seen in this run: no region past 32M; memory shows only from 36M, 4 times the L3's 9M"},
        {"model to 96M, given", up_to(model, 98304), zen3_caches,
         "not seen in this run: no region past 96M; memory shows only from 128M, 4 times the L3's 32M"},
        {"model to 64M, given", up_to(model, 65536), zen3_caches,
         "one region only, 64M: too few to show a latency"},
        {"model to 128M, given", up_to(model, 131072), zen3_caches, ""},
        {"model, found", model, {}, ""},
        {"zen3, found", zen3, {}, ""},
        {"zen3, given", zen3, zen3_caches, ""},
    };
    for (const Case& c : cases) {
        LevelReport report = estimate_levels(c.points, c.capacities);
        expect_honest(report, c.what);
        ASSERT_FALSE(report.levels.empty()) << c.what;
        const LevelEstimate& memory = report.levels.back();
        EXPECT_EQ(memory.name, "memory") << c.what;
        EXPECT_EQ(memory.missing, c.memory_missing) << c.what << ": " << describe(report);
        if (c.capacities.empty() && !c.memory_missing.empty()) {
            // The level past the last step is a cache whose end was not
            // seen; it keeps its latency, and memory has no region.
            ASSERT_GE(report.levels.size(), 2u) << c.what;
            const LevelEstimate& open = report.levels[report.levels.size() - 2];
            EXPECT_EQ(open.name, level_name_for(report.levels.size() - 2)) << c.what;
            EXPECT_EQ(open.capacity_kb, 0) << c.what;
            EXPECT_TRUE(std::isfinite(open.latency_ns)) << c.what << ": " << describe(report);
            EXPECT_EQ(open.last_kb, c.points.back().region_kb) << c.what;
            EXPECT_EQ(memory.regions, 0u) << c.what;
        }
    }
    // Where it shows, memory is the model's.
    EXPECT_NEAR(estimate_levels(up_to(model, 131072), zen3_caches).levels.back().latency_ns, 95, 1e-6);
}

TEST(LevelEstimate, AGivenCapacityIsFoundSmallerNeverLarger)
{
    // The run's share of a cache shows as a step below the capacity given;
    // a cache given smaller than it is stays as given.
    struct Case {
        const char* what;
        std::vector<LadderPoint> points;
        std::vector<int64_t> given;
        std::vector<int64_t> capacities;  // as the estimate uses them
        std::vector<std::string> notes;
    };
    const Machine share{"a 9M share of a 32M L3", {32, 512, 9216}, {1.5, 4.3, 15, 95}};
    const Machine& whole = kMachines[0];  // 32K, 512K, 32M
    // On 4 KiB pages (latladder's) a smaller step may be the TLB's reach.
    const std::string nine =
        "L3: the curve shows about 9M of it, not the 32M given: a smaller share of the "
        "cache, a step softer than the levels' curve, or the TLB's reach; a huge-page run "
        "tells the TLB's reach apart";
    const std::vector<Case> cases = {
        {"a 9M share", ladder(share, 0, 0), {32, 512, 32768}, {32, 512, 9216}, {nine}},
        {"a 9M share, noisy", ladder(share, 0.03, 5), {32, 512, 32768}, {32, 512, 9216}, {nine}},
        // No region past the capacity given: the check runs all the same.
        {"a 9M share, run to 24M",
         up_to(ladder(share, 0, 0), 24567),
         {32, 512, 32768},
         {32, 512, 9216},
         {nine}},
        {"a 9M share, run to 32M",
         up_to(ladder(share, 0, 0), 32768),
         {32, 512, 32768},
         {32, 512, 9216},
         {nine}},
        {"zen3 to 32M", up_to(real_ladder("zen3-run.csv"), 32768), {32, 512, 32768}, {32, 512, 9216}, {nine}},
        // Given smaller than the caches are: never moved up.
        {"L2 given 256K of 512K", ladder(whole, 0, 0), {32, 256, 32768}, {32, 256, 32768}, {}},
        {"L3 given 16M of 32M", ladder(whole, 0, 0), {32, 512, 16384}, {32, 512, 16384}, {}},
        {"L3 given 16M of 32M, noisy", ladder(whole, 0.03, 2), {32, 512, 16384}, {32, 512, 16384}, {}},
        // A loaded machine's run: the L3 it had is under 4M, and the L2
        // stays the 512K given.
        {"4K pages",
         kLoadedRun,
         {32, 512, 8192},
         {32, 512, 3584},
         {"L3: the curve shows about 3584K of it, not the 8M given: a smaller share of the cache, a step "
          "softer than the levels' curve, or the TLB's reach; a huge-page run tells the TLB's reach apart"}},
    };
    for (const Case& c : cases) {
        LevelReport report = estimate_levels(c.points, c.given);
        expect_honest(report, c.what);
        ASSERT_EQ(report.levels.size(), c.given.size() + 1) << c.what << ": " << describe(report);
        for (size_t i = 0; i < c.given.size(); ++i) {
            EXPECT_EQ(report.levels[i].capacity_kb, c.capacities[i]) << c.what << ": " << describe(report);
            EXPECT_EQ(report.levels[i].given_kb, c.given[i]) << c.what;
            EXPECT_LE(report.levels[i].capacity_kb, report.levels[i].given_kb) << c.what;
        }
        // Other notes (regions left out, falls) are their own tests'.
        std::vector<std::string> smaller;
        for (const std::string& note : report.notes)
            if (note.find("the curve shows about") != std::string::npos)
                smaller.push_back(note);
        EXPECT_EQ(smaller, c.notes) << c.what << ": " << describe(report);
    }
}

TEST(LevelEstimate, OnHugePagesASmallerCapacityIsTheRunsShare)
{
    const Machine share{"a 9M share of a 32M L3", {32, 512, 9216}, {1.5, 4.3, 15, 95}};
    LevelReport huge = estimate_levels(ladder(share, 0, 0), {32, 512, 32768}, LevelOptions{true, false});
    EXPECT_EQ(
        huge.notes,
        std::vector<std::string>{"L3: the curve shows about 9M of it, not the 32M given: a smaller share of "
                                 "the cache, or a step softer than the levels' curve"});
    // Capacities that hold as given (another run's) are not looked for
    // smaller: the L3's regions then do not agree with one latency.
    LevelReport fixed = estimate_levels(ladder(share, 0, 0), {32, 512, 32768}, LevelOptions{false, true});
    for (const std::string& note : fixed.notes)
        EXPECT_EQ(note.find("the curve shows about"), std::string::npos) << note;
    EXPECT_EQ(fixed.levels[2].capacity_kb, 32768);
    EXPECT_EQ(fixed.levels[2].missing.substr(0, 44), "its regions do not agree with one latency: 5")
        << describe(fixed);
}

TEST(LevelEstimate, ALevelWithoutAStepAboveTheOneBelowHasNoLatency)
{
    // The level and the one above it are one: the level has no latency and
    // the one above is estimated from the regions of both.
    struct Case {
        const char* what;
        Machine machine;  // the truth
        double noise;
        std::vector<int64_t> given;
        size_t level;  // the level with no step above it
        std::string missing;
        int64_t above_from_kb;  // where the regions of the level above then start
    };
    const std::vector<Case> cases = {
        {"no L3",
         {"", {32, 512}, {1.5, 4.3, 100}},
         0,
         {32, 512, 32768},
         2,
         "no step at 32M: it is as slow as the level above",
         600},
        {"no L3, noisy",
         {"", {32, 512}, {1.5, 4.3, 100}},
         0.03,
         {32, 512, 32768},
         2,
         "no step at 32M: it is as slow as the level above",
         600},
        {"no L2",
         {"", {32, 16384}, {1.5, 15, 100}},
         0,
         {32, 512, 16384},
         1,
         "no step at 512K: it is as slow as the level above",
         48},
        {"no L1",
         {"", {512}, {4.3, 100}},
         0.02,
         {32, 512},
         0,
         "no step at 32K: it is as slow as the level above",
         2},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 0; seed < (c.noise > 0 ? 5u : 1u); ++seed) {
            std::string what = std::string(c.what) + ", seed " + std::to_string(seed);
            LevelReport report = estimate_levels(ladder(c.machine, c.noise, seed), c.given);
            expect_honest(report, what);
            ASSERT_EQ(report.levels.size(), c.given.size() + 1) << what;
            EXPECT_EQ(report.levels[c.level].missing, c.missing) << what << ": " << describe(report);
            EXPECT_EQ(report.levels[c.level].first_kb, c.level == 0 ? 2 : report.levels[c.level].first_kb);
            const LevelEstimate& above = report.levels[c.level + 1];
            EXPECT_EQ(above.first_kb, c.above_from_kb) << what << ": " << describe(report);
            // The level above has the latency the truth gives it.
            double truth = c.machine.latencies_ns[c.level == 0 ? 0 : c.level];
            EXPECT_NEAR(above.latency_ns / truth, 1, c.noise + 1e-9) << what << ": " << describe(report);
            int shown = 0;
            for (const LevelEstimate& level : report.levels)
                shown += level.missing.empty() ? 1 : 0;
            EXPECT_EQ(shown, static_cast<int>(c.machine.latencies_ns.size()))
                << what << ": " << describe(report);
        }
    }
}

TEST(LevelEstimate, ACurveThatFallsGivesNoLatencyBelowTheLevelBeneathAndSaysWhere)
{
    // 100 ns up to 512K, then 3 ns: the run was disturbed.
    std::vector<LadderPoint> falls;
    for (int64_t region : kLadder)
        falls.push_back({region, region <= 512 ? 100.0 : 3.0});
    for (const std::vector<int64_t>& capacities :
         {std::vector<int64_t>{32, 512, 32768}, std::vector<int64_t>{512}, std::vector<int64_t>{}}) {
        LevelReport report = estimate_levels(falls, capacities);
        std::string what = "capacities " + std::to_string(capacities.size());
        expect_honest(report, what);
        ASSERT_FALSE(report.notes.empty()) << what << ": " << describe(report);
        // Found from the curve, the fall is no step: the whole curve is one
        // level, and it falls inside it.
        EXPECT_EQ(
            report.notes.back(),
            "the curve falls from 100 ns at 512K to 3.0 ns at 600K: it may be disturbed; repeat the run "
            "and merge the runs with --series")
            << what;
    }
    // One level falling steadily: no region can be faster than the smallest.
    LevelReport steady = estimate_levels({{2, 5}, {4, 4}, {8, 3}, {16, 2}, {32, 1}}, {});
    ASSERT_FALSE(steady.notes.empty()) << describe(steady);
    EXPECT_EQ(steady.notes.back(),
              "the curve falls from 5.0 ns at 2K to 1.0 ns at 32K: it may be disturbed; repeat the run and "
              "merge the runs with --series");
    struct Case {
        std::vector<LadderPoint> points;
        std::vector<int64_t> capacities;
        std::vector<std::string> missing;  // each level's
    };
    const std::vector<Case> cases = {
        {falls,
         {32, 512, 32768},
         {"no step at 32K: it is as slow as the level above", "",
          "its fitted latency, -12.7 ns, is not above 0",
          "the curve falls here: its fitted latency, 4.6 ns, is below the L2's 100 ns"}},
        // Nothing below to compare with: below 0 is no latency either.
        {{{2, 100}, {4, 3}, {8, 3}, {16, 3}},
         {2, 1024},
         {"one region only, 2K: too few to show a latency", "its fitted latency, -30.6 ns, is not above 0",
          "not seen in this run: no region past 16K"}},
    };
    for (const Case& c : cases) {
        LevelReport report = estimate_levels(c.points, c.capacities);
        ASSERT_EQ(report.levels.size(), c.missing.size()) << describe(report);
        for (size_t i = 0; i < c.missing.size(); ++i)
            EXPECT_EQ(report.levels[i].missing, c.missing[i]) << describe(report);
    }

    // Noisy ladders, the noise far past what a run shows: whatever the
    // estimate gives is honest.
    for (const Machine& m : kMachines)
        for (uint32_t seed = 0; seed < 40; ++seed)
            for (double noise : {0.3, 0.6, 0.9}) {
                std::vector<LadderPoint> points = ladder(m, noise, seed);
                std::string what = std::string(m.name) + ", noise " + std::to_string(noise) + ", seed "
                    + std::to_string(seed);
                expect_honest(estimate_levels(points, m.capacities_kb), what + ", given");
                expect_honest(estimate_levels(points, {}), what + ", found");
            }

    // A run within its noise says nothing of a fall.
    for (const Machine& m : kMachines)
        for (uint32_t seed = 0; seed < 20; ++seed)
            for (const std::vector<int64_t>& capacities : {m.capacities_kb, std::vector<int64_t>{}})
                for (const std::string& note : estimate_levels(ladder(m, 0.05, seed), capacities).notes)
                    EXPECT_EQ(note.find("falls"), std::string::npos)
                        << m.name << ", seed " << seed << ": " << note;
    // Two real runs fall inside their L3 (one region each, far off its
    // neighbours); the others do not. Where the curve carries the level
    // without it, the region is named as the one above both neighbours.
    const std::vector<std::string> real_falls = {
        "L3: 5M (33.6 ns) is above both neighbours by more than the levels' curve allows, left out of its "
        "latency: it may be disturbed; repeat the run and merge the runs with --series",
        "",
        "L3: 5M (22.0 ns) is above both neighbours by more than the levels' curve allows, left out of its "
        "latency: it may be disturbed; repeat the run and merge the runs with --series",
        "",
    };
    for (size_t i = 0; i < std::size(kRealRuns); ++i) {
        std::string falls;
        for (const std::string& note : estimate_levels(real_ladder(kRealRuns[i]), {32, 512, 16384}).notes)
            if (note.find("falls") != std::string::npos
                || note.find("above both neighbours") != std::string::npos)
                falls += note;
        EXPECT_EQ(falls, real_falls[i]) << kRealRuns[i];
    }
}

TEST(LevelEstimate, CapacitiesBetweenTwoRegionsAreFoundOnBothSides)
{
    // Caches sized between two regions of the ladder, found from the curve
    // exactly, whether the region above or the one below fits first.
    const std::vector<Machine> machines = {
        {"30M", {32, 512, 30720}, {1.5, 4.3, 15, 95}},     {"15M", {48, 1280, 15360}, {1.1, 4.9, 17, 90}},
        {"960K", {32, 960, 36864}, {1.4, 4.1, 18, 110}},   {"36M", {48, 2048, 36864}, {1.1, 4.0, 18, 110}},
        {"1280K", {48, 1280, 98304}, {1.0, 4.8, 25, 120}}, {"9M", {32, 512, 9216}, {1.5, 4.3, 15, 95}},
        {"28M", {32, 1024, 28672}, {1.5, 4.3, 15, 95}},
    };
    for (const Machine& m : machines) {
        LevelReport found = estimate_levels(ladder(m, 0, 0), {});
        ASSERT_EQ(found.levels.size(), m.latencies_ns.size()) << m.name << ": " << describe(found);
        for (size_t i = 0; i < m.capacities_kb.size(); ++i)
            EXPECT_EQ(found.levels[i].capacity_kb, m.capacities_kb[i]) << m.name << ": " << describe(found);
        expect_levels(m, found, 1e-9, m.name);
    }
}

TEST(LevelEstimate, ALadderOfManyRegionsIsEstimatedWhole)
{
    // 100,000 regions, one every KiB: the capacities given come back, and
    // memory, not reached 4 times past the L3, has no latency.
    const Machine m{"", {32, 512, 30720}, {1.5, 4.3, 15, 95}};
    std::vector<LadderPoint> points;
    for (int64_t region = 1; region <= 100000; ++region)
        points.push_back({region, model_latency(m, static_cast<double>(region))});
    LevelReport given = estimate_levels(points, m.capacities_kb);
    ASSERT_EQ(given.levels.size(), 4u) << describe(given);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(given.levels[i].capacity_kb, m.capacities_kb[i]) << describe(given);
        EXPECT_NEAR(given.levels[i].latency_ns, m.latencies_ns[i], 1e-6) << describe(given);
    }
    EXPECT_EQ(
        given.levels[3].missing,
        "not seen in this run: no region past 100000K; memory shows only from 120M, 4 times the L3's 30M");
    LevelReport found = estimate_levels(points, {});
    expect_honest(found, "found");
    EXPECT_EQ(found.levels.back().regions, 0u) << describe(found);
}

TEST(LevelEstimate, ALevelOfOneRegionHasNoLatency)
{
    struct Case {
        std::vector<LadderPoint> points;
        std::vector<int64_t> capacities;
        size_t level;
        std::string missing;
    };
    const std::vector<Case> cases = {
        {{{2, 1.5}}, {}, 0, "one region only, 2K: too few to show a latency"},
        {{{2, 1.5}, {4, 1.5}, {48, 4.0}, {64, 4.2}},
         {32, 48},
         1,
         "one region only, 48K: too few to show a latency"},
        {{{2, 1.5}, {4, 1.5}, {64, 4.2}}, {32, 48, 512}, 1, "no region between 32K and 48K"},
        {{{2, 1.5}, {4, 1.5}}, {32, 512}, 1, "not seen in this run: no region past 4K"},
        // The level of one region between, no step above the L1.
        {{{2, 1.5}, {4, 1.5}, {48, 1.5}, {64, 1.5}, {128, 1.52}, {256, 1.5}, {1024, 80}, {2048, 80}},
         {32, 48, 512},
         2,
         "no step above the L1's 1.5 ns"},
    };
    for (const Case& c : cases) {
        LevelReport report = estimate_levels(c.points, c.capacities);
        expect_honest(report, describe(report));
        ASSERT_GT(report.levels.size(), c.level) << describe(report);
        EXPECT_EQ(report.levels[c.level].missing, c.missing) << describe(report);
    }
}

TEST(LevelEstimate, ExtremeLaddersStillGiveHonestEstimates)
{
    // Latencies and regions at the ends of what a double and an int64 hold,
    // and regions given twice: no latency without its reason, none below 0.
    const int64_t huge = int64_t{1} << 60;
    const std::vector<std::vector<LadderPoint>> ladders = {
        {},
        {{2, 0}, {4, -1}},
        {{1, 1e-300}, {2, 1e300}},
        {{2, 1e-300}, {4, 1e-300}, {8, 1e300}, {16, 1e300}},
        {{2, 1.5}, {huge / 2, 100}, {huge, 200}},
        {{2, 1.5}, {2, 1.6}, {4, 1.5}, {4, 1.7}, {64, 5}, {64, 5.5}, {2048, 20}, {2048, 21}},
        {{2, 1.5}, {4, std::numeric_limits<double>::infinity()}, {8, std::nan("")}, {16, -3}, {32, 1.6}},
    };
    const std::vector<std::vector<int64_t>> capacities = {{}, {1}, {32, 512, 32768}, {huge}, {3, huge / 4}};
    for (size_t l = 0; l < ladders.size(); ++l)
        for (const std::vector<int64_t>& given : capacities) {
            LevelReport report = estimate_levels(ladders[l], given);
            std::string what = "ladder " + std::to_string(l) + ", " + std::to_string(given.size()) + " given";
            expect_honest(report, what);
            ASSERT_FALSE(report.levels.empty()) << what;
            EXPECT_EQ(report.levels.back().name, "memory") << what;
            if (!given.empty()) {
                EXPECT_EQ(report.levels.size(), given.size() + 1) << what << ": " << describe(report);
            }
        }
}

TEST(LevelEstimate, RealRunsStoppedAnywhereStayHonest)
{
    // Every real run, stopped after each of its regions, with capacities
    // found and given: memory shows only in a ladder that reaches 1G when
    // found, and only 4 times past the last cache when given.
    std::vector<std::pair<std::string, std::vector<LadderPoint>>> runs = {{"4K pages", kLoadedRun},
                                                                          {"huge pages", kHugePagesRun}};
    for (const char* file : kRealRuns)
        runs.emplace_back(file, real_ladder(file));
    const std::vector<std::vector<int64_t>> capacities = {
        {}, {32, 512, 8192}, {32, 512, 16384}, {32, 512, 32768}};
    for (const auto& [name, run] : runs)
        for (const LadderPoint& last : run)
            for (const std::vector<int64_t>& given : capacities) {
                std::vector<LadderPoint> points = up_to(run, last.region_kb);
                LevelReport report = estimate_levels(points, given);
                std::string what = name + " to " + size_label(last.region_kb) + ", "
                    + std::to_string(given.size()) + " given";
                expect_honest(report, what);
                ASSERT_GE(report.levels.size(), 2u) << what;
                const LevelEstimate& memory = report.levels.back();
                if (!std::isfinite(memory.latency_ns))
                    continue;
                if (given.empty()) {
                    EXPECT_EQ(last.region_kb, 1048576) << what << ": " << describe(report);
                }
                EXPECT_GE(last.region_kb, 4 * report.levels[report.levels.size() - 2].capacity_kb)
                    << what << ": " << describe(report);
            }
}

TEST(LevelEstimate, ACapacityMovedBelowTheOneGivenKeepsTwoRegionsOnEachSide)
{
    // Every real run, cut after each of its regions, at capacities of
    // several machines: a cache found smaller than given has two regions or
    // more, and so has the level above it, or the capacity stays as given.
    const std::vector<std::vector<int64_t>> capacities = {
        {32, 512, 32768}, {32, 512, 16384}, {32, 256, 16384}, {48, 1024, 32768}, {32, 512, 8192}};
    const std::vector<std::string> files = {"zen3-run.csv",          "epyc-vm-run-1.csv",
                                            "epyc-vm-run-2.csv",     "epyc-vm-run-3.csv",
                                            "epyc-f23-4k-pages.csv", "epyc-f23-huge-pages.csv",
                                            "epyc-f26-4k-pages.csv", "epyc-f26-huge-pages.csv"};
    size_t moved = 0;
    for (const std::string& file : files)
        for (const std::vector<int64_t>& given : capacities) {
            std::vector<LadderPoint> whole = real_ladder(file);
            for (size_t count = 4; count <= whole.size(); ++count) {
                std::vector<LadderPoint> points(whole.begin(),
                                                whole.begin() + static_cast<std::ptrdiff_t>(count));
                LevelReport report = estimate_levels(points, given);
                for (size_t i = 0; i + 1 < report.levels.size(); ++i) {
                    const LevelEstimate& level = report.levels[i];
                    if (level.given_kb == 0 || level.capacity_kb == level.given_kb)
                        continue;
                    ++moved;
                    EXPECT_GE(level.regions, 2u) << file << " to " << count << ": " << describe(report);
                    EXPECT_GE(report.levels[i + 1].regions, 2u)
                        << file << " to " << count << ": " << describe(report);
                }
            }
        }
    EXPECT_GT(moved, 0u);
}
