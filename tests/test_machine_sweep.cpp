// The sweep's generator holds to its physics and draws the same machines on
// every platform; its checks tell an untrue note from a true one; and over
// a few hundred machines the report holds, on the kinds where it does, what
// the long sweep (machine_sweep) counts on all of them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine_sweep.h"
#include "machine_sweep_check.h"

namespace {

SweepMachine three_hard_levels()
{
    SweepMachine m;
    m.caches = {{48, 1.2, 0}, {1024, 4, 0}, {32768, 15, 0}};
    m.memory_ns = 100;
    return m;
}

size_t region_index(int64_t kb)
{
    std::vector<int64_t> regions = sweep_regions();
    return static_cast<size_t>(std::find(regions.begin(), regions.end(), kb) - regions.begin());
}

}  // namespace

TEST(MachineSweep, DrawsTheSameNumbersOnEveryPlatform)
{
    // splitmix64's first output from 0, as its reference gives it.
    SweepRandom r{0};
    EXPECT_EQ(sweep_next(r), 0xE220A8397B1DCDAFull);
    // A case drawn twice is the same case, ladder for ladder.
    for (uint64_t i = 0; i < 2 * kSweepKinds; ++i) {
        SweepCase a = sweep_case(7, i), b = sweep_case(7, i);
        ASSERT_EQ(a.series.size(), b.series.size());
        for (size_t s = 0; s < a.series.size(); ++s)
            for (size_t k = 0; k < a.series[s].runs.size(); ++k)
                EXPECT_EQ(sweep_ladder(a.machine, a.series[s].runs[k]).ns,
                          sweep_ladder(b.machine, b.series[s].runs[k]).ns);
    }
    // And another sweep's seed another machine.
    EXPECT_NE(sweep_case(7, 0).machine.caches.front().ns, sweep_case(8, 0).machine.caches.front().ns);
}

TEST(MachineSweep, EachKindHasItsFeature)
{
    for (uint64_t i = 0; i < 20 * kSweepKinds; ++i) {
        SweepCase c = sweep_case(1, i);
        const SweepMachine& m = c.machine;
        SCOPED_TRACE(sweep_kind_name(c.kind));
        size_t levels = m.caches.size();
        EXPECT_GE(levels, 2u);
        EXPECT_LE(levels, 4u);
        for (size_t k = 0; k < levels; ++k) {
            int64_t kb = m.caches[k].kb;
            EXPECT_GE(kb, sweep_space::kSmallestKb);
            EXPECT_LE(kb, sweep_space::kLargestKb);
            int64_t odd = kb;
            while (odd > 15 && odd % 2 == 0)
                odd /= 2;
            EXPECT_TRUE(odd >= 8 && odd <= 15) << kb << "K is no size caches have";
            if (k > 0) {
                EXPECT_GE(kb, sweep_space::kLevelApart * m.caches[k - 1].kb);
                EXPECT_GT(m.caches[k].ns, m.caches[k - 1].ns);
            }
        }
        EXPECT_EQ(m.caches.front().p, 0) << "an L1 fills evenly";
        switch (c.kind) {
        case SweepKind::kTwoLevels: EXPECT_EQ(levels, 2u); break;
        case SweepKind::kFourLevels: EXPECT_EQ(levels, 4u); break;
        case SweepKind::kSoftSteps: EXPECT_GT(m.caches.back().p, 0); break;
        case SweepKind::kExclusive: EXPECT_TRUE(m.exclusive); break;
        case SweepKind::kRising: EXPECT_GE(m.rise, sweep_space::kRiseLeast); break;
        case SweepKind::kTiers:
            EXPECT_GE(m.far_times, sweep_space::kFarLeast);
            EXPECT_LE(m.far_times, sweep_space::kFarMost);
            EXPECT_GE(static_cast<double>(m.far_from_kb), 4 * sweep_ends(m).back());
            break;
        case SweepKind::kSmallPages: EXPECT_FALSE(c.series[0].runs[0].huge_pages); break;
        case SweepKind::kDrift:
            EXPECT_GE(std::fabs(c.series[0].runs[0].drift), sweep_space::kDriftLeast);
            break;
        case SweepKind::kOneDisturbed: EXPECT_EQ(c.series[0].runs[0].disturbed.size(), 1u); break;
        case SweepKind::kRunDisturbed: EXPECT_GE(c.series[0].runs[0].disturbed.size(), 2u); break;
        case SweepKind::kMerged: {
            const std::vector<SweepRun>& runs = c.series[0].runs;
            EXPECT_GE(runs.size(), 3u);
            EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                                    [](const SweepRun& r) { return !r.disturbed.empty(); }),
                      1);
            break;
        }
        case SweepKind::kPagePair:
        case SweepKind::kClockPair:
            ASSERT_EQ(c.series.size(), 2u);
            EXPECT_FALSE(c.series[0].runs[0].huge_pages);
            EXPECT_TRUE(c.series[1].runs[0].huge_pages);
            EXPECT_EQ(c.one_machine, c.kind == SweepKind::kPagePair);
            if (!c.one_machine) {
                double apart = std::fabs(c.series[1].runs[0].clock - 1);
                EXPECT_GE(apart, sweep_space::kClockApartLeast - 1e-12);
                EXPECT_LE(apart, sweep_space::kClockApartMost + 1e-12);
            }
            break;
        default: break;
        }
    }
}

TEST(MachineSweep, AnExclusiveLastCacheHoldsItsCapacityBeyondTheLevelBelow)
{
    SweepMachine m = three_hard_levels();
    SweepRun run;
    // 32M + 1M: inclusive, memory serves some loads; exclusive, none.
    std::vector<double> inclusive = sweep_shares(m, true, 33792);
    m.exclusive = true;
    std::vector<double> exclusive = sweep_shares(m, true, 33792);
    EXPECT_GT(inclusive.back(), 0.02);
    EXPECT_NEAR(exclusive.back(), 0, 1e-12);
    EXPECT_EQ(sweep_ends(m).back(), 33792);
    // The L1 and the L2 as before.
    EXPECT_EQ(exclusive[0], inclusive[0]);
    EXPECT_EQ(exclusive[1], inclusive[1]);
    // A hard step: each level's whole latency inside it.
    EXPECT_NEAR(sweep_latency(m, run, region_index(32)), 1.2, 1e-12);
    EXPECT_NEAR(sweep_latency(m, run, region_index(1024)), 1.2 * 48 / 1024 + 4 * (1 - 48.0 / 1024), 1e-12);
}

TEST(MachineSweep, LadderRisesWithTheRegionAndSharesAddUp)
{
    // Noise-free and on a steady clock, every machine's ladder rises (or
    // stays) from region to region, and its shares make one load.
    for (uint64_t i = 0; i < 20 * kSweepKinds; ++i) {
        SweepCase c = sweep_case(1, i);
        for (const SweepSeries& s : c.series) {
            SweepRun run = s.runs.front();
            run.drift = 0;
            double before = 0;
            for (size_t k = 0; k < sweep_regions().size(); ++k) {
                double y = sweep_latency(c.machine, run, k);
                EXPECT_GE(y, before * (1 - 1e-12)) << sweep_kind_name(c.kind) << " at " << sweep_regions()[k];
                before = y;
                std::vector<double> shares =
                    sweep_shares(c.machine, run.huge_pages, static_cast<double>(sweep_regions()[k]));
                double sum = 0;
                for (double share : shares) {
                    EXPECT_GE(share, -1e-12);
                    sum += share;
                }
                EXPECT_NEAR(sum, 1, 1e-12);
            }
        }
    }
}

TEST(MachineSweep, StepsSoftOnlyPastTheL1AndTiersBetweenTheirLatencies)
{
    SweepMachine m = three_hard_levels();
    m.caches[1].p = 4;
    m.colour_p = 6;
    m.tlb1_reach_kb = 256;
    m.tlb2_reach_kb = 8192;
    // The L1 fills evenly on either page size: hard at its capacity.
    EXPECT_EQ(sweep_shares(m, false, 48)[0], 1);
    EXPECT_EQ(sweep_shares(m, true, 48)[0], 1);
    // A soft L2 misses before its capacity; on 4 KiB pages the L3 is soft too.
    EXPECT_LT(sweep_shares(m, true, 1024)[1] + sweep_shares(m, true, 1024)[0], 0.9);
    EXPECT_EQ(sweep_shares(m, true, 32768).back(), 0);
    EXPECT_GT(sweep_shares(m, false, 32768).back(), 0.05);
    // Memory in tiers: the near one's up to the far one's start, then the
    // lines past it at the far one's.
    m.far_times = 2;
    m.far_from_kb = 262144;
    EXPECT_EQ(sweep_memory_ns(m, 262144), 100);
    EXPECT_NEAR(sweep_memory_ns(m, 1048576), (262144 * 100.0 + 786432 * 200.0) / 1048576, 1e-9);
    // The truth gives both tiers, never their blend.
    SweepRun run;
    std::vector<SweepLevelTruth> truth = sweep_truth(m, run);
    ASSERT_EQ(truth.back().spans.size(), 2u);
    EXPECT_EQ(truth.back().spans[0].low, 100);
    EXPECT_EQ(truth.back().spans[1].high, 200);
}

TEST(MachineSweep, NoiseStaysInItsBoundsAndDisturbancesAreKept)
{
    SweepMachine m = three_hard_levels();
    SweepRun run;
    run.noise = 0.05;
    run.tail_share = 0.05;
    run.disturbed = {20, 21};
    run.disturbed_times = 2;
    size_t tails = 0, regions = 0;
    double widest = 0;
    for (uint64_t seed = 0; seed < 100; ++seed) {
        run.seed = seed;
        SweepLadder ladder = sweep_ladder(m, run);
        for (size_t k = 0; k < ladder.ns.size(); ++k) {
            double factor = ladder.ns[k] / sweep_latency(m, run, k);
            EXPECT_NEAR(factor, (1 + ladder.noise[k]) * (ladder.disturbed[k] ? 2 : 1), 1e-12);
            widest = std::max(widest, std::fabs(ladder.noise[k]));
            tails += std::fabs(ladder.noise[k]) > run.noise ? 1 : 0;
            ++regions;
            EXPECT_EQ(ladder.disturbed[k], k == 20 || k == 21);
        }
    }
    // The tail reaches near its far end, never past it, in about one
    // region of twenty.
    EXPECT_LE(widest, sweep_space::kTailTimesMost * run.noise + 1e-12);
    EXPECT_GT(widest, 0.9 * sweep_space::kTailTimesMost * run.noise * sweep_space::kTailFastTimes);
    EXPECT_GT(tails, regions / 40);
    EXPECT_LT(tails, regions / 10);
    // Redrawn, the noise differs and the machine does not.
    SweepCase c = sweep_case(1, static_cast<uint64_t>(SweepKind::kOneDisturbed));
    SweepCase again = sweep_redrawn(c, 1);
    EXPECT_NE(sweep_ladder(c.machine, c.series[0].runs[0]).ns,
              sweep_ladder(again.machine, again.series[0].runs[0]).ns);
    EXPECT_EQ(c.series[0].runs[0].disturbed, again.series[0].runs[0].disturbed);
    // Merged runs, each with noise of its own.
    SweepCase merged = sweep_case(1, static_cast<uint64_t>(SweepKind::kMerged) + kSweepKinds);
    ASSERT_GE(merged.series[0].runs.size(), 3u);
    if (merged.series[0].runs[0].noise > 0) {
        EXPECT_NE(sweep_ladder(merged.machine, merged.series[0].runs[0]).ns,
                  sweep_ladder(merged.machine, merged.series[0].runs[1]).ns);
    }
}

// What the checks call untrue, on a case drawn whose truth is known.
TEST(MachineSweep, ChecksTellAnUntrueNoteFromATrueOne)
{
    SweepCase c{};
    c.kind = SweepKind::kOneDisturbed;
    c.machine = three_hard_levels();
    SweepRun run;
    run.seed = 5;
    run.noise = 0.01;
    run.disturbed = {region_index(5120)};
    run.disturbed_times = 2;
    c.series = {{"run", {run}}};
    std::vector<RunSeries> series = sweep_series(c);
    const RunSeries* of = &series[0];
    char at_5m[32], at_4m[32];
    std::snprintf(at_5m, sizeof at_5m, "%.3g", series[0].points[region_index(5120)].median_ns);
    std::snprintf(at_4m, sizeof at_4m, "%.3g", series[0].points[region_index(4096)].median_ns);
    // The curve's value there, say: 3% off the file's.
    char near_5m[32];
    std::snprintf(near_5m, sizeof near_5m, "%.3g", series[0].points[region_index(5120)].median_ns * 1.03);
    const std::string disturbed = std::string("L3: 5M (") + at_5m
        + " ns) is above both neighbours by more than the levels' curve allows, left out of its latency: it "
          "may "
          "be disturbed; repeat the run and merge the runs with --series";
    EXPECT_EQ(sweep_untrue(c, {of}, disturbed, true, {}), "");
    struct Case {
        std::string text;
        bool untrue;
    };
    const std::vector<Case> cases = {
        // A region not disturbed said to be.
        {std::string("L3: 4M (") + at_4m
             + " ns) is above both neighbours by more than the levels' curve allows, "
               "left out of its latency: it may be disturbed",
         true},
        // Two regions said to be disturbed, one of them not.
        {std::string("L3: 4M (") + at_4m + " ns) and 5M (" + at_5m
             + " ns) are above the regions around them by more than the levels' curve allows, left out of "
               "its "
               "latency: it may be disturbed",
         true},
        // A fall, one of whose regions is disturbed.
        {std::string("the curve falls from ") + at_5m + " ns at 5M to " + at_4m
             + " ns at 4M: it may be disturbed; repeat the run and merge the runs with --series",
         false},
        // A number the file does not hold, and the same said to be the curve's.
        {std::string("L3: 5M (") + near_5m
             + " ns) is above both neighbours by more than the levels' curve allows, left out of its "
               "latency: it may "
               "be disturbed",
         true},
        {disturbed + "; the curve's " + near_5m + " ns at 5M", false},
        // A region the ladder does not have.
        {"memory: its number is the one at 4344K", true},
        // Memory of one tier said to rise; a cache with no far slices.
        {"memory: its own latency rises with the region, from 100 ns at 128M to 100 ns at 1G (memory in "
         "tiers may "
         "make that)",
         true},
        {std::string("L3: its regions rise, from ") + at_4m
             + " ns at 4M to 15.0 ns at 24567K (a large cache's far slices, or a step softer than the "
               "levels' "
               "curve, may make that)",
         true},
        // Of a level's regions, the second said to be disturbed where it is not.
        {disturbed + "; " + std::string("4M (") + at_4m
             + " ns) is above both neighbours by more than the levels' curve allows, left out of its "
               "latency: it may "
               "be disturbed",
         true},
        {disturbed + "; 5M (" + at_5m
             + " ns) is above both neighbours by more than the levels' curve allows, left out of its "
               "latency: it may "
               "be disturbed",
         false},
        // Shapes the machine does not have.
        {"L3: the curve fits it as exclusive of the L2 (a victim cache): it holds its 32M beyond the L2's 1M",
         true},
        {"memory: in two tiers, by the levels' curve: the near one 100 ns over 128M-512M (4 regions), the "
         "far one 150 "
         "ns past 512M",
         true},
        // A capacity given found smaller at a hard step.
        {"L3: the curve shows about 9M of it, not the 32M given: a smaller share of the cache, or a step "
         "softer "
         "than the levels' curve",
         true},
        {"the curve shows no step from one level to the next: one latency for all its regions", true},
        // Said of one machine on one clock.
        {std::string("4k is 17% slower than huge at 4M (") + at_4m + " against " + at_4m
             + " ns), beyond the noise (15%), inside the caches where the page size makes no difference: "
               "they are "
               "not one machine on two page sizes; no page-walk rows",
         true},
        // A median over regions, named by their range.
        {std::string(
             "huge is 10% faster than 4k in the L1 (1.15 against 1.28 ns at 2K-24K), beyond the noise "
             "(3%): they ran at two clock rates (or on two machines)"),
         true},
        // The wording of the whole report, and capacities.
        {"capacities: as given, 48K, 1M and 32M", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(!sweep_untrue(c, {of}, k.text, true, {}).empty(), k.untrue) << k.text;
    // Each part of a level's note with its own cause: with the capacities
    // found, a region off the level may be where it does not end.
    EXPECT_EQ(sweep_untrue(
                  c, {of},
                  disturbed + "; 4M (" + at_4m
                      + " ns) lies off the level's other regions beyond the noise, left out of its latency: "
                        "a step softer than the levels' curve, or a level that does not end where its "
                        "capacity says, may make that",
                  false, {48, 1024, 32768}),
              "");
    // A region at the top of a level found from the curve, past the hard
    // step of the machine's L2 at 1M: the curve took it in, and it misses.
    char at_1536k[32];
    std::snprintf(at_1536k, sizeof at_1536k, "%.3g", series[0].points[region_index(1536)].median_ns);
    const std::string top = std::string("L2: 1536K (") + at_1536k
        + " ns), at the top of the level, is slower than its other regions show, left out of its latency: a "
          "walk "
          "over about a cache's size may already miss it now and then";
    EXPECT_EQ(sweep_untrue(c, {of}, top, false, {48, 1536, 32768}), "");
    EXPECT_NE(sweep_untrue(c, {of}, top, true, {}), "");
    // The file's values given beside the curve's: checked as the file's.
    auto rise = [&](const std::string& file_4m) {
        return sweep_untrue(
            c, {of},
            std::string("memory: its own latency rises with the region, by the levels' curve from ") + near_5m
                + " ns at 4M to " + near_5m + " ns at 5M (the file holds " + file_4m + " and " + at_5m
                + " ns there) (memory in tiers may make that)",
            true, {});
    };
    EXPECT_EQ(rise(at_4m).rfind("a number that is not the file's", 0), std::string::npos) << rise(at_4m);
    EXPECT_EQ(rise(at_5m).rfind("a number that is not the file's", 0), 0u) << rise(at_5m);
    // Two machines said to be two: true.
    c.one_machine = false;
    EXPECT_EQ(sweep_untrue(c, {of}, cases[cases.size() - 3].text, true, {}), "");
    EXPECT_EQ(sweep_untrue(c, {of}, cases[cases.size() - 2].text, true, {}), "");
    // Steps found from the curve: the machine's caches, or not.
    const std::string steps = "the steps at 48K, 1M and 32M are found from a curve on 4 KiB pages";
    EXPECT_EQ(sweep_untrue(c, {of}, steps, false, {48, 1024, 32768}), "");
    EXPECT_NE(sweep_untrue(c, {of}, steps, false, {48, 1024, 262144}), "");
}

TEST(MachineSweep, ChecksCountAPhantomRowAndANumberOff)
{
    SweepCase c{};
    c.kind = SweepKind::kTwoLevels;
    c.machine = three_hard_levels();
    c.machine.caches.pop_back();  // 48K and 1M, memory 100 ns
    SweepRun run;
    run.seed = 1;
    c.series = {{"run", {run}}};
    std::vector<RunSeries> series = sweep_series(c);
    LevelTable table;
    SeriesLevels levels{"run", 1, std::nullopt, true, {}};
    auto row = [](const char* name, int64_t kb, double ns) {
        LevelEstimate e{name, kb, 0, ns, 2, 4, 2, "", {}, {}};
        return LevelRow{e, std::nan(""), std::nan("")};
    };
    levels.rows = {row("L1", 48, 1.2), row("L2", 1024, 4.1), row("L3", 16384, 60), row("memory", 0, 100)};
    table.series.push_back(levels);
    SweepTally tally;
    sweep_check(c, series, table, false, tally);
    EXPECT_EQ(tally.phantoms, 1);
    EXPECT_EQ(tally.found_numbers, 4);
    EXPECT_EQ(tally.found_off, 1);  // the phantom's number names no level
    EXPECT_EQ(tally.numbers, 0);
    // With the capacities given, a number 20% off is off, one 4% off within 5%.
    table.series[0].rows = {row("L1", 48, 1.2 * 1.04), row("L2", 1024, 4.8), row("memory", 0, 100)};
    SweepTally given;
    sweep_check(c, series, table, true, given);
    EXPECT_EQ(given.phantoms, 0);
    EXPECT_EQ(given.off, 1);
    EXPECT_EQ(given.allowed, 3);
    EXPECT_EQ(given.within_five, 2);
}

TEST(MachineSweep, APairsRowIsOffBeyondTenPercentAndItsSeriesNoise)
{
    // One machine's pair, 4 KiB pages with page walks of 20 ns past 8M.
    SweepCase c{};
    c.kind = SweepKind::kPagePair;
    c.machine = three_hard_levels();
    c.machine.tlb1_reach_kb = 256;
    c.machine.tlb2_reach_kb = 8192;
    c.machine.tlb2_hit_ns = 0.5;
    c.machine.walk_ns = 20;
    SweepRun small, huge;
    small.huge_pages = false;
    small.noise = huge.noise = 0.02;
    small.seed = 1;
    huge.seed = 2;
    c.series = {{"4k", {small}}, {"huge", {huge}}};
    const size_t last = sweep_regions().size() - 1;
    double walk = sweep_latency(c.machine, small, last) - sweep_latency(c.machine, huge, last);
    double noise = (sweep_latency(c.machine, small, last) + sweep_latency(c.machine, huge, last)) * 0.02;
    ASSERT_GT(noise, 0.2 * walk);  // the noise, not the 10%, bounds it
    auto offs = [&](double ns) {
        LevelTable table;
        LevelEstimate e{"page walks at 1G", 0, 0, ns, 1048576, 1048576, 1, "", {}, {}};
        table.pairs.push_back({"4k vs huge", "4k", "huge", std::nullopt, {{e, std::nan(""), std::nan("")}}});
        SweepTally t;
        sweep_check(c, sweep_series(c), table, true, t);
        return t.off;
    };
    EXPECT_EQ(offs(walk), 0);
    EXPECT_EQ(offs(walk * 1.1 + 0.9 * noise), 0);
    EXPECT_EQ(offs(walk * 1.1 + 1.1 * noise), 1);
    EXPECT_EQ(offs(walk * 0.9 - 1.1 * noise), 1);
}

TEST(MachineSweep, NoiseAllowsFivePercentWhereALevelsOwnRegionsBearIt)
{
    // A 128K L2 over a 48K L1 serves half the loads or more at two regions
    // only, 96K and 128K: at 5% noise their mean is no 1% estimate.
    SweepCase c{};
    c.kind = SweepKind::kPlain;
    c.machine = three_hard_levels();
    c.machine.caches[1].kb = 128;
    SweepRun run;
    run.seed = 2;
    c.series = {{"run", {run}}};
    LevelTable table;
    table.series.push_back({"run", 1, std::nullopt, true, {}});
    std::vector<int> allowed;
    for (double noise : {0.0, 0.05}) {
        c.series[0].runs[0].noise = noise;
        SweepTally t;
        sweep_check(c, sweep_series(c), table, true, t);
        allowed.push_back(t.allowed);
        EXPECT_EQ(t.within_five, 0);  // no row
    }
    EXPECT_EQ(allowed, (std::vector<int>{4, 3}));
}

// The fast sweep: 30 machines of each kind, and per kind the checks the
// long sweep counts that the report holds on them today (with the
// capacities given: no number off, every level the noise allows within 5%,
// no note untrue; with them found: no note untrue, no phantom row; and 95%
// of the machines stable). Where the level model comes to hold one more,
// its flag here is set.
TEST(MachineSweep, ReportHoldsOnTheKindsWhereItDoes)
{
    std::vector<SweepTally> kinds(kSweepKinds);
    for (uint64_t i = 0; i < 30 * kSweepKinds; ++i) {
        SweepCase c = sweep_case(1, i);
        sweep_case_tally(c, kinds[static_cast<size_t>(c.kind)]);
    }
    using K = SweepKind;
    struct Holds {
        SweepKind kind;
        bool off, within_five, untrue, found_untrue, phantoms, stable;
    };
    const std::vector<Holds> holds = {
        {K::kPlain, true, true, true, true, true, true},
        {K::kTwoLevels, true, true, true, true, true, true},
        {K::kFourLevels, true, true, true, true, true, false},
        {K::kSoftSteps, false, false, true, true, true, false},
        {K::kExclusive, true, false, true, true, true, false},
        {K::kRising, true, false, false, true, true, false},
        {K::kTiers, false, false, false, true, false, false},
        {K::kSmallPages, false, false, true, true, false, false},
        {K::kDrift, true, true, true, true, true, true},
        {K::kOneDisturbed, true, false, true, true, true, false},
        {K::kRunDisturbed, true, false, false, true, false, false},
        {K::kMerged, true, true, true, true, true, true},
        {K::kPagePair, false, false, false, false, false, false},
        {K::kClockPair, false, false, true, true, false, false},
        {K::kMixed, true, false, true, false, false, false},
    };
    for (const Holds& h : holds) {
        const SweepTally& t = kinds[static_cast<size_t>(h.kind)];
        std::string texts;
        for (size_t i = 0; i < t.texts.size() && i < 5; ++i)
            texts += "\n  " + t.texts[i];
        SCOPED_TRACE(std::string(sweep_kind_name(h.kind)) + texts);
        EXPECT_GT(t.numbers, 0);
        EXPECT_TRUE(!h.off || t.off == 0) << "numbers off";
        EXPECT_TRUE(!h.within_five || t.within_five == t.allowed) << "levels not within 5%";
        EXPECT_TRUE(!h.untrue || t.untrue == 0) << "untrue notes";
        EXPECT_TRUE(!h.found_untrue || t.found_untrue == 0) << "untrue notes, capacities found";
        EXPECT_TRUE(!h.phantoms || t.phantoms == 0) << "phantom rows";
        EXPECT_TRUE(!h.stable || t.stable >= 0.95 * t.pairs) << "stable";
    }
}
