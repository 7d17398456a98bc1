// The level estimate over families of model machines unlike the ones in
// tests/data: every number it states is within 10% of the latency of the
// level it names, and the counts of numbers and reasons say how useful it
// stays.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_families.h"
#include "model_ladder.h"
#include "level_model/level_estimate.h"

namespace {

const std::vector<ModelMachine> kShapes = fixed_model_shapes();

struct Counts {
    int stated = 0, reasons = 0, off = 0;
    std::string worst;  // the first number more than 10% off
};

void score(const ModelMachine& m, const LevelReport& report, const std::string& what, Counts& counts)
{
    for (const LevelEstimate& level : report.levels) {
        if (!level.missing.empty()) {
            ++counts.reasons;
            continue;
        }
        ++counts.stated;
        double truth = model_truth(m, level.name);
        if (truth > 0 && std::fabs(level.latency_ns / truth - 1) <= 0.10)
            continue;
        ++counts.off;
        if (counts.worst.empty())
            counts.worst = what + ": " + level.name + " " + std::to_string(level.latency_ns) + " ns, truth "
                + std::to_string(truth);
    }
}

std::vector<int64_t> capacities_of(const ModelMachine& m)
{
    std::vector<int64_t> kb;
    for (const ModelCache& c : m.caches)
        kb.push_back(c.kb);
    return kb;
}

// The capacities a user may give: right, none (found from the curve), the
// last too small or too large, one extra, one missing.
std::vector<std::pair<std::string, std::vector<int64_t>>> capacity_cases(const ModelMachine& m)
{
    std::vector<int64_t> right = capacities_of(m);
    std::vector<int64_t> small = right, large = right, extra = right, missing = right;
    small.back() /= 2;
    large.back() *= 2;
    extra.push_back(right.back() * 4);
    missing.pop_back();
    return {{"right", right},     {"found", {}},        {"too small", small},
            {"too large", large}, {"one extra", extra}, {"one missing", missing}};
}

// Known shortfalls, counted so that a change shows: a capacity given past
// the last cache names memory's latency as that cache's, and one given too
// small leaves part of that cache in memory's rise; found from the curve
// on 4 KiB pages, the TLB's step can be named a cache (the notes say it
// may be), and past the TLB's reach a cache's loads pay the walks too, which
// a soft step can take in. A region disturbed 1.7x to 3x at a cache's top,
// where the curve is steep, can still move that cache's number. Every other
// family states no number more than 10% off.
int known_off(const std::string& family)
{
    static const std::vector<std::pair<std::string, int>> known = {
        {"48K/2M/105M, capacities", 7},
        {"a 96M L3, capacities", 7},
        {"128K/16M and a system-level cache, one region disturbed", 2},
        {"ARM, two caches, 4 KiB pages", 9},
        {"48K/2M/36M, 4 KiB pages", 1},
        {"128K/16M and a system-level cache, 4 KiB pages", 13},
    };
    for (const auto& [name, off] : known)
        if (name == family)
            return off;
    return 0;
}

void report_counts(const std::string& family, const Counts& c)
{
    std::printf("%-44s %5d stated, %5d with a reason, %d off by more than 10%%\n", family.c_str(), c.stated,
                c.reasons, c.off);
}

}  // namespace

TEST(ModelLadders, NoStatedNumberIsFarFromTheLevelItNames)
{
    for (const ModelMachine& shape : kShapes) {
        Counts counts;
        for (const auto& [name, capacities] : capacity_cases(shape))
            for (double noise : {0.0, 0.02, 0.05})
                for (uint32_t seed = 0; seed < (noise > 0 ? 3u : 1u); ++seed)
                    score(shape, estimate_levels(model_ladder(shape, noise, seed), capacities),
                          name + ", noise " + std::to_string(noise), counts);
        report_counts(shape.name + ", capacities", counts);
        EXPECT_EQ(counts.off, known_off(shape.name + ", capacities")) << shape.name << ": " << counts.worst;
    }
}

TEST(ModelLadders, ADisturbedRegionMovesNoStatedNumber)
{
    for (const ModelMachine& shape : kShapes) {
        Counts counts;
        for (size_t region = 0; region < model_regions().size(); ++region)
            for (double factor : {0.33, 0.6, 1.7, 3.0})
                score(shape,
                      estimate_levels(model_ladder(shape, 0.02, 1, region, factor), capacities_of(shape)),
                      std::to_string(model_regions()[region]) + "K at " + std::to_string(factor), counts);
        report_counts(shape.name + ", one region disturbed", counts);
        EXPECT_EQ(counts.off, known_off(shape.name + ", one region disturbed"))
            << shape.name << ": " << counts.worst;
    }
}

TEST(ModelLadders, PageWalksPastTheTlbsReachAreNoLevelsLatency)
{
    for (const ModelMachine& shape : kShapes) {
        Counts counts;
        for (int64_t reach : {6144, 8192, 12288})
            for (double walk : {20.0, 40.0, 60.0}) {
                ModelMachine m = shape;
                m.tlb_reach_kb = reach;
                m.walk_ns = walk;
                std::string what = std::to_string(reach) + "K reach, " + std::to_string(walk) + " ns";
                score(m, estimate_levels(model_ladder(m, 0.02, 2), capacities_of(m)), what + ", right",
                      counts);
                score(m, estimate_levels(model_ladder(m, 0.02, 2), {}), what + ", found", counts);
            }
        report_counts(shape.name + ", 4 KiB pages", counts);
        EXPECT_EQ(counts.off, known_off(shape.name + ", 4 KiB pages")) << shape.name << ": " << counts.worst;
    }
}

TEST(ModelLadders, TheRightCapacitiesGiveEveryLevelWithinFivePercent)
{
    for (const ModelMachine& shape : kShapes) {
        if (shape.exclusive)
            continue;  // given per cache, an exclusive cache's end is not its capacity
        for (double noise : {0.0, 0.02, 0.05})
            for (uint32_t seed = 0; seed < 3; ++seed) {
                LevelReport report = estimate_levels(model_ladder(shape, noise, seed), capacities_of(shape));
                for (const LevelEstimate& level : report.levels) {
                    EXPECT_EQ(level.missing, "") << shape.name << ", noise " << noise << ": " << level.name;
                    EXPECT_NEAR(level.latency_ns / model_truth(shape, level.name), 1, 0.05)
                        << shape.name << ", noise " << noise << ", seed " << seed << ": " << level.name;
                }
            }
    }
}

// The families of tests/model_families.h: what is untrue of the model, and
// how many levels the right capacities give within 5% of it, counted so
// that a change shows (build/tests/model_families prints the whole table).
TEST(ModelFamilies, NotesAndReasonsAreTrueOfTheModelThatMadeTheLadder)
{
    struct Known {
        std::string family;
        int numbers_off, untrue, within_five;  // of 168 levels with the right capacities
    };
    // Found from the curve, a soft L2 step over few regions of its own, with
    // noise, moves the L2's number, and the level past the last step of a
    // run cut off at 64M, memory named one more cache, can read as its blend
    // with the L3. With the right capacities no number is more than 10% off.
    const std::vector<Known> known = {
        {"six shapes, hard steps", 0, 0, 168},      {"steps over three regions", 20, 0, 163},
        {"steps over two regions", 0, 0, 168},      {"an L3 30% slower at its top", 3, 0, 168},
        {"memory past 256M 60% slower", 1, 0, 167}, {"memory past 512M 60% slower", 0, 0, 126},
        {"cut off after 64M", 7, 0, 154},
    };
    std::vector<Family> families = model_families();
    ASSERT_EQ(families.size(), known.size());
    for (size_t i = 0; i < families.size(); ++i) {
        FamilyScore score = score_whole_family(families[i]);
        std::string first = score.untrue_texts.empty() ? "" : score.untrue_texts.front();
        EXPECT_EQ(families[i].name, known[i].family);
        EXPECT_EQ(score.numbers_off, known[i].numbers_off) << families[i].name << ": " << first;
        EXPECT_EQ(score.right_off, 0) << families[i].name << ": " << first;
        EXPECT_EQ(score.untrue, known[i].untrue) << families[i].name << ": " << first;
        EXPECT_EQ(score.within_five, known[i].within_five) << families[i].name;
    }
}

// On huge pages the last cache fitted with a rise inside it may be a soft
// step's rise: the note offers both, and every note stays true of the
// model; with the right capacities no number is more than 10% off.
TEST(ModelFamilies, OnHugePagesTheNotesAreTrueOfTheModel)
{
    for (const Family& family : model_families()) {
        FamilyScore score = score_whole_family(family, LevelOptions{true, false});
        EXPECT_EQ(score.untrue, 0) << family.name << ": "
                                   << (score.untrue_texts.empty() ? "" : score.untrue_texts.front());
        EXPECT_EQ(score.right_off, 0)
            << family.name << ": " << (score.untrue_texts.empty() ? "" : score.untrue_texts.front());
    }
}

TEST(ModelFamilies, OnHugePagesNothingIsPutDownToPageWalks)
{
    for (const Family& family : model_families()) {
        FamilyMachine m = family.machines.front();
        for (double noise : {0.0, 0.05}) {
            LevelReport report =
                estimate_levels(family_ladder(m, noise, 1), family_capacities(m), LevelOptions{true, false});
            for (const LevelEstimate& level : report.levels)
                EXPECT_EQ(level.missing.find("page walk"), std::string::npos)
                    << family.name << ": " << level.missing;
            for (const std::string& note : report.notes)
                EXPECT_EQ(note.find("page walk"), std::string::npos) << family.name << ": " << note;
        }
    }
}

// A soft three-region step may take an L3's own rise in and read the L3 at
// its start, 11% below its middle: on huge pages, where the L3 may rise, the
// rise is fitted wherever it fits better, and the number is the middle's.
TEST(ModelFamilies, OnHugePagesARisingL3BehindASoftStepGetsItsMiddle)
{
    FamilyMachine m{"29K/918K/6421K", {{29, 1.46}, {918, 6.3}, {6421, 20.62}}, 137.4, 3, 0.34};
    std::vector<LadderPoint> ladder = family_ladder(m, 0.002, 937);
    LevelReport report = estimate_levels(ladder, family_capacities(m), LevelOptions{true, false});
    ASSERT_EQ(report.levels.size(), 4u);
    const LevelEstimate& l3 = report.levels[2];
    EXPECT_NEAR(l3.latency_ns / family_truth(m, "L3", ladder.back().region_kb), 1, 0.05) << l3.latency_ns;
    bool rise_noted = false;
    for (const std::string& note : report.notes)
        rise_noted = rise_noted || note.starts_with("L3: its regions rise, from");
    EXPECT_TRUE(rise_noted);
}
