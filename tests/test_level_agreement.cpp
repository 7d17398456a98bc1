// A level's number only where its own regions agree with it: capacities
// that leave a cache out or put one where there is none, single regions far
// off, falls inside a level, and the TLB's step on 4 KiB pages.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_families.h"
#include "model_ladder.h"
#include "caches/cache_sizes.h"
#include "level_model/curve_judgement.h"
#include "level_model/level_estimate.h"
#include "level_model/level_notes.h"
#include "level_model/level_text.h"
#include "results/read_input.h"
#include "results/result_file.h"

namespace {

std::vector<LadderPoint> data_ladder(const std::string& file)
{
    InputText input = read_input(std::string(TEST_DATA_DIR) + "/" + file);
    EXPECT_EQ(input.error, "");
    ParsedResults parsed = parse_results(input.text, file);
    std::vector<LadderPoint> points;
    for (const ResultPoint& p : parsed.points)
        points.push_back({p.region_kb, p.latency_ns});
    return points;
}

std::string describe(const LevelReport& report)
{
    std::string text;
    for (const LevelEstimate& level : report.levels)
        text += level.name + " " + std::to_string(level.latency_ns) + " (" + level.missing + "); ";
    for (const std::string& note : report.notes)
        text += "[" + note + "] ";
    return text;
}

const LevelEstimate& level_named(const LevelReport& report, const std::string& name)
{
    for (const LevelEstimate& level : report.levels)
        if (level.name == name)
            return level;
    static const LevelEstimate none{};
    ADD_FAILURE() << "no level " << name << ": " << describe(report);
    return none;
}

std::string notes_with(const LevelReport& report, const std::string& word)
{
    std::string found;
    for (const std::string& note : report.notes)
        if (note.find(word) != std::string::npos)
            found += note + "\n";
    return found;
}

const ModelMachine kThreeCaches{"32K/512K/32M", {{32, 1.5}, {512, 4.3}, {32768, 15}}, 95};

}  // namespace

TEST(LevelAgreement, CapacitiesThatLeaveACacheOutGiveTheRangeNotANumber)
{
    struct Case {
        const char* file;
        std::vector<int64_t> capacities;
        std::string level;
        std::string missing;
    };
    const char* const kLeftOut = "";
    const std::vector<Case> cases = {
        {"zen3-run.csv",
         {32, 512},
         "memory",
         std::string("its regions do not agree with one latency: 8.0 ns at 600K to 184 ns at 1G") + kLeftOut},
        {"epyc-f26-4k-pages.csv",
         {48, 1024},
         "memory",
         std::string("its regions do not agree with one latency: 8.3 ns at 1536K to 204 ns at 1G")
             + kLeftOut},
        {"zen3-run.csv",
         {1},
         "memory",
         std::string("its regions do not agree with one latency: 1.6 ns at 4K to 184 ns at 1G") + kLeftOut},
        {"zen3-run.csv",
         {32768},
         "L1",
         std::string("its regions do not agree with one latency: 1.6 ns at 4K to 126 ns at 32M") + kLeftOut},
    };
    for (const Case& c : cases) {
        LevelReport report = estimate_levels(data_ladder(c.file), c.capacities);
        const LevelEstimate& level = level_named(report, c.level);
        EXPECT_TRUE(std::isnan(level.latency_ns)) << c.file << ": " << describe(report);
        EXPECT_EQ(level.missing, c.missing) << c.file;
        EXPECT_GT(level.range.from_kb, 0) << c.file;
        EXPECT_LT(level.range.from_kb, level.range.to_kb) << c.file;
    }
    // The L1 of 1K has no region: said as such, not "between 0K and 1K".
    EXPECT_EQ(estimate_levels(data_ladder("zen3-run.csv"), {1}).levels[0].missing, "no region up to 1K");

    // A system-level cache the kernel does not list, and exclusive caches
    // given by their own sizes: no number far from memory's.
    const ModelMachine arm{"ARM with a system-level cache", {{64, 1.0}, {1024, 5.0}, {8192, 25}}, 120};
    const ModelMachine exclusive{"exclusive", {{48, 1.1}, {1280, 4.8}, {30720, 16}}, 100, true};
    for (const auto& [m, capacities] : {std::pair{arm, std::vector<int64_t>{64, 1024}},
                                        std::pair{exclusive, std::vector<int64_t>{48, 1280, 30720}}}) {
        for (double noise : {0.0, 0.02}) {
            LevelReport report = estimate_levels(model_ladder(m, noise, 3), capacities);
            const LevelEstimate& memory = level_named(report, "memory");
            if (std::isfinite(memory.latency_ns)) {
                EXPECT_NEAR(memory.latency_ns / m.memory_ns, 1, 0.1) << m.name << ": " << describe(report);
            } else {
                EXPECT_NE(memory.missing, "") << m.name;
            }
        }
    }
}

TEST(LevelAgreement, NoSingleRegionFastOrSlowMovesALevel)
{
    struct Case {
        const char* what;
        ModelMachine machine;
        std::vector<std::pair<int64_t, double>> disturbed;  // region, times
        std::string level;
        std::vector<int64_t> left_out;
    };
    const ModelMachine memory90{"memory at 90", {{32, 1.5}, {512, 4.3}, {32768, 15}}, 90};
    const ModelMachine l1{"L1 at 1.1", {{32, 1.1}, {512, 4.3}, {32768, 15}}, 90};
    const std::vector<Case> cases = {
        {"one L2 region at 0.6x", kThreeCaches, {{128, 0.6}}, "L2", {128}},
        {"one L2 region at 1.7x", kThreeCaches, {{192, 1.7}}, "L2", {192}},
        {"512M and 1G at 12 ns",
         memory90,
         {{524288, 12.0 / 90}, {1048576, 12.0 / 90}},
         "memory",
         {524288, 1048576}},
        {"one L1 region at 0.66 among seven at 1.1", l1, {{16, 0.6}}, "L1", {16}},
        {"two L3 regions at 0.45x", kThreeCaches, {{4096, 0.45}, {5120, 0.45}}, "L3", {4096, 5120}},
    };
    for (const Case& c : cases) {
        std::vector<LadderPoint> points = model_ladder(c.machine, 0.01, 4);
        for (LadderPoint& p : points)
            for (const auto& [region, times] : c.disturbed)
                if (p.region_kb == region)
                    p.latency_ns *= times;
        LevelReport report = estimate_levels(points, {32, 512, 32768});
        const LevelEstimate& level = level_named(report, c.level);
        EXPECT_NEAR(level.latency_ns / model_truth(c.machine, c.level), 1, 0.02)
            << c.what << ": " << describe(report);
        EXPECT_EQ(level.left_out_kb, c.left_out) << c.what << ": " << describe(report);
        // The regions left out are named, as disturbed.
        std::string note = notes_with(report, "left out of its latency");
        EXPECT_NE(note.find(c.level + ": "), std::string::npos) << c.what << ": " << describe(report);
        EXPECT_NE(note.find("disturbed"), std::string::npos) << c.what << ": " << note;
        // Every other level keeps the truth's latency.
        for (const LevelEstimate& other : report.levels) {
            if (other.name != c.level) {
                EXPECT_NEAR(other.latency_ns / model_truth(c.machine, other.name), 1, 0.03)
                    << c.what << ": " << other.name << ": " << describe(report);
            }
        }
    }
}

TEST(LevelAgreement, AFallInsideALevelNamesItsRegions)
{
    // The L3's 4M region at 0.6x, its 8M at 0.45x: both left out, named.
    std::vector<LadderPoint> points = model_ladder(kThreeCaches, 0, 0);
    for (LadderPoint& p : points) {
        if (p.region_kb == 4096)
            p.latency_ns *= 0.6;
        if (p.region_kb == 8192)
            p.latency_ns *= 0.45;
    }
    LevelReport report = estimate_levels(points, {32, 512, 32768});
    EXPECT_EQ(notes_with(report, "left out"),
              "L3: 4M (8.2 ns) is below 3M (13.2 ns) before it, left out of its latency: either may be "
              "disturbed; repeat the run and merge the runs with --series\n"
              "L3: 8M (6.4 ns) is below 6M (14.1 ns) before it, left out of its latency: either may be "
              "disturbed; repeat the run and merge the runs with --series\n")
        << describe(report);

    // One run below the region before it shows a fall, not which of the two
    // was disturbed: here 16M and 24567K are, 2.29x, and 32M is not. The
    // two may be left out as above the regions around them, or 32M as below
    // 24567K, either maybe disturbed; never 32M alone as the one that may be.
    const std::vector<LadderPoint> slow_pair = {
        {2, 1.03},     {4, 1.12},     {8, 1.11},     {12, 1.12},    {16, 0.983},   {24, 1.08},
        {32, 1.01},    {48, 1.11},    {64, 1.01},    {96, 2.25},    {128, 2.86},   {192, 3.16},
        {256, 3.51},   {512, 4.11},   {600, 3.77},   {768, 4.3},    {1024, 4.12},  {1536, 8.24},
        {2048, 11.4},  {3072, 13.3},  {4096, 15.7},  {5120, 15.7},  {6144, 16.3},  {8192, 18},
        {10240, 24.6}, {12288, 25.5}, {16384, 72.4}, {24567, 88.5}, {32768, 42.2}, {65536, 87.9},
        {98304, 109},  {131072, 115}, {262144, 116}, {393216, 128}, {524288, 141}, {1048576, 121}};
    for (const std::vector<int64_t>& given :
         {std::vector<int64_t>{}, std::vector<int64_t>{64, 1024, 32768}}) {
        LevelReport slow = estimate_levels(slow_pair, given);
        std::string said = notes_with(slow, "disturbed");
        EXPECT_TRUE(said.find("the curve falls from 88.5 ns at 24567K to 42.2 ns at 32M") != std::string::npos
                    || said.find("32M (42.2 ns) is below 24567K (88.5 ns) before it") != std::string::npos
                    || said.find("16M (72.4 ns) and 24567K (88.5 ns) are above the regions around them")
                        != std::string::npos)
            << describe(slow);
        EXPECT_EQ(said.find("32M (42.2 ns) is below both"), std::string::npos) << describe(slow);
    }

    // The same of a level judged as one latency: a hard 40K L1 whose 16K to
    // 32K are 1.5x, taken for a 24K share of it; 48K, past the L1, is the
    // model's and is below 32K, one of the disturbed, before it.
    const std::vector<LadderPoint> slow_l1 = {
        {2, 1.093},     {4, 1.097},      {8, 1.093},     {12, 1.101},     {16, 1.658},     {24, 1.65},
        {32, 1.635},    {48, 1.556},     {64, 2.121},    {96, 2.682},     {128, 2.962},    {192, 3.238},
        {256, 3.39},    {512, 7.413},    {600, 8.359},   {768, 9.615},    {1024, 10.73},   {1536, 11.89},
        {2048, 12.47},  {3072, 12.99},   {4096, 13.26},  {5120, 13.23},   {6144, 13.57},   {8192, 18.63},
        {10240, 33.86}, {12288, 43.73},  {16384, 56.45}, {24567, 69.06},  {32768, 75.87},  {65536, 84.72},
        {98304, 89.27}, {131072, 90.87}, {262144, 92.8}, {393216, 93.05}, {524288, 94.68}, {1048576, 94.58}};
    LevelReport l1 = estimate_levels(slow_l1, {40, 320, 7680});
    std::string said = notes_with(l1, "48K");
    EXPECT_NE(
        said.find("48K (1.56 ns) is below 32K (1.64 ns) before it, left out of its latency: either may be "
                  "disturbed"),
        std::string::npos)
        << describe(l1);
    EXPECT_EQ(said.find("48K (1.6 ns) lies off"), std::string::npos) << describe(l1);

    // Too many to leave out, two levels of two regions each: the falls are
    // noted, the largest of them named.
    std::vector<LadderPoint> falls = {{2, 1.5}, {4, 1.5}, {8, 1.5},  {16, 1.2}, {32, 1.5},
                                      {48, 4},  {64, 4},  {96, 1.6}, {128, 4},  {256, 4}};
    LevelReport fell = estimate_levels(falls, {32});
    EXPECT_EQ(notes_with(fell, "falls"),
              "the curve falls from 4.0 ns at 64K to 1.6 ns at 96K: it may be disturbed; repeat the run and "
              "merge the runs with --series\n")
        << describe(fell);
}

TEST(LevelAgreement, NoiseWithinTheBandLeavesNothingOut)
{
    // A noiseless model with one region 2.5% off: inside the least noise a
    // curve is taken to have (1%, three times of it), so nothing is left
    // out and no note is given.
    std::vector<LadderPoint> points = model_ladder(kThreeCaches, 0, 0);
    for (LadderPoint& p : points)
        if (p.region_kb == 128)
            p.latency_ns *= 1.025;
    LevelReport report = estimate_levels(points, {32, 512, 32768});
    EXPECT_TRUE(report.notes.empty()) << describe(report);
    EXPECT_TRUE(report.levels[1].left_out_kb.empty()) << describe(report);
    // At 15% it is above both neighbours by more than the curve allows.
    for (LadderPoint& p : points)
        if (p.region_kb == 128)
            p.latency_ns *= 1.15 / 1.025;
    EXPECT_EQ(estimate_levels(points, {32, 512, 32768}).levels[1].left_out_kb, std::vector<int64_t>{128});
}

TEST(LevelAgreement, TheLeastNoiseKeepsAFlatCurvesSmallStepInside)
{
    // A flat curve has no noise to measure: it is taken as 1%, so one region
    // 2.5% off lies inside three times of it.
    std::vector<LadderPoint> flat;
    for (int64_t region : model_regions())
        flat.push_back({region, region == 512 ? 82.0 : 80.0});
    LevelReport report = estimate_levels(flat, {});
    ASSERT_EQ(report.levels.size(), 1u) << describe(report);
    EXPECT_TRUE(report.levels[0].left_out_kb.empty()) << describe(report);
    EXPECT_EQ(report.notes,
              std::vector<std::string>{
                  "the curve shows no step from one level to the next: one latency for all its regions"});
}

TEST(LevelAgreement, ALevelOnTheShareOfOneThatDisagreesHasNoNumber)
{
    // Three of the L2's regions twice as slow: the L2 has no latency, and the
    // L3, whose first regions are mostly the L2's loads, none either.
    std::vector<LadderPoint> points = model_ladder(kThreeCaches, 0, 0);
    for (LadderPoint& p : points)
        if (p.region_kb == 96 || p.region_kb == 128 || p.region_kb == 192)
            p.latency_ns *= 2;
    LevelReport report = estimate_levels(points, {32, 512, 32768});
    EXPECT_TRUE(report.levels[1].missing.starts_with("its regions do not agree")) << describe(report);
    EXPECT_TRUE(report.levels[2].missing.starts_with("it rests on the L2's share, whose regions do not agree "
                                                     "with one latency: over their range it moves from "))
        << describe(report);
    EXPECT_NEAR(report.levels[3].latency_ns, 95, 1) << describe(report);

    // Capacities held as given over a 9M share of a 32M L3: memory's regions
    // are judged at the noise of the levels that agree, not the L3's.
    const ModelMachine share{"a 9M share", {{32, 1.5}, {512, 4.3}, {9216, 15}}, 95};
    LevelReport fixed =
        estimate_levels(model_ladder(share, 0, 0), {32, 512, 32768}, LevelOptions{false, true});
    const LevelEstimate& memory = level_named(fixed, "memory");
    if (std::isfinite(memory.latency_ns)) {
        EXPECT_NEAR(memory.latency_ns / 95, 1, 0.05) << describe(fixed);
    }
}

TEST(LevelAgreement, ADisturbedRegionAtTheTopOfACacheIsNamedDisturbed)
{
    // Machine D's 1M region as another tenant might have made it (41 ns): no
    // partial miss of the L2 costs more than the L3's first region.
    std::vector<LadderPoint> points = data_ladder("epyc-f26-4k-pages.csv");
    for (LadderPoint& p : points)
        if (p.region_kb == 1024)
            p.latency_ns = 41.277;
    LevelReport report = estimate_levels(points, {48, 1024, 32768});
    EXPECT_GT(report.levels[1].latency_ns, 3.6) << describe(report);
    EXPECT_LT(report.levels[1].latency_ns, 4.2) << describe(report);
    std::string note = notes_with(report, "left out");
    EXPECT_TRUE(note.starts_with("L2: 1M (41.3 ns)")) << note;
    EXPECT_NE(note.find("may be disturbed"), std::string::npos) << note;
    // As the run gave it, 768K and 1M are where the L2 fills: the curve
    // carries them, and calls nothing disturbed.
    LevelReport whole = estimate_levels(data_ladder("epyc-f26-4k-pages.csv"), {48, 1024, 32768});
    EXPECT_EQ(notes_with(whole, "disturbed"), "") << describe(whole);
    EXPECT_TRUE(std::isfinite(whole.levels[1].latency_ns)) << describe(whole);
}

TEST(LevelAgreement, TheStepsOfA4KiBRunMayBeTheTlbsReach)
{
    // Found from the curve, and a capacity found below the one given: on
    // 4 KiB pages either may be the TLB's reach, never "what this run had".
    LevelReport found = estimate_levels(data_ladder("epyc-f23-4k-pages.csv"), {});
    EXPECT_EQ(
        notes_with(found, "TLB"),
        "the steps at 32K, 384K and 3584K are found from a curve on 4 KiB pages: each a cache, a smaller "
        "share of one, or the TLB's reach; a huge-page run tells the TLB's reach apart\n");
    // Its L1 is Zen 2's 32K, found as such once each count of caches is
    // weighed with its capacities moved between the regions, at the latency
    // the capacities given read.
    EXPECT_EQ(found.levels[0].capacity_kb, 32) << describe(found);
    EXPECT_NEAR(found.levels[0].latency_ns, 1.98, 0.05) << describe(found);
    LevelReport given = estimate_levels(data_ladder("epyc-f23-4k-pages.csv"), {32, 512, 8192});
    for (const std::string& note : given.notes)
        EXPECT_EQ(note.find("that is what this run had"), std::string::npos) << note;

    // A model on 4 KiB pages whose memory rises as the walks grow with the
    // region: memory's number is what a load costs at the largest region,
    // and a note gives the rise, with page walks one possible cause.
    std::vector<LadderPoint> points = model_ladder(kThreeCaches, 0, 0);
    for (LadderPoint& p : points)
        if (p.region_kb >= 65536)
            p.latency_ns *= 1 + 0.12 * std::log2(static_cast<double>(p.region_kb) / 65536);
    LevelReport rises = estimate_levels(points, {32, 512, 32768});
    const LevelEstimate& memory = level_named(rises, "memory");
    EXPECT_NEAR(memory.latency_ns / (95 * 1.48), 1, 0.02) << describe(rises);
    std::string note = notes_with(rises, "rises with the region");
    EXPECT_TRUE(note.starts_with("memory: its own latency rises with the region, by the levels' curve from "))
        << note;
    EXPECT_NE(note.find("on 4 KiB pages page walks, may make that); its number is the one at 1G"),
              std::string::npos)
        << note;
    // The same curve on huge pages names no page walks.
    LevelReport huge = estimate_levels(points, {32, 512, 32768}, LevelOptions{true, false});
    EXPECT_NE(notes_with(huge, "memory in tiers may make that"), "") << describe(huge);
    for (const std::string& n : huge.notes)
        EXPECT_EQ(n.find("page walk"), std::string::npos) << n;
}

TEST(LevelAgreement, NoRegionPastTheLastIsNotNoRegionBetween)
{
    // A ladder that stops at the L1's capacity: the L2 is not seen, not
    // "between" anything.
    std::vector<LadderPoint> points = {{2, 1.5}, {4, 1.5}, {8, 1.5}, {16, 1.5}, {32, 1.5}};
    LevelReport report = estimate_levels(points, {32, 512});
    EXPECT_EQ(report.levels[1].missing, "not seen in this run: no region past 32K");
    points.push_back({1024, 90});
    points.push_back({2048, 90});
    EXPECT_EQ(estimate_levels(points, {32, 512}).levels[1].missing, "no region between 32K and 512K");
}

TEST(LevelAgreement, ALevelRestsOnTheShareBelowWhicheverWayItMoves)
{
    // The level above one whose regions disagree has no number when, over
    // the lower level's range, its own fit moves beyond the band either way:
    // up (the L3 on zen3-run.csv at the L2 of machine D), down (memory on a
    // cut f23 run), or down from a small L2 share.
    struct Case {
        const char* file;
        size_t regions;  // the first this many; 0: all
        std::vector<int64_t> capacities;
        std::string level;
    };
    const std::vector<Case> cases = {
        {"zen3-run.csv", 0, {48, 1024, 32768}, "L3"},
        {"epyc-f23-huge-pages.csv", 34, {32, 512, 8192}, "memory"},
        {"epyc-f26-4k-pages.csv", 13, {32, 512, 32768}, "L3"},
    };
    for (const Case& c : cases) {
        std::vector<LadderPoint> points = data_ladder(c.file);
        if (c.regions > 0)
            points.resize(c.regions);
        LevelReport report = estimate_levels(points, c.capacities);
        const LevelEstimate& level = level_named(report, c.level);
        EXPECT_TRUE(std::isnan(level.latency_ns)) << c.file << ": " << describe(report);
        EXPECT_TRUE(level.missing.starts_with("it rests on the ")) << c.file << ": " << describe(report);
    }
}

TEST(LevelAgreement, OnlyTheLastTwoRegionsOfACacheAreItsTop)
{
    // Found from the curve of machine D's huge-page run, the L3 ends at 12M:
    // 8M, two regions below its top and far off its neighbours, is no
    // cache filling, and the note does not say it is.
    LevelReport report = estimate_levels(data_ladder("epyc-f26-huge-pages.csv"), {});
    std::string note = notes_with(report, "L3: ");
    EXPECT_TRUE(note.starts_with("L3: 8M (19.1 ns) lies off the level's other regions")) << note;
    EXPECT_EQ(note.find("8M (19.1 ns) and 12M"), std::string::npos) << note;
    EXPECT_NE(note.find("12M (22.4 ns), at the top of the level"), std::string::npos) << note;
}

TEST(LevelAgreement, MergedRunsShowWhereTheyWereDisturbed)
{
    // Three runs merged, each region's runs within 1% of its median, one L3
    // region 1.6x its neighbours: where the runs agree there it is no
    // disturbance; where they differ there beyond their spread elsewhere,
    // they were disturbed, and the note says so.
    std::vector<LadderPoint> points = model_ladder(kThreeCaches, 0, 0);
    for (LadderPoint& p : points) {
        if (p.region_kb == 4096)
            p.latency_ns *= 1.6;
        p.runs = 3;
        p.lowest_ns = p.latency_ns * 0.995;
        p.highest_ns = p.latency_ns * 1.005;
    }
    LevelReport agree = estimate_levels(points, {32, 512, 32768});
    std::string note = notes_with(agree, "4M");
    EXPECT_NE(note.find("4M ("), std::string::npos) << describe(agree);
    EXPECT_EQ(note.find("disturbed"), std::string::npos) << note;
    EXPECT_NE(note.find("the runs agree there"), std::string::npos) << note;

    for (LadderPoint& p : points)
        if (p.region_kb == 4096) {
            p.lowest_ns = p.latency_ns / 1.6;
            p.highest_ns = p.latency_ns * 1.1;
        }
    LevelReport differ = estimate_levels(points, {32, 512, 32768});
    note = notes_with(differ, "4M");
    EXPECT_NE(note.find("the runs differ there beyond their spread elsewhere"), std::string::npos)
        << describe(differ);
    EXPECT_NE(note.find("the runs were disturbed there"), std::string::npos) << note;
    EXPECT_NEAR(level_named(differ, "L3").latency_ns, 15, 0.3) << describe(differ);

    // A single run's region above both neighbours: it may be disturbed.
    for (LadderPoint& p : points) {
        p.runs = 1;
        p.lowest_ns = p.highest_ns = std::numeric_limits<double>::quiet_NaN();
    }
    note = notes_with(estimate_levels(points, {32, 512, 32768}), "4M");
    EXPECT_NE(note.find("it may be disturbed; repeat the run and merge the runs with --series"),
              std::string::npos)
        << note;
}

TEST(LevelAgreement, RegionsThatRiseGentlyMayBePageWalksOnlyOn4KiBPages)
{
    // epyc-vm-run-2.csv at machine D's L2 of 1M: its regions rise from 64K
    // to 1M, more than one latency makes. On 4 KiB pages page walks may be
    // part of it; on huge pages the row gives the range alone.
    std::vector<LadderPoint> points = data_ladder("epyc-vm-run-2.csv");
    const std::string range =
        "its regions rise from 2.9 ns at 64K to 9.6 ns at 1M, more than one latency of the L2 makes";
    LevelReport small = estimate_levels(points, {48, 1024, 32768});
    EXPECT_EQ(small.levels[1].missing,
              range + "; on 4 KiB pages page walks may add to this; a huge-page run tells")
        << describe(small);
    LevelReport huge = estimate_levels(points, {48, 1024, 32768}, LevelOptions{true, false});
    EXPECT_EQ(huge.levels[1].missing, range) << describe(huge);
}

TEST(LevelAgreement, NoRegionOnWhichMergedRunsAgreeIsCalledDisturbed)
{
    // Runs merged as --series merges them: the median of each region, and
    // the fastest and slowest run. Three runs of machine B; and three runs
    // agreeing within 0.3% everywhere, made of one run whose single region
    // (8M of machine D's huge-page run, 5M of zen3-run.csv) a run alone
    // may call disturbed. A note that names a region as disturbed, or as
    // maybe disturbed, names only regions whose runs differ there beyond
    // their spread elsewhere.
    auto merge = [](const std::vector<std::vector<LadderPoint>>& runs) {
        std::vector<LadderPoint> merged;
        for (size_t k = 0; k < runs[0].size(); ++k) {
            std::vector<double> ns;
            ns.reserve(runs.size());
            for (const std::vector<LadderPoint>& run : runs)
                ns.push_back(run[k].latency_ns);
            std::sort(ns.begin(), ns.end());
            merged.push_back({runs[0][k].region_kb, ns[ns.size() / 2], ns.size(), ns.front(), ns.back()});
        }
        return merged;
    };
    auto agreeing = [](const std::vector<LadderPoint>& run) {
        std::vector<std::vector<LadderPoint>> runs(3, run);
        for (size_t k = 0; k < run.size(); ++k) {
            runs[0][k].latency_ns *= 1 - 0.003 * static_cast<double>(k % 3) / 2;
            runs[2][k].latency_ns *= 1 + 0.003 * static_cast<double>((k + 1) % 3) / 2;
        }
        return runs;
    };
    struct Case {
        const char* what;
        std::vector<LadderPoint> merged;
        std::vector<int64_t> capacities;
    };
    const std::vector<Case> cases = {
        {"machine B",
         merge({data_ladder("epyc-vm-run-1.csv"), data_ladder("epyc-vm-run-2.csv"),
                data_ladder("epyc-vm-run-3.csv")}),
         {32, 512, 16384}},
        {"machine D, huge pages", merge(agreeing(data_ladder("epyc-f26-huge-pages.csv"))), {}},
        {"zen3", merge(agreeing(data_ladder("zen3-run.csv"))), {32, 512, 8192}},
    };
    size_t named = 0;
    for (const Case& c : cases) {
        const double typical = typical_runs_range(c.merged);
        LevelReport report = estimate_levels(c.merged, c.capacities);
        for (const std::string& note : report.notes) {
            for (const LadderPoint& p : c.merged) {
                // Built in steps: GCC 12 warns wrongly of an overlap in " " + label.
                std::string named_as = " ";
                named_as += size_label(p.region_kb);
                named_as += " (";
                if (note.find(named_as) == std::string::npos)
                    continue;
                ++named;
                if (note.find("disturbed") != std::string::npos) {
                    EXPECT_TRUE(runs_differ(p, typical)) << c.what << ": " << named_as << ": " << note;
                }
            }
        }
    }
    EXPECT_GT(named, 0u);  // the regions a run alone calls maybe disturbed are still named
}

TEST(LevelAgreement, EveryRealRunGetsItsL1AndL2AtItsMachinesSizes)
{
    // Each run of tests/data at its machine's sizes, as latladder's own
    // (4 KiB pages) and, for a huge-page run, as what it is. The quiet
    // huge-page run read as 4 KiB pages fills its L2 gradually (1.7 ns at
    // 64K to 5.0 at 1M), as its 4 KiB twin does: the curve carries it.
    struct Case {
        const char* file;
        std::vector<int64_t> capacities;
        bool huge_pages;
    };
    const std::vector<int64_t> f23 = {32, 512, 8192}, f26 = {48, 1024, 32768}, vm = {32, 512, 16384};
    const std::vector<Case> cases = {
        {"epyc-f23-4k-pages.csv", f23, false},
        {"epyc-f23-huge-pages.csv", f23, false},
        {"epyc-f23-huge-pages.csv", f23, true},
        {"epyc-f26-4k-pages.csv", f26, false},
        {"epyc-f26-huge-pages.csv", f26, false},
        {"epyc-f26-huge-pages.csv", f26, true},
        {"epyc-f26-quiet-4k-pages.csv", f26, false},
        {"epyc-f26-quiet-huge-pages.csv", f26, false},
        {"epyc-f26-quiet-huge-pages.csv", f26, true},
        {"epyc-vm-run-1.csv", vm, false},
        {"epyc-vm-run-2.csv", vm, false},
        {"epyc-vm-run-3.csv", vm, false},
        {"zen3-run.csv", vm, false},
    };
    for (const Case& c : cases) {
        LevelReport report =
            estimate_levels(data_ladder(c.file), c.capacities, LevelOptions{c.huge_pages, false});
        for (const char* name : {"L1", "L2"})
            EXPECT_TRUE(std::isfinite(level_named(report, name).latency_ns))
                << c.file << (c.huge_pages ? " on huge pages: " : ": ") << describe(report);
    }
    // The quiet pair's L2, 15 cycles at 4.51 GHz, read either way.
    for (bool huge_pages : {false, true})
        EXPECT_NEAR(
            level_named(
                estimate_levels(data_ladder("epyc-f26-quiet-huge-pages.csv"), f26, {huge_pages, false}), "L2")
                .latency_ns,
            3.33, 0.1);
}

TEST(LevelAgreement, OneRegionPastATierOfMemoryShowsItOnlyWhereMergedRunsAgreeThere)
{
    // Memory 60% slower past 512M, as on a second socket: only 1G lies past
    // the near tier. One run cannot tell that from a disturbed 1G: memory
    // gets the range of its regions. Three runs merged that agree at 1G
    // show it is the machine's: memory's number is the one at 1G.
    ModelMachine machine{"48K/1280K/12M, memory past 512M", {{48, 1.1}, {1280, 4.5}, {12288, 16}}, 100};
    std::vector<LadderPoint> points = model_ladder(machine, 0, 0);
    for (LadderPoint& p : points)
        if (p.region_kb > 524288)
            p.latency_ns += (1 - 524288.0 / static_cast<double>(p.region_kb)) * 0.6 * 100
                * (1 - 12288.0 / static_cast<double>(p.region_kb));
    const double at_1g = points.back().latency_ns;
    const std::vector<int64_t> capacities = {48, 1280, 12288};
    LevelReport one = estimate_levels(points, capacities);
    EXPECT_TRUE(std::isnan(level_named(one, "memory").latency_ns)) << describe(one);
    EXPECT_EQ(level_named(one, "memory").range.to_kb, 1048576) << describe(one);
    for (LadderPoint& p : points) {
        p.runs = 3;
        p.lowest_ns = p.latency_ns * 0.995;
        p.highest_ns = p.latency_ns * 1.005;
    }
    LevelReport merged = estimate_levels(points, capacities);
    EXPECT_NEAR(level_named(merged, "memory").latency_ns / at_1g, 1, 0.03) << describe(merged);
    EXPECT_NE(notes_with(merged, "memory in tiers"), "") << describe(merged);
    // Where they differ there, they were disturbed there: 1G is left out
    // and memory is the near tier's.
    points.back().lowest_ns = points.back().latency_ns / 1.3;
    LevelReport differ = estimate_levels(points, capacities);
    EXPECT_NEAR(level_named(differ, "memory").latency_ns, 100, 1) << describe(differ);
    EXPECT_NE(notes_with(differ, "memory: 1G (129 ns): the runs differ there"), "") << describe(differ);
}

namespace {

// The model ladder of a machine whose memory is 60% slower past 256M (a
// second socket's): past the near tier's end a share 1 - 256M/R of memory's
// loads pays the far tier.
std::vector<LadderPoint> two_tier_ladder()
{
    ModelMachine machine{"48K/1M/32M, memory past 256M", {{48, 1.1}, {1024, 4.0}, {32768, 14}}, 100};
    std::vector<LadderPoint> points = model_ladder(machine, 0, 0);
    for (LadderPoint& p : points) {
        const double r = static_cast<double>(p.region_kb);
        if (r > 262144)
            p.latency_ns += (1 - 262144.0 / r) * 60 * (1 - 32768.0 / r);
    }
    return points;
}

// The latency a note quotes for `region` ("24.6 ns at 8M"), or NaN.
double quoted_at(const std::string& note, const std::string& region)
{
    const std::string after = " ns at " + region;
    for (size_t at = note.find(after); at != std::string::npos; at = note.find(after, at + 1)) {
        const char next = at + after.size() < note.size() ? note[at + after.size()] : ' ';
        if (next >= '0' && next <= '9')
            continue;
        size_t start = note.rfind(' ', at - 1);
        return std::stod(note.substr(start + 1, at - start - 1));
    }
    return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

TEST(LevelAgreement, MemoryInTwoTiersIsGivenAsTiersNotTheirBlend)
{
    const std::vector<LadderPoint> points = two_tier_ladder();
    const std::vector<int64_t> capacities = {48, 1024, 32768};
    // On huge pages: the near tier's latency is memory's number, the far
    // one's is given beside it, with where it starts.
    LevelReport huge = estimate_levels(points, capacities, LevelOptions{true, false});
    const LevelEstimate& memory = level_named(huge, "memory");
    EXPECT_NEAR(memory.latency_ns, 100, 3) << describe(huge);
    EXPECT_NEAR(memory.far_ns, 160, 8) << describe(huge);
    EXPECT_EQ(memory.far_from_kb, 262144) << describe(huge);
    const std::string note = notes_with(huge, "in two tiers");
    EXPECT_NE(note.find("the near one 100 ns"), std::string::npos) << describe(huge);
    EXPECT_NE(note.find("the far one 160 ns past 256M"), std::string::npos) << describe(huge);
    // The regions the note quotes are the file's.
    EXPECT_NEAR(quoted_at(note, "1G"), points.back().latency_ns, 0.5) << note;
    EXPECT_EQ(notes_with(huge, "rises with the region"), "") << describe(huge);
    // On 4 KiB pages page walks past the TLB's reach have a far tier's
    // shape, and a load past the caches pays them: memory's number is what
    // a load costs at 1G, and no tiers are stated.
    LevelReport small = estimate_levels(points, capacities);
    EXPECT_NEAR(level_named(small, "memory").latency_ns / points.back().latency_ns, 1, 0.03)
        << describe(small);
    EXPECT_TRUE(std::isnan(level_named(small, "memory").far_ns)) << describe(small);
    EXPECT_EQ(notes_with(small, "in two tiers"), "") << describe(small);
    // Memory flat past the caches has one tier.
    std::vector<LadderPoint> flat =
        model_ladder(ModelMachine{"flat", {{48, 1.1}, {1024, 4.0}, {32768, 14}}, 100}, 0, 0);
    LevelReport one = estimate_levels(flat, capacities, LevelOptions{true, false});
    EXPECT_TRUE(std::isnan(level_named(one, "memory").far_ns)) << describe(one);
    EXPECT_EQ(notes_with(one, "in two tiers"), "") << describe(one);
}

TEST(LevelAgreement, ANoteQuotesTheFilesNumbersAndNamesOnlyTheLaddersRegions)
{
    // Memory that rises per doubling past 64M, on 4 KiB pages: the note
    // gives the curve's own latency, said to be the curve's, and the file's
    // numbers at the same regions, as the file holds them.
    std::vector<LadderPoint> points =
        model_ladder(ModelMachine{"rising", {{32, 1.0}, {512, 3.5}, {32768, 14}}, 95}, 0, 0);
    for (LadderPoint& p : points)
        if (p.region_kb >= 65536)
            p.latency_ns *= 1 + 0.12 * std::log2(static_cast<double>(p.region_kb) / 65536);
    LevelReport rises = estimate_levels(points, {32, 512, 32768});
    const std::string note = notes_with(rises, "rises with the region");
    ASSERT_NE(note, "") << describe(rises);
    EXPECT_NE(note.find("by the levels' curve from"), std::string::npos) << note;
    const size_t held = note.find("(the file holds ");
    ASSERT_NE(held, std::string::npos) << note;
    const double last = points.back().latency_ns;
    EXPECT_NE(
        note.find(" and " + std::string(last >= 99.95 ? std::to_string(std::lround(last)) : "") + " ns there",
                  held),
        std::string::npos)
        << note;
    // A cache's regions that rise are quoted as the file holds them, and
    // its number, at the middle of its regions, names no region the ladder
    // does not have.
    const std::vector<LadderPoint> run = data_ladder("epyc-f26-huge-pages.csv");
    for (const std::vector<int64_t>& capacities :
         {std::vector<int64_t>{}, std::vector<int64_t>{48, 1024, 32768}}) {
        LevelReport report = estimate_levels(run, capacities, LevelOptions{true, false});
        for (const std::string& text : report.notes) {
            for (size_t at = text.find(" at "); at != std::string::npos; at = text.find(" at ", at + 1)) {
                size_t end = text.find_first_of(" ,;:)", at + 4);
                std::string label = text.substr(at + 4, end - at - 4);
                if (label.empty() || !(label[0] >= '0' && label[0] <= '9'))
                    continue;
                if (text.compare(0, 4, "the ") == 0 && text.find("found from a curve") != std::string::npos)
                    continue;  // the steps found are capacities, not regions
                const bool a_region = std::any_of(run.begin(), run.end(), [&label](const LadderPoint& p) {
                    return size_label(p.region_kb) == label;
                });
                EXPECT_TRUE(a_region) << label << " in: " << text;
                if (!a_region)
                    continue;
                // "N ns at R": N is the file's at R.
                const double quoted = quoted_at(text.substr(at - 12 < at ? at - 12 : 0), label);
                if (std::isfinite(quoted) && text.find("by the levels' curve") == std::string::npos) {
                    auto p = std::find_if(run.begin(), run.end(), [&label](const LadderPoint& q) {
                        return size_label(q.region_kb) == label;
                    });
                    EXPECT_NEAR(quoted / p->latency_ns, 1, 0.01) << label << " in: " << text;
                }
            }
        }
    }
}

TEST(LevelAgreement, AnExclusiveLastCacheIsFittedAsOneWhenItsCapacitiesAreGiven)
{
    // A victim last cache, as AMD's L3s are: a region fits in the L2 and the
    // L3 together. Given its nominal capacities, the curve fits it as
    // exclusive, and memory is flat, as the model's is.
    ModelMachine exclusive{"64K/512K/4M, exclusive", {{64, 1.2}, {512, 4.0}, {4096, 12}}, 85, true};
    const std::vector<int64_t> nominal = {64, 512, 4096};
    for (double noise : {0.0, 0.02}) {
        LevelReport report = estimate_levels(model_ladder(exclusive, noise, 3), nominal);
        EXPECT_NE(notes_with(report, "as exclusive of the L2"), "") << describe(report);
        EXPECT_NEAR(level_named(report, "L3").latency_ns / 12, 1, 0.07) << describe(report);
        EXPECT_NEAR(level_named(report, "memory").latency_ns / 85, 1, 0.03) << describe(report);
        EXPECT_EQ(notes_with(report, "rises with the region"), "") << describe(report);
        EXPECT_EQ(level_named(report, "L3").given_kb, 4096);
    }
    // The same caches inclusive are not, whatever the noise does to the fit.
    ModelMachine inclusive = exclusive;
    inclusive.exclusive = false;
    for (uint32_t seed = 0; seed < 24; ++seed) {
        const double noise = seed == 0 ? 0 : seed < 12 ? 0.02 : 0.05;
        LevelReport report = estimate_levels(model_ladder(inclusive, noise, seed), nominal);
        EXPECT_EQ(notes_with(report, "exclusive"), "") << describe(report);
        EXPECT_NEAR(level_named(report, "L3").latency_ns / 12, 1, 0.05) << describe(report);
        EXPECT_EQ(level_named(report, "L3").capacity_kb, 4096) << describe(report);
    }
}

namespace {

// A point of `runs` merged runs whose range is `range` of its latency.
LadderPoint merged_point(int64_t kb, double ns, double range, size_t runs = 3)
{
    return {kb, ns, runs, ns * (1 - range / 2), ns * (1 + range / 2)};
}

}  // namespace

TEST(LevelAgreement, TheBoundariesOfTheNotesWordsHoldExactly)
{
    // Two decimals below 0.995 ns, one from there on, none from 99.95.
    EXPECT_EQ(sentence_ns(0.96), "0.96");
    EXPECT_EQ(sentence_ns(0.994), "0.99");
    EXPECT_EQ(sentence_ns(0.996), "1.0");
    EXPECT_EQ(sentence_ns(99.94), "99.9");
    EXPECT_EQ(sentence_ns(99.96), "100");

    // Merged runs differ at a region beyond three times their typical range
    // and 1%, both.
    EXPECT_FALSE(runs_differ(merged_point(64, 2, 0.02), 0.01));    // 1% or more, not three times
    EXPECT_FALSE(runs_differ(merged_point(64, 2, 0.008), 0.001));  // three times, not 1%
    EXPECT_TRUE(runs_differ(merged_point(64, 2, 0.04), 0.01));

    // Memory's own rise: page walks offered on 4 KiB pages only.
    const LevelRise rise{65536, 100, 1048576, 140, 1048576, 90, 141, true};
    EXPECT_NE(rise_note("memory", rise, false, false).find("page walks"), std::string::npos);
    EXPECT_EQ(rise_note("memory", rise, true, false).find("page walks"), std::string::npos);
}

TEST(LevelAgreement, AFallsNoteWeighsTheRunsAtBothItsRegionsAndSkipsRegionsLeftOut)
{
    // Merged runs, a fall from 2M to 4M: the runs differ at one of the two,
    // where they were disturbed, whichever it is.
    std::vector<LadderPoint> points;
    int64_t kb = 64;
    for (double ns : {3.0, 3.1, 3.2, 3.3, 3.4, 6.0, 3.5, 3.6}) {
        points.push_back(merged_point(kb, ns, 0.004));
        kb *= 2;
    }
    points[6].lowest_ns = points[6].latency_ns * 0.8;  // 4M
    std::string note = fall_note(points, {}, 1.1);
    EXPECT_NE(note.find("they were disturbed there"), std::string::npos) << note;
    points[6].lowest_ns = points[6].latency_ns * 0.998;
    points[5].highest_ns = points[5].latency_ns * 1.3;  // 2M
    note = fall_note(points, {}, 1.1);
    EXPECT_NE(note.find("they were disturbed there"), std::string::npos) << note;

    // A flat level's region left out below both neighbours: a fall from
    // the region before, in one run; none where merged runs agree there.
    LevelEstimate level{"L2", 8192, 8192, kNone, 64, 8192, 8, "", {}, {4096}};
    std::vector<LadderPoint> one = points;
    for (LadderPoint& p : one)
        p = {p.region_kb, p.latency_ns};
    one[6].latency_ns = 2.0;  // 4M, below both neighbours
    EXPECT_EQ(flat_fall_notes(level, one).size(), 1u);
    std::vector<LadderPoint> agree = one;
    for (LadderPoint& p : agree)
        p = merged_point(p.region_kb, p.latency_ns, 0.004);
    EXPECT_TRUE(flat_fall_notes(level, agree).empty());

    // The curve's fall to a region left out is named from the region
    // before it that the fit keeps, not from one left out too.
    LevelEstimate curve_level{"L2", 8192, 8192, 3.3, 64, 8192, 8, "", {}, {2048, 4096}};
    const std::vector<LeftOutRegion> left_out = {{2048, LeftOut::kAboveNeighbours},
                                                 {4096, LeftOut::kBelowNeighbours}};
    std::vector<std::string> falls = left_out_fall_notes(curve_level, one, left_out);
    ASSERT_EQ(falls.size(), 1u);
    EXPECT_NE(falls[0].find("is below 1M"), std::string::npos) << falls[0];
}

TEST(LevelAgreement, AnEdgeRegionIsLeftOutOfALevelOfFiveRegionsOrMore)
{
    // A 16K L1 has five regions, 2K to 16K: its first region, twice as
    // slow, is left out.
    ModelMachine machine{"16K/512K/16M", {{16, 1.0}, {512, 4.0}, {16384, 14}}, 90};
    std::vector<LadderPoint> points = model_ladder(machine, 0, 0);
    points.front().latency_ns *= 2;
    LevelReport report = estimate_levels(points, {16, 512, 16384});
    const LevelEstimate& l1 = level_named(report, "L1");
    EXPECT_EQ(l1.left_out_kb, std::vector<int64_t>{2}) << describe(report);
    EXPECT_NEAR(l1.latency_ns, 1.0, 0.01) << describe(report);
    EXPECT_NE(notes_with(report, "L1: 2K (2.0 ns) is above"), "") << describe(report);
}

TEST(LevelAgreement, ARisingCachesNumberIsAtTheMiddleOfItsOwnRegions)
{
    // An L3 30% slower at its top, on huge pages: its number is its own
    // latency at the middle of its regions, 1536K to 12M; the L2's 1M, the
    // capacity below, is no region of it.
    FamilyMachine machine{"48K/1M/12M, rising", {{48, 1.1}, {1024, 4.5}, {12288, 16}}, 100, 0, 0.3};
    LevelReport report = estimate_levels(family_ladder(machine, 0, 0), {48, 1024, 12288}, {true, false});
    const LevelEstimate& l3 = level_named(report, "L3");
    EXPECT_EQ(l3.first_kb, 1536) << describe(report);
    const double middle = std::sqrt(1536.0 * 12288);
    EXPECT_NEAR(l3.latency_ns / family_level_ns(machine, 2, middle), 1, 0.005) << describe(report);
}

TEST(LevelAgreement, ACacheEndingBetweenTwoRegionsIsFoundAsOneStep)
{
    // A 7680K L2 ends between the ladder's 6M and 8M: found from the curve
    // it is one step between them, not two straddling it with a cache of
    // two regions that the machine lacks.
    for (double noise : {0.0, 0.01}) {
        FamilyMachine machine{"120K/7680K", {{120, 1.665}, {7680, 6.848}}, 75.4};
        LevelReport report = estimate_levels(family_ladder(machine, noise, 2), {});
        ASSERT_EQ(report.levels.size(), 3u) << describe(report);
        EXPECT_GT(report.levels[1].capacity_kb, 6144) << describe(report);
        EXPECT_LE(report.levels[1].capacity_kb, 8192) << describe(report);
        EXPECT_NEAR(report.levels[1].latency_ns / 6.848, 1, 0.03) << describe(report);
    }
}

TEST(LevelAgreement, MemoryInTiersIsNoExclusiveLastCache)
{
    // Inclusive caches over memory 2.5 times slower past 32M, just past 4
    // times the L3: the far tier's blend past the last cache fits as its
    // end moved would, and is no sign of an exclusive cache.
    FamilyMachine machine{
        "60K/480K/7M, memory past 32M", {{60, 1.85}, {480, 6.5}, {7168, 20.6}}, 94.5, 0, 0, 32768, 2.5};
    size_t exclusive = 0;
    for (uint32_t seed = 0; seed < 12; ++seed)
        for (bool huge : {false, true}) {
            LevelReport report = estimate_levels(family_ladder(machine, 0.02, seed), {60, 480, 7168},
                                                 LevelOptions{huge, false});
            exclusive += notes_with(report, "exclusive").empty() ? 0 : 1;
        }
    EXPECT_EQ(exclusive, 0u);
}

TEST(LevelAgreement, TheLevelPastTheLastStepOfACutOffRunShowsNoLatencyWhereItServesFewLoads)
{
    // A run cut off after 16M, capacities found: past the 8M step its three
    // regions reach only twice the step, where the level past it serves half
    // the loads or fewer: it is not seen to its own latency.
    FamilyMachine machine{"48K/1M/8M, cut off", {{48, 1.1}, {1024, 4.0}, {8192, 14}}, 90};
    machine.cut_kb = 16384;
    for (double noise : {0.0, 0.02}) {
        LevelReport report = estimate_levels(family_ladder(machine, noise, 1), {});
        ASSERT_EQ(report.levels.size(), 5u) << describe(report);
        const LevelEstimate& past = report.levels[3];
        EXPECT_TRUE(std::isnan(past.latency_ns)) << describe(report);
        EXPECT_EQ(past.missing.rfind("not seen to its own latency: no region past 16M", 0), 0u)
            << describe(report);
    }
}

TEST(LevelAgreement, ARegionAtACachesTopSlowerThanTheLevelAboveIsDisturbedNotTheCapacityReached)
{
    // The flat fit's note on the L2's 1M, left out: slower than 1536K, the
    // first region past the cache, it is no walk that misses the cache now
    // and then (that costs less than the level above) but a disturbance.
    std::vector<LadderPoint> points = {{256, 3.6}, {512, 3.8}, {768, 4.0},
                                       {1024, 30}, {1536, 10}, {2048, 12}};
    LevelEstimate l2{"L2", 1024, 1024, 3.8, 256, 1024, 4, "", {}, {1024}};
    std::string note = left_out_note(l2, points);
    EXPECT_NE(note.find("1M (30.0 ns) lies off"), std::string::npos) << note;
    EXPECT_EQ(note.find("at the top of the level"), std::string::npos) << note;
    // Slower than the rest of the level but faster than the level above: the
    // cache's top, reached.
    points[3].latency_ns = 6;
    note = left_out_note(l2, points);
    EXPECT_NE(note.find("1M (6.0 ns), at the top of the level, is slower"), std::string::npos) << note;
}

TEST(LevelAgreement, MemorysNearTierShowsOverTwoRegionsPastTwiceTheLastCache)
{
    // Memory 60% slower past 128M, over a 32M L3: the near tier shows at
    // 96M and 128M only, where memory serves most loads; that is enough.
    ModelMachine machine{"48K/1M/32M, memory past 128M", {{48, 1.1}, {1024, 4.0}, {32768, 14}}, 100};
    std::vector<LadderPoint> points = model_ladder(machine, 0, 0);
    for (LadderPoint& p : points) {
        const double r = static_cast<double>(p.region_kb);
        if (r > 131072)
            p.latency_ns += (1 - 131072.0 / r) * 60 * (1 - 32768.0 / r);
    }
    LevelReport report = estimate_levels(points, {48, 1024, 32768}, LevelOptions{true, false});
    const LevelEstimate& memory = level_named(report, "memory");
    EXPECT_EQ(memory.far_from_kb, 131072) << describe(report);
    EXPECT_NEAR(memory.latency_ns, 100, 3) << describe(report);
    EXPECT_NEAR(memory.far_ns, 160, 8) << describe(report);
}

namespace {

// A 48K/1M/32M machine, the L1 at 1.15 ns, whose L1 regions from 24K on
// read `slow` (24K, 32K, 48K), and every level above `above` times slower.
std::vector<LadderPoint> slowed_inside_l1(const std::vector<double>& slow, double above)
{
    ModelMachine machine{"48K/1M/32M", {{48, 1.15}, {1024, 3.5}, {32768, 13}}, 100};
    std::vector<LadderPoint> points = model_ladder(machine, 0, 0);
    for (LadderPoint& p : points) {
        if (p.region_kb == 24)
            p.latency_ns = slow[0];
        else if (p.region_kb == 32)
            p.latency_ns = slow[1];
        else if (p.region_kb == 48)
            p.latency_ns = slow[2];
        else if (p.region_kb > 48)
            p.latency_ns *= above;
    }
    return points;
}

}  // namespace

TEST(LevelAgreement, ARegionInsideAnL1SlowerThanItsOthersIsADisturbanceNotASoftStep)
{
    const std::string slower = "slower than the L1's other regions, inside its capacity";
    // A run that became slower from 24K on, inside the L1: its regions jump
    // (1.15 to 1.56 ns) where an L1, filled evenly, misses no load. Its
    // latency is its other regions', and the note names the three.
    LevelReport report = estimate_levels(slowed_inside_l1({1.56, 2.11, 2.37}, 2), {48, 1024, 32768},
                                         LevelOptions{true, false});
    EXPECT_NEAR(level_named(report, "L1").latency_ns, 1.15, 0.03) << describe(report);
    std::string note = notes_with(report, slower);
    for (const char* region : {"24K (1.6 ns)", "32K (2.1 ns)", "48K (2.4 ns)"})
        EXPECT_NE(note.find(region), std::string::npos) << region << ": " << describe(report);
    // The levels above half as slow again: read as they are, the L1 is
    // 1.11 ns, below all its regions; with the three set aside, its own.
    report = estimate_levels(slowed_inside_l1({1.56, 2.11, 2.37}, 1.5), {48, 1024, 32768},
                             LevelOptions{true, false});
    EXPECT_NEAR(level_named(report, "L1").latency_ns, 1.15, 0.015) << describe(report);
    EXPECT_NE(notes_with(report, slower).find("24K (1.6 ns)"), std::string::npos) << describe(report);
    // The same regions rising gently into the L2 are read as before, as a
    // soft step may make them: none is called disturbed.
    report =
        estimate_levels(slowed_inside_l1({1.2, 1.3, 1.45}, 1), {48, 1024, 32768}, LevelOptions{true, false});
    EXPECT_EQ(notes_with(report, slower), "") << describe(report);
    EXPECT_EQ(notes_with(report, "disturbed"), "") << describe(report);
}

TEST(LevelAgreement, ARegionThreeTimesTooSlowAtACachesCapacityIsNamed)
{
    // 1M, the L2's capacity, three times too slow at 4% noise: left out of
    // the L2 and named, on either page size, with the L2 read from the rest.
    ModelMachine machine{"48K/1M/32M", {{48, 1.15}, {1024, 3.5}, {32768, 13}}, 100};
    for (uint32_t seed = 0; seed < 3; ++seed)
        for (bool huge : {false, true}) {
            std::vector<LadderPoint> points = model_ladder(machine, 0.04, seed);
            for (LadderPoint& p : points)
                if (p.region_kb == 1024)
                    p.latency_ns *= 3;
            LevelReport report = estimate_levels(points, {48, 1024, 32768}, LevelOptions{huge, false});
            EXPECT_NE(notes_with(report, "L2: 1M (").find("left out of its latency"), std::string::npos)
                << seed << " " << huge << ": " << describe(report);
            EXPECT_NEAR(level_named(report, "L2").latency_ns, 3.5, 0.35) << describe(report);
            // With the capacities found, the L3 the 1M is left out of rises
            // on huge pages: from a region its fit stands on, not from 1M.
            report = estimate_levels(points, {}, LevelOptions{huge, false});
            EXPECT_NE(notes_with(report, "1M (").find("left out of its latency"), std::string::npos)
                << describe(report);
            EXPECT_EQ(notes_with(report, "rise, from").find("at 1M "), std::string::npos) << describe(report);
        }
}
