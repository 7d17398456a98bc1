// What page walks add on 4 KiB pages, from a series on them and one of the
// same machine on huge pages: the differences, and the rows they make.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_ladder.h"
#include "report/page_walks.h"
#include "report/page_walks_report.h"
#include "report/report_format.h"
#include "report/report_table.h"
#include "test_report_json.h"

namespace {

// Region sizes in KiB, ascending from 2K to 1G. A latency list given without regions of its own is
// matched to these by position: index 5 is 4M and index 9 is 1G. Inserting a size here would shift
// the meaning of the added lists in the cases below.
const std::vector<int64_t> kRegions = {2, 16, 64, 256, 1024, 4096, 16384, 65536, 262144, 1048576};
// Huge-page latencies in ns, one per entry of kRegions. Where the noise is taken as a tenth of
// them, the 130 at 1G puts the limit at 13 ns, so an added 12.9 is noise and an added 42 is a
// cost. The percentages in the expected texts rest on these values too: 50 ns at 1G reads 38%, as
// 50 / 130 is 0.385.
const std::vector<double> kHuge = {2, 2, 4, 6, 12, 25, 90, 110, 120, 130};
// The model's L1: the regions to 16K are inside it.
const PairCaches kCaches = {16};

// One run per entry of `runs`, each a latency per region of `regions`.
RunSeries series(const std::string& name, const std::vector<std::vector<double>>& runs,
                 const std::vector<int64_t>& regions = kRegions)
{
    // Each run takes the place of one result file, so the points go through merge_runs as several
    // files of one series would, and the lowest, median and highest of a region come from there
    // and not from this helper.
    std::vector<std::vector<ResultPoint>> files;
    for (const std::vector<double>& run : runs) {
        std::vector<ResultPoint> points;
        // Stops at the shorter of the two lists: a run with fewer latencies than regions simply
        // ends early. A run with too many loses the surplus without a word, so a case with its own
        // region list must keep both in step.
        for (size_t i = 0; i < run.size() && i < regions.size(); ++i)
            points.push_back({regions[i], run[i], std::to_string(run[i])});
        files.push_back(std::move(points));
    }
    return distinct_regions(merge_runs(name, files));
}

// Adds by position and keeps the length of `base`. A short `added` leaves the rest as it was:
// plus(kHuge, {0, 0.5}) lifts 16K from 2 to 2.5 ns and nothing else. The order matters when calls
// are nested: plus(walks, {0, 0, 3}) still has ten entries, while plus({0, 0, 3}, walks) would
// have three and lose the walks from 4M on.
std::vector<double> plus(const std::vector<double>& base, const std::vector<double>& added)
{
    std::vector<double> sum = base;
    for (size_t i = 0; i < sum.size() && i < added.size(); ++i)
        sum[i] += added[i];
    return sum;
}

// `series` as on a clock `faster` times as fast: the caches' regions (up
// to 16M) that fast, memory's as they were.
RunSeries on_faster_clock(RunSeries series, double faster)
{
    // The series is a copy, so the caller's stays as loaded. Median, lowest and highest are
    // divided together: the spread keeps its size relative to the median, and the median stays
    // between the two others. At 1.08 an L1 median of 1.11 ns becomes 1.03.
    for (SeriesPoint& p : series.points)
        if (p.region_kb <= 16384) {
            p.median_ns /= faster;
            p.lowest_ns /= faster;
            p.highest_ns /= faster;
        }
    return series;
}

// "NAME NS FIRST-LAST (N)" or "NAME: why".
std::string shown(const LevelEstimate& level)
{
    // The order of the checks decides the text: no name means no row at all, then a reason for a
    // missing number, and only then the number with its regions.
    if (level.name.empty())
        return "(no row)";
    // A level with a reason is expected to hold NaN as its latency. If a number is there as well,
    // the suffix makes the text differ from the expected one, so a case fails on it without a
    // check of its own.
    if (!level.missing.empty())
        return level.name + ": " + level.missing + (std::isnan(level.latency_ns) ? "" : " (and a number)");
    char ns[32];
    // %g prints six significant digits and drops trailing zeros, so 40 reads "40" and the rounding
    // left by 130 + 12.9 - 130 does not show. std::to_string would give "40.000000".
    std::snprintf(ns, sizeof ns, "%g", level.latency_ns);
    return level.name + " " + ns + " " + std::to_string(level.first_kb) + "-" + std::to_string(level.last_kb)
        + " (" + std::to_string(level.regions) + ")";
}

}  // namespace

// Runs page_walks over made-up pairs whose difference is known at each region, and compares both
// results as text: the cost past the TLB's reach, which needs several regions up to the largest
// common one, and the number at 1G, which can stand with a note even where it is within the noise.
// The checks after the loop take single cases again by their index to look at the costs per
// region, and then at when the noise counts as assumed.
TEST(ReportPageWalks, TheCostIsTheDifferenceFromWhereItStaysAboveTheNoise)
{
    struct Case {
        const char* what;
        RunSeries small, huge;
        std::string past_reach, at_1g;
        // Separate from at_1g because a number within the noise is still given: the row then holds
        // it and this note tells its size against the noise. A case with a reason instead of a
        // number leaves this empty.
        std::string at_1g_note = "";  // "" where the number at 1G is a cost past the TLB's reach
        PairCaches caches = kCaches;
    };
    // One region more than kRegions, with huge_to_2g to match, for pairs whose largest common
    // region is not 1G. They show that the row at 1G reads 1G's own difference, while the other
    // cost must hold up to 2G.
    const std::vector<int64_t> to_2g = {2, 16, 64, 256, 1024, 4096, 16384, 65536, 262144, 1048576, 2097152};
    std::vector<double> huge_to_2g = kHuge;
    huge_to_2g.push_back(140);
    // Leaves out 16M, 64M and 256M, so that of the regions with walks the pair shares only 4M and
    // 1G. Those two are enough to show growth, and the text expected is the same as with the
    // regions between them.
    const std::vector<int64_t> gap = {2, 16, 64, 256, 1024, 4096, 1048576};
    const char* const kGrowing =
        "page walks: its regions do not agree with one cost: 30 ns at 4M to 200 ns at 1G; "
        "the walks grow with the region";
    // The first case, traced: 0.5 ns at 1M is below a tenth of 12, 40 at 4M is above a tenth of
    // 25, and so are the differences after it against theirs. The cost is the median of 40, 40,
    // 45, 40 and 42, which is 40 over 5 regions. In the dip case 5 ns at 16M is below 9, so the 30
    // at 4M does not count and the median of 80, 90 and 100 is left. The order of the cases
    // matters: the code after the loop picks some by index.
    const std::vector<Case> cases = {
        {"one cost from 4M on", series("s", {plus(kHuge, {0, 0.1, 0, 0, 0.5, 40, 40, 45, 40, 42})}),
         series("h", {kHuge}), "page walks 40 4096-1048576 (5)", "page walks at 1G 42 1048576-1048576 (1)"},
        {"walks that grow from 4M on: their range, no number",
         series("s", {plus(kHuge, {0, 0.1, 0, 0, 0.5, 30, 60, 80, 100, 200})}), series("h", {kHuge}),
         kGrowing, "page walks at 1G 200 1048576-1048576 (1)"},
        {"a dip into the noise at 16M: from 64M on",
         series("s", {plus(kHuge, {0, 0, 0, 0, 0, 30, 5, 80, 90, 100})}), series("h", {kHuge}),
         "page walks 90 65536-1048576 (3)", "page walks at 1G 100 1048576-1048576 (1)"},
        {"slower beyond the noise at 1G alone", series("s", {plus(kHuge, {0, 0, 0, 0, 0, 0, 0, 0, 0, 50})}),
         series("h", {kHuge}), "page walks: one region only, 1G: too few to show a page-walk cost",
         "page walks at 1G: at 1G the difference is 50 ns (38%), beyond the noise at 1G alone: too few "
         "regions to show a page-walk cost"},
        {"faster at 1G, within the noise: its size, never no cost",
         series("s", {plus(kHuge, {0, 0, 0, 0, 0, 30, 60, 80, 100, -10})}), series("h", {kHuge}),
         "page walks: the difference does not stay above the noise up to 1G, the largest region of both: "
         "there it is -10 ns (-8%), within the noise (a tenth of the huge-page latency)",
         "page walks at 1G -10 1048576-1048576 (1)",
         "page walks at 1G: -10 ns (-8%), within the noise (a tenth of the huge-page latency)"},
        {"faster at 1G beyond the noise: no number at 1G",
         series("s", {plus(kHuge, {0, 0, 0, 0, 0, 30, 60, 80, 100, -20})}), series("h", {kHuge}),
         "page walks: the difference does not stay above the noise up to 1G, the largest region of both: "
         "there it is -20 ns (-15%), the 4 KiB pages faster beyond the noise (a tenth of the huge-page "
         "latency)",
         "page walks at 1G: at 1G the difference is -20 ns (-15%), the 4 KiB pages faster beyond the noise "
         "(a tenth of the huge-page latency)"},
        {"within the noise at 1G: below a tenth of 130",
         series("s", {plus(kHuge, {0, 0, 0, 0, 0, 30, 60, 80, 100, 12.9})}), series("h", {kHuge}),
         "page walks: the difference does not stay above the noise up to 1G, the largest region of both: "
         "there it is 12.9 ns (10%), within the noise (a tenth of the huge-page latency)",
         "page walks at 1G 12.9 1048576-1048576 (1)",
         "page walks at 1G: 12.9 ns (10%), within the noise (a tenth of the huge-page latency)"},
        {"within the spread of the huge-page runs at 1G",
         series("s",
                {plus(kHuge, {0, 0, 0, 0, 0, 30, 60, 80, 100, 100}),
                 plus(kHuge, {0, 0, 0, 0, 0, 30, 60, 80, 100, 100})}),
         series("h",
                {plus(kHuge, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), plus(kHuge, {0, 0, 0, 0, 0, 0, 0, 0, 0, 110})}),
         "page walks: the difference does not stay above the noise up to 1G, the largest region of both: "
         "there it is 45 ns (24%), within these runs' spread",
         "page walks at 1G 45 1048576-1048576 (1)",
         "page walks at 1G: 45 ns (24%), within these runs' spread"},
        {"12% slower everywhere, on one clock by its noisy L1: yet no page walks",
         series("s", {{2.25, 2.9, 4.5, 6.72, 13.44, 28, 100.8, 123.2, 134.4, 145.6}}),
         series("h", {{2, 2.6, 4, 6, 12, 25, 90, 110, 120, 130}}),
         "page walks: the two series differ from the smallest region on, in the caches too: not page walks "
         "(are they one machine?)",
         "page walks at 1G: the two series differ from the smallest region on, in the caches too: not page "
         "walks (are they one machine?)",
         "", PairCaches{64}},  // an L1 of 2K to 32K, its regions far apart: no clock told apart
        {"both stop at 256M",
         series("s", {plus(kHuge, {0, 0, 0, 0, 0, 40, 40, 45, 40})},
                {2, 16, 64, 256, 1024, 4096, 16384, 65536, 262144}),
         series("h", {kHuge}, {2, 16, 64, 256, 1024, 4096, 16384, 65536, 262144}),
         "page walks 40 4096-262144 (4)",
         "page walks at 1G: not seen in this pair: no 1G region in both series"},
        {"both go on to 2G: at 1G is still 1G's",
         series("s", {plus(huge_to_2g, {0, 0, 0, 0, 0, 40, 40, 45, 40, 42, 44})}, to_2g),
         series("h", {huge_to_2g}, to_2g), "page walks 41 4096-2097152 (6)",
         "page walks at 1G 42 1048576-1048576 (1)"},
        {"within the noise at 2G, beyond it at 1G: no number at 1G",
         series("s", {plus(huge_to_2g, {0, 0, 0, 0, 0, 40, 40, 45, 40, 42, 4})}, to_2g),
         series("h", {huge_to_2g}, to_2g),
         "page walks: the difference does not stay above the noise up to 2G, the largest region of both: "
         "there it is 4 ns (3%), within the noise (a tenth of the huge-page latency)",
         "page walks at 1G: at 1G the difference is 42 ns (32%), beyond the noise, but a larger region both "
         "have is not: too few regions to show a page-walk cost"},
        {"the huge-page run lacks 16M to 256M: two regions, far apart",
         series("s", {plus(kHuge, {0, 0.1, 0, 0, 0.5, 30, 60, 80, 100, 200})}),
         series("h", {{2, 2, 4, 6, 12, 25, 130}}, gap), kGrowing, "page walks at 1G 200 1048576-1048576 (1)"},
    };
    // The pair must not be refused in any of these cases, the one that is 12% slower everywhere
    // included: there the reason stands in the two rows, not in `refused`.
    for (const Case& c : cases) {
        PageWalks walks = page_walks(c.small, c.huge, c.caches);
        EXPECT_EQ(walks.refused, "") << c.what;
        EXPECT_EQ(shown(walks.past_reach), c.past_reach) << c.what;
        EXPECT_EQ(shown(walks.at_1g), c.at_1g) << c.what;
        EXPECT_EQ(walks.at_1g_note, c.at_1g_note) << c.what;
    }

    // Per region: the cost from where it stays above the noise, NaN before.
    PageWalks dip = page_walks(cases[2].small, cases[2].huge, kCaches);
    // An assertion that ends the test, as the loop below indexes dip.regions by the positions of
    // kRegions. A region without a cost keeps its entry, with NaN in it.
    ASSERT_EQ(dip.regions.size(), kRegions.size());
    for (size_t i = 0; i < kRegions.size(); ++i) {
        EXPECT_EQ(dip.regions[i].region_kb, kRegions[i]);
        // True for the regions below 64M. That takes in 4M, where the difference of 30 ns is above
        // the noise by itself: the cost begins after the last region within the noise, not at the
        // first one beyond it.
        EXPECT_EQ(std::isnan(dip.regions[i].cost_ns), kRegions[i] < 65536) << kRegions[i];
    }
    EXPECT_DOUBLE_EQ(dip.regions.back().cost_ns, 100);
    // One region above the noise is no cost at any region.
    for (const RegionWalk& walk : page_walks(cases[3].small, cases[3].huge, kCaches).regions)
        EXPECT_TRUE(std::isnan(walk.cost_ns)) << walk.region_kb;
    // Nor is a difference from the smallest region on.
    const Case& everywhere = cases[8];
    // Guards the index 8 above: if a case is added or removed before it, the test stops here
    // instead of checking some other pair for NaN.
    ASSERT_TRUE(std::string(everywhere.what).starts_with("12% slower everywhere"));
    // The range is a data member of the PageWalks returned, so the language keeps that temporary
    // alive for the whole loop. A member function returning a reference in its place would leave
    // the loop with a dangling one.
    for (const RegionWalk& walk : page_walks(everywhere.small, everywhere.huge, everywhere.caches).regions)
        EXPECT_TRUE(std::isnan(walk.cost_ns)) << walk.region_kb;

    // The noise is assumed where a series of the two has one run.
    const std::vector<double> small_run = plus(kHuge, {0, 0, 0, 0, 0, 40, 40, 45, 40, 42});
    // The same run twice has no spread, yet it counts as two runs. What decides noise_assumed is
    // the number of runs on both sides: one single-run series is enough to set it, whichever of
    // the two it is.
    RunSeries two_runs = series("s2", {small_run, small_run});
    RunSeries huge_two = series("h2", {kHuge, kHuge});
    EXPECT_TRUE(dip.noise_assumed) << "one run each";
    EXPECT_TRUE(page_walks(two_runs, cases[0].huge, kCaches).noise_assumed) << "one run on the huge pages";
    EXPECT_TRUE(page_walks(cases[0].small, huge_two, kCaches).noise_assumed) << "one run on the 4 KiB pages";
    EXPECT_FALSE(page_walks(two_runs, huge_two, kCaches).noise_assumed) << "two runs each";
}

// Tests the judgement that comes before any cost: whether two series can be one machine on two
// page sizes. Two limits are at work in the L1, 15% for being the same machine and 3% for running
// at the same clock, and either gives way to a wider spread in the data. The loop checks the
// reason and the regions left out; the code after it follows a refused pair, and pairs with
// regions left out, into the tables.
TEST(ReportPageWalks, APairIsOneMachineOnTwoPageSizesOrItGetsNoPageWalks)
{
    struct Case {
        const char* what;
        RunSeries small, huge;
        // The L1's capacity in KiB, then the regions disturbed on the 4 KiB series, then those
        // disturbed on the huge-page series. Swapping the two lists would name the wrong series in
        // the note.
        PairCaches caches;
        std::string refused;
        // Expected whether or not the pair is refused: what was left out of the comparison is told
        // in both cases.
        std::string left_out = "";
    };
    // Inside the L1 (to 16K, or as given) the page size makes no
    // difference; past it, a region may be the page frames'.
    const std::vector<double> walks = {0, 0, 0, 0, 0, 30, 60, 80, 100, 200};
    const char* const kNoMachine =
        ", inside the L1 where the page size makes no difference: they are not one "
        "machine on two page sizes";
    // The start of the note; each case appends its regions, with the series that shows each one
    // disturbed and both latencies. A region past the L1 is not listed even if it was disturbed,
    // as it has no part in the comparison: 256K in the case with a 64K L1 is missing from the
    // expected text.
    const char* const kLeftOut = "left out of whether the two are one machine, as the levels of the series "
                                 "named leave them out (they may be disturbed): ";
    // Some numbers, traced. At 64K, 4.56 against 4 ns is 14% and passes the 15% limit. Huge-page
    // runs of 4 and 5 ns have a median of 4.5 and a spread of 1, so the noise is 22%, and 7 ns is
    // 56% above. For the clock, 2 / 1.1 is 1.82 ns, 9% below 2 and beyond 3%. That reading uses
    // the regions up to half the L1: with a 16K L1 that is 2K alone, which is why the texts say
    // "at 2K".
    const std::vector<Case> cases = {
        {"one machine, 14% apart at 64K, inside its L1",
         series("s", {plus(kHuge, plus(walks, {0, 0.2, 0.56}))}), series("h", {kHuge}), PairCaches{64}, ""},
        {"another machine, 25% slower in the L1", series("s", {plus(kHuge, plus(walks, {0.5, 0.5, 0.16}))}),
         series("h", {kHuge}), kCaches,
         std::string("s is 25% slower than h at 2K (2.5 against 2 ns), beyond the noise (15%)") + kNoMachine},
        {"the huge-page series is the slower one: named first", series("s", {plus(kHuge, walks)}),
         series("h", {plus(kHuge, {0, 0.5})}), kCaches,
         std::string("h is 25% slower than s at 16K (2.5 against 2 ns), beyond the noise (15%)")
             + kNoMachine},
        {"the largest of two differences is named", series("s", {plus(kHuge, plus(walks, {0, 0, 1, 3}))}),
         series("h", {kHuge}), PairCaches{256},
         std::string("s is 50% slower than h at 256K (9 against 6 ns), beyond the noise (15%)") + kNoMachine},
        {"past the L1 a difference may be the pages'", series("s", {plus(kHuge, plus(walks, {0, 0, 0, 3}))}),
         series("h", {kHuge}), kCaches, ""},
        {"one cache: up to it only", series("s", {plus(kHuge, plus(walks, {0, 0, 3}))}), series("h", {kHuge}),
         PairCaches{16}, ""},
        {"50% apart at 64K, within the runs' spread there",
         series("s", {plus(kHuge, plus(walks, {0, 0, 4})), plus(kHuge, walks)}), series("h", {kHuge, kHuge}),
         PairCaches{64}, ""},
        {"beyond the runs' spread, where it is wider than 15%: the noise named is the spread",
         series("s", {plus(kHuge, plus(walks, {0, 0, 3}))}), series("h", {kHuge, plus(kHuge, {0, 0, 1})}),
         PairCaches{64},
         std::string("s is 56% slower than h at 64K (7 against 4.5 ns), beyond the noise (22%)")
             + kNoMachine},
        // An L1 load takes the same cycles on either page size: the L1 in
        // ns is the clock's witness, inside 15% or not.
        {"the huge-page run on a 10% faster clock", series("s", {plus(kHuge, walks)}),
         series("h", {{2 / 1.1, 2 / 1.1, 4 / 1.1, 6, 12, 25, 90, 110, 120, 130}}), kCaches,
         "h is 9% faster than s in the L1 (1.82 against 2 ns at 2K), beyond the noise (3%): an L1 load "
         "takes the same cycles on either page size, so they ran at two clock rates (or on two machines); "
         "memory's part of a load does not scale with the clock, so no page-walk cost can be told from "
         "them"},
        {"the 4 KiB run on the faster clock: named first",
         series("s", {plus({2 / 1.1, 2 / 1.1, 4 / 1.1, 6, 12, 25, 90, 110, 120, 130}, walks)}),
         series("h", {kHuge}), kCaches,
         "s is 9% faster than h in the L1 (1.82 against 2 ns at 2K), beyond the noise (3%): an L1 load "
         "takes the same cycles on either page size, so they ran at two clock rates (or on two machines); "
         "memory's part of a load does not scale with the clock, so no page-walk cost can be told from "
         "them"},
        {"2% apart in the L1: one clock", series("s", {plus(kHuge, walks)}),
         series("h", {plus(kHuge, {-0.04})}), kCaches, ""},
        {"10% apart in the L1, within the runs' spread there",
         series("s", {plus(kHuge, plus(walks, {0.4})), plus(kHuge, walks)}), series("h", {kHuge, kHuge}),
         kCaches, ""},
        {"5% apart in the L1, within the spread of its regions (a noisy L1)",
         series("s", {plus(kHuge, walks)}), series("h", {plus(kHuge, {-0.25, 0.05})}), PairCaches{32}, ""},
        {"5% apart up to half the L1, where a walk hits it on nearly every load; its top, which a soft "
         "step lifts, left out",
         series("s", {plus(kHuge, plus(walks, {0, 0.6}))}), series("h", {plus(kHuge, {-0.1, 0.4})}), kCaches,
         "h is 5% faster than s in the L1 (1.9 against 2 ns at 2K), beyond the noise (3%): an L1 load takes "
         "the same cycles on either page size, so they ran at two clock rates (or on two machines); memory's "
         "part of a load does not scale with the clock, so no page-walk cost can be told from them"},
        {"no region in common inside the L1", series("s", {{3, 4}}, {2, 4}), series("h", {{3, 4}}, {8, 16}),
         PairCaches{4},
         "the two have no region up to 4K in common, so whether they are one machine on two page sizes "
         "cannot "
         "be told"},
        // Past the L1 the frames a run is given decide how evenly its lines
        // fill a physically indexed cache's sets: the top of the L2 may be
        // slower on either page size.
        {"the top of the L2 20% slower on 4 KiB pages", series("s", {plus(kHuge, plus(walks, {0, 0, 0.8}))}),
         series("h", {kHuge}), kCaches, ""},
        {"the top of the L2 20% slower on huge pages", series("s", {plus(kHuge, walks)}),
         series("h", {plus(kHuge, {0, 0, 0.8})}), kCaches, ""},
        // One region that a series' own levels show disturbed is evidence of
        // a disturbance, not of another machine.
        {"an L1 region three times too slow on 4 KiB pages, which their levels show disturbed",
         series("s", {plus(kHuge, plus(walks, {0, 4}))}), series("h", {kHuge}), PairCaches{64, {16}, {}}, "",
         std::string(kLeftOut) + "16K on s (s 6 ns, h 2 ns)"},
        {"that region where no level shows it disturbed: another machine",
         series("s", {plus(kHuge, plus(walks, {0, 4}))}), series("h", {kHuge}), PairCaches{64},
         std::string("s is 200% slower than h at 16K (6 against 2 ns), beyond the noise (15%)") + kNoMachine},
        {"regions left out on huge pages and on both, past the L1 too",
         series("s", {plus(kHuge, plus(walks, {3, 0, 0, 9}))}), series("h", {plus(kHuge, {0, 4})}),
         PairCaches{64, {2, 256}, {2, 16}}, "",
         std::string(kLeftOut) + "2K on s and h (s 5 ns, h 2 ns), 16K on h (s 2 ns, h 6 ns)"},
        {"a pair refused elsewhere in the L1 says what it left out too",
         series("s", {plus(kHuge, plus(walks, {0.5, 4}))}), series("h", {kHuge}), PairCaches{64, {16}, {}},
         std::string("s is 25% slower than h at 2K (2.5 against 2 ns), beyond the noise (15%)") + kNoMachine,
         std::string(kLeftOut) + "16K on s (s 6 ns, h 2 ns)"},
        {"the one region up to half the L1 left out: the clock read at the L1's other regions",
         series("s", {plus(kHuge, plus(walks, {4}))}), series("h", {kHuge}), PairCaches{16, {2}, {}}, "",
         std::string(kLeftOut) + "2K on s (s 6 ns, h 2 ns)"},
        {"every L1 region left out", series("s", {plus(kHuge, plus(walks, {4}))}),
         series("h", {plus(kHuge, {0, 4})}), PairCaches{16, {2}, {16}},
         "the two have no region up to 16K in common that neither shows disturbed, so whether they are one "
         "machine on two page sizes cannot be told",
         std::string(kLeftOut) + "2K on s (s 6 ns, h 2 ns), 16K on h (s 2 ns, h 6 ns)"},
    };
    for (const Case& c : cases) {
        PageWalks walks = page_walks(c.small, c.huge, c.caches);
        EXPECT_EQ(walks.refused, c.refused) << c.what;
        EXPECT_EQ(walks.left_out_note, c.left_out) << c.what;
        // A refusal must leave nothing that could be printed as a cost: past_reach has no name, so
        // it makes no row, and there is no entry per region, not even one with NaN.
        if (!c.refused.empty()) {
            EXPECT_EQ(walks.past_reach.name, "") << c.what << ": no rows";
            EXPECT_TRUE(walks.regions.empty()) << c.what << ": no region's cost";
        }
    }

    // A refused pair: no rows, a note, no page-walk column in the region
    // table, and memory's note as without a pair.
    PageWalks refused = page_walks(cases[2].small, cases[2].huge, kCaches);
    // The fourth value is the clock in GHz, here none, and the last tells whether the series is on
    // huge pages. The names must be those of the series compared, as the notes below are built
    // from them.
    SeriesReport a{"s", 1, {}, std::nullopt, {}, false};
    SeriesReport h{"h", 1, {}, std::nullopt, {}, true};
    // The two numbers in the pair are positions in the list of series: 0 is the 4 KiB one and 1
    // the huge-page one.
    LevelTable table = level_table({a, h}, CapacitySource::kCurve, {}, {{0, 1, refused}});
    // The level table keeps the entry of a refused pair, with no rows in it, whereas the region
    // table below drops the pair. The size is asserted first because pairs[0] is read next.
    ASSERT_EQ(table.pairs.size(), 1u);
    EXPECT_TRUE(table.pairs[0].rows.empty());
    EXPECT_NE(std::find(table.notes.begin(), table.notes.end(),
                        "s vs h: " + cases[2].refused + "; no page-walk rows"),
              table.notes.end());
    EXPECT_TRUE(table.notes.back().starts_with(
        "memory: what a load costs past the caches, page-table walks included"))
        << table.notes.back();
    std::string text = format_level_table(table, ReportFormat::kText);
    // Searches for the row's name with the padding that follows it in the table, so that words
    // about page walks in the notes do not count as a row.
    EXPECT_EQ(text.find("page walks  "), std::string::npos) << text;
    RegionTable regions = region_table({cases[2].small, cases[2].huge}, {{0, 1, refused}});
    EXPECT_TRUE(regions.pairs.empty());
    EXPECT_EQ(format_region_table(regions, ReportFormat::kCsv).find("page_walks"), std::string::npos);

    // What a pair left out is said under the table, whether it stands or
    // not.
    for (const char* what :
         {"an L1 region three times too slow on 4 KiB pages, which their levels show disturbed",
          "a pair refused elsewhere in the L1 says what it left out too"}) {
        // Finds the case by its text, so its place in the list may change. One side is made a
        // std::string because comparing two const char* would compare addresses.
        auto c = std::find_if(cases.begin(), cases.end(),
                              [&](const Case& k) { return k.what == std::string(what); });
        // Must end the test if no case has that text: the lines below read through the iterator,
        // and the end of the list cannot be read.
        ASSERT_NE(c, cases.end()) << what;
        LevelTable with = level_table({a, h}, CapacitySource::kCurve, {},
                                      {{0, 1, page_walks(c->small, c->huge, c->caches)}});
        EXPECT_NE(std::find(with.notes.begin(), with.notes.end(), "s vs h: " + c->left_out), with.notes.end())
            << what;
    }
}

// Tests pair_caches, which draws from the two series' level reports what page_walks needs: how far
// the L1 goes and which regions each series left out. page_pair_refusal is then run on one pair
// with two L1 sizes, to show that the verdict depends on that choice.
TEST(ReportPageWalks, APairIsComparedUpToTheL1TheEstimateUsedLeavingOutWhatEachSeriesLeftOut)
{
    // The curve showed 32K of the 48K L1 given: what this run had.
    LevelReport levels;
    // The first size of a level is what the curve showed, the second the capacity given. For the
    // L1 these are 32 and 48, different on purpose, so that the check below can tell which of them
    // was taken.
    levels.levels = {{"L1", 32, 48, 1.1, 2, 32, 4, ""},
                     {"L2", 768, 1024, 3.3, 48, 768, 3, ""},
                     {"L3", 32768, 32768, 12, 1024, 32768, 4, ""},
                     {"memory", 0, 0, 150, 65536, 1048576, 3, ""}};
    LevelReport small_levels = levels;
    // The left-out regions are spread over several levels, with 96 in both series, to see that
    // pair_caches joins the lists of a series' levels in order and keeps the two series apart.
    small_levels.levels[0].left_out_kb = {16};
    small_levels.levels[1].left_out_kb = {96, 256};
    small_levels.levels[3].left_out_kb = {65536};
    levels.levels[1].left_out_kb = {96, 192};
    PairCaches caches = pair_caches(small_levels, levels);
    EXPECT_EQ(caches.l1_kb, 32);
    EXPECT_EQ(caches.small_disturbed_kb, (std::vector<int64_t>{16, 96, 256, 65536}));
    EXPECT_EQ(caches.huge_disturbed_kb, (std::vector<int64_t>{96, 192}));
    // Past those 32K, at 48K, the 4 KiB pages are 30% slower: the L2's
    // part of that region, which the page frames may move, not another
    // machine.
    const std::vector<int64_t> regions = {2, 16, 32, 48, 256, 1024, 4096, 65536, 1048576};
    RunSeries huge = series("h", {{1.1, 1.1, 1.1, 1.3, 2.9, 5, 11, 110, 150}}, regions);
    RunSeries small = series("s", {{1.1, 1.1, 1.1, 1.69, 2.9, 6.5, 14, 150, 190}}, regions);
    // With the L1 at 32K the regions compared are 2K, 16K and 32K, equal on both sides, so there
    // is no refusal. The empty report in the 4 KiB place shows that the L1 can come from the
    // huge-page series alone. With 48K given on the next line, 1.69 against 1.3 ns comes in at
    // 30%, beyond the 15%.
    EXPECT_EQ(page_pair_refusal(small.points, huge.points, pair_caches({}, levels), "s", "h"), "");
    EXPECT_TRUE(page_pair_refusal(small.points, huge.points, {48}, "s", "h")
                    .starts_with("s is 30% slower than h at 48K"));
    // A cache whose end the run did not reach is compared up to the
    // capacity given.
    levels.levels[0].capacity_kb = 0;
    // Zero stands for a capacity the curve did not show. Taking it as a size would leave no region
    // to compare, so the 48K given is used.
    EXPECT_EQ(pair_caches({}, levels).l1_kb, 48);
}

// Runs a recorded pair through loading and page_walks, where the walks are far above the noise.
// The number at 1G stands alone, and the cost past the TLB's reach gets a reason in its place
// because its regions range from 34.2 to 360 ns.
TEST(ReportPageWalks, TheReferencePairGivesTheCostAt1GAndMemoryFromTheHugePages)
{
    LoadedSeries small = load_series("4k", {std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv"}, false);
    LoadedSeries huge = load_series("huge", {std::string(TEST_DATA_DIR) + "/epyc-f23-huge-pages.csv"}, false);
    ASSERT_EQ(small.error, "");
    ASSERT_EQ(huge.error, "");
    // The two runs' medians at 1 GiB, as the files give them.
    const double kDifference = 536.66 - 176.78;
    PageWalks walks = page_walks(distinct_regions(small.series), distinct_regions(huge.series), {32});
    EXPECT_EQ(walks.at_1g.missing, "");
    // The difference of the medians is 359.88 ns, so the check allows about 36 ns either way. The
    // text below is stricter: it expects 360 at 1G.
    EXPECT_NEAR(walks.at_1g.latency_ns, kDifference, 0.1 * kDifference);
    // The walks grow with the region: their range, not one number.
    EXPECT_EQ(walks.past_reach.missing,
              "its regions do not agree with one cost: 34.2 ns at 4M to 360 ns at 1G; "
              "the walks grow with the region");
    // No number goes with the reason, but first_kb, last_kb and regions are still filled in, so a
    // reader of the result can tell which regions disagreed.
    EXPECT_TRUE(std::isnan(walks.past_reach.latency_ns));
    EXPECT_EQ(walks.past_reach.first_kb, 4096) << "this machine's second TLB covers about 6M of 4 KiB pages";
    EXPECT_EQ(walks.past_reach.last_kb, 1048576);
    EXPECT_EQ(walks.past_reach.regions, 16u);
}

// The counterpart of the pair above: at 1G the 4 KiB pages are slower by 13.63 ns, while a tenth
// of 151.65 is 15.17. The difference is thus within the noise, and the row at 1G keeps its number
// with a note, while the cost past the TLB's reach is given as a reason.
TEST(ReportPageWalks, TheQuietPairGivesItsCostAt1GWithinTheNoiseWithItsSize)
{
    LoadedSeries small =
        load_series("4k", {std::string(TEST_DATA_DIR) + "/epyc-f26-quiet-4k-pages.csv"}, false);
    LoadedSeries huge =
        load_series("huge", {std::string(TEST_DATA_DIR) + "/epyc-f26-quiet-huge-pages.csv"}, false);
    ASSERT_EQ(small.error, "");
    ASSERT_EQ(huge.error, "");
    PageWalks walks = page_walks(small.series, huge.series, {48});
    ASSERT_EQ(walks.refused, "");
    // The files' medians at 1 GiB: 165.28 and 151.65 ns, every 4 KiB region
    // from 96M on above the huge-page one, yet below a tenth of it.
    EXPECT_EQ(walks.at_1g.missing, "");
    // The tolerance only allows for rounding in the subtraction: the number is the plain
    // difference of the two medians, with no smoothing over nearby regions.
    EXPECT_NEAR(walks.at_1g.latency_ns, 165.28 - 151.65, 1e-9);
    EXPECT_EQ(walks.at_1g_note,
              "page walks at 1G: 13.6 ns (9%), within the noise (a tenth of the huge-page latency)");
    EXPECT_EQ(walks.past_reach.missing,
              "the difference does not stay above the noise up to 1G, the largest region of both: there it "
              "is 13.6 ns (9%), within the noise (a tenth of the huge-page latency)");
}

TEST(ReportPageWalks, TheReferencePairsArePairsAndOtherRunsAreNot)
{
    // Uses EXPECT because the lambda returns a value, and gtest's ASSERT macros need a function
    // returning void. After a failed load the test therefore goes on with whatever series came
    // back, and the file named in the message is the thing to look at first.
    auto run = [](const std::string& name, const std::string& file) {
        LoadedSeries loaded = load_series(name, {std::string(TEST_DATA_DIR) + "/" + file}, false);
        EXPECT_EQ(loaded.error, "") << file;
        return distinct_regions(loaded.series);
    };
    struct Case {
        const char* what;
        RunSeries small, huge;
        PairCaches caches;
        std::string refused;  // its start; "" for a pair
    };
    // The number in braces is the L1's capacity in KiB. Where a clock is changed, the percentage
    // in the text is the one measured between the two runs, not the factor applied: at a factor of
    // 1.05 the text says 3%, 1.11 against 1.15 ns, because the huge-page run was slightly the
    // slower one before it was sped up.
    const std::vector<Case> cases = {
        {"machine C, back to back",
         run("4k", "epyc-f23-4k-pages.csv"),
         run("huge", "epyc-f23-huge-pages.csv"),
         {32},
         ""},
        {"machine D, back to back",
         run("4k", "epyc-f26-4k-pages.csv"),
         run("huge", "epyc-f26-huge-pages.csv"),
         {48},
         ""},
        // 21% apart at 512K, the top of their L2: the page frames each run
        // was given, on one machine and one clock, all a pair can tell.
        {"two 4 KiB runs of machine B, one called huge",
         run("a", "epyc-vm-run-1.csv"),
         run("b", "epyc-vm-run-2.csv"),
         {32},
         ""},
        {"machine D's class on a quiet host, back to back",
         run("4k", "epyc-f26-quiet-4k-pages.csv"),
         run("huge", "epyc-f26-quiet-huge-pages.csv"),
         {48},
         ""},
        {"that huge-page run on an 8% faster clock: within 15% in the caches, but not in the L1",
         run("4k", "epyc-f26-quiet-4k-pages.csv"),
         on_faster_clock(run("huge", "epyc-f26-quiet-huge-pages.csv"), 1.08),
         {48},
         "huge is 8% faster than 4k in the L1 (1.03 against 1.11 ns at 2K-24K), beyond the noise (3%)"},
        {"machine D's huge-page run on a 10% faster clock",
         run("4k", "epyc-f26-4k-pages.csv"),
         on_faster_clock(run("huge", "epyc-f26-huge-pages.csv"), 1.1),
         {48},
         "huge is 10% faster than 4k in the L1 (1.15 against 1.28 ns at 2K-24K)"},
        // Each region at the least of two runs: 4.78 against 4.23 ns at 768K
        // and 5.95 against 5.08 at 1M, the top of the L2 on either side.
        {"machine D's class on 2027-01-05, the L2's top 17% slower on 4 KiB pages",
         run("4k", "epyc-f26-pair-0105-4k-pages-min.csv"),
         run("huge", "epyc-f26-pair-0105-huge-pages-min.csv"),
         {48},
         ""},
        // Its L1 regions to 24K spread over 3.3% of their latency: a clock
        // 3% faster is within that noise, one 5% faster is not.
        {"that huge-page run on a 3% faster clock, within its L1's spread",
         run("4k", "epyc-f26-pair-0105-4k-pages-min.csv"),
         on_faster_clock(run("huge", "epyc-f26-pair-0105-huge-pages-min.csv"), 1.03),
         {48},
         ""},
        {"that huge-page run on a 5% faster clock",
         run("4k", "epyc-f26-pair-0105-4k-pages-min.csv"),
         on_faster_clock(run("huge", "epyc-f26-pair-0105-huge-pages-min.csv"), 1.05),
         {48},
         "huge is 3% faster than 4k in the L1 (1.11 against 1.15 ns at 2K-24K), beyond the noise (3%)"},
        {"machine D's 4 KiB run with machine C's huge-page run",
         run("4k", "epyc-f26-4k-pages.csv"),
         run("huge", "epyc-f23-huge-pages.csv"),
         {48},
         "huge is 125% slower than 4k at 48K"},
    };
    for (const Case& c : cases) {
        PageWalks walks = page_walks(c.small, c.huge, c.caches);
        EXPECT_TRUE(walks.refused.starts_with(c.refused)) << c.what << ": " << walks.refused;
        // Needed beside the check above: every string starts with the empty one, so for a pair
        // that should stand the first check passes even when it was refused.
        EXPECT_EQ(walks.refused.empty(), c.refused.empty()) << c.what << ": " << walks.refused;
    }
}

// The pairs as the report judges them, at the capacities each series'
// own curve shows, with the regions their levels leave out.
TEST(ReportPageWalks, OneMachineOnTwoPageSizesIsAPairWhateverTheTopOfItsL2OrOneDisturbedRegionShows)
{
    // Several files become the runs of one series, merged by load_series; a single file gives a
    // series of one run. Some pairs below come in both forms, and the numbers expected at 1G
    // differ between them.
    auto loaded = [](const std::string& name, const std::vector<std::string>& files) {
        std::vector<std::string> paths;
        paths.reserve(files.size());
        for (const std::string& file : files)
            paths.push_back(std::string(TEST_DATA_DIR) + "/" + file);
        LoadedSeries series = load_series(name, paths, false);
        EXPECT_EQ(series.error, "") << files.front();
        return distinct_regions(series.series);
    };
    // Unlike the tests above, no PairCaches is handed in: pair_reports works out the levels of
    // both series first and judges the pair from them. One pair goes in, so the front of the
    // result is that pair.
    auto judged = [](const RunSeries& small, const RunSeries& huge) {
        std::vector<PairReport> pairs = pair_reports({small, huge}, {{0, 1}}, {{}, {}});
        return pairs.front().walks;
    };
    // One region of a series `factor` times as slow, in every run.
    auto disturbed = [](RunSeries series, int64_t region_kb, double factor) {
        // Lowest, median and highest grow by the same factor, so the runs still agree with each
        // other as well as before. The region can be found out only by comparing it with its
        // neighbours, not by its spread.
        for (SeriesPoint& p : series.points)
            if (p.region_kb == region_kb) {
                p.median_ns *= factor;
                p.lowest_ns *= factor;
                p.highest_ns *= factor;
            }
        return series;
    };

    // The least of two runs of each, and the two runs of each merged: the
    // L2's top 10-17% slower on 4 KiB pages, one machine all the same.
    RunSeries least_4k = loaded("4k", {"epyc-f26-pair-0105-4k-pages-min.csv"});
    RunSeries least_huge = loaded("huge", {"epyc-f26-pair-0105-huge-pages-min.csv"});
    PageWalks least = judged(least_4k, least_huge);
    EXPECT_EQ(least.refused, "");
    EXPECT_EQ(least.at_1g.missing, "");
    // One file a side, so this is a plain difference, 42.14 ns. Merged, the two runs a side give
    // medians of 207.96 and 172.595 and a difference of 35.365, which is the number expected
    // further down.
    EXPECT_NEAR(least.at_1g.latency_ns, 204.94 - 162.8, 1e-9) << "the files' least at 1G";
    EXPECT_GE(least.past_reach.regions, 2u);
    PageWalks merged = judged(
        loaded("4k", {"epyc-f26-pair-0105-4k-pages-1.csv", "epyc-f26-pair-0105-4k-pages-2.csv"}),
        loaded("huge", {"epyc-f26-pair-0105-huge-pages-1.csv", "epyc-f26-pair-0105-huge-pages-2.csv"}));
    EXPECT_EQ(merged.refused, "");
    EXPECT_NEAR(merged.at_1g.latency_ns, (204.94 + 210.98) / 2 - (162.8 + 182.39) / 2, 1e-9)
        << "the runs' medians at 1G";
    EXPECT_GE(merged.past_reach.regions, 2u);

    // One L1 region three times too slow, on either side: left out, and
    // said, as the series' own levels leave it out.
    RunSeries quiet_4k = loaded("4k", {"epyc-f26-quiet-4k-pages.csv"});
    RunSeries quiet_huge = loaded("huge", {"epyc-f26-quiet-huge-pages.csv"});
    struct Case {
        const char* what;
        RunSeries small, huge;
        std::string left_out;
    };
    // The factor of 3 turns 1.11 into 3.34 ns on the side named, and the other side keeps its
    // 1.11. Both directions are tried, as the note must name the series that was disturbed and not
    // just the region.
    const std::vector<Case> cases = {
        {"on 4 KiB pages at 16K", disturbed(quiet_4k, 16, 3), quiet_huge,
         "16K on 4k (4k 3.34 ns, huge 1.11 ns)"},
        {"on huge pages at 8K", quiet_4k, disturbed(quiet_huge, 8, 3),
         "8K on huge (4k 1.11 ns, huge 3.34 ns)"},
    };
    for (const Case& c : cases) {
        PageWalks walks = judged(c.small, c.huge);
        EXPECT_EQ(walks.refused, "") << c.what;
        EXPECT_EQ(walks.left_out_note,
                  "left out of whether the two are one machine, as the levels of the series named leave them "
                  "out (they may be disturbed): "
                      + c.left_out)
            << c.what;
        // A disturbed L1 region must not cost the pair its result: the number at 1G does not
        // depend on it.
        EXPECT_EQ(walks.at_1g.missing, "") << c.what;
    }
    // Undisturbed, the quiet pair leaves out nothing.
    EXPECT_EQ(judged(quiet_4k, quiet_huge).left_out_note, "");

    // Merged runs, one of the 4 KiB runs three times too slow at 16K: the
    // runs' own spread shows it.
    RunSeries one_run_off =
        loaded("4k", {"epyc-f26-pair-0105-4k-pages-1.csv", "epyc-f26-pair-0105-4k-pages-2.csv"});
    // Only the highest changes, and the median is set again to the middle of the two, as it is for
    // two runs. With two equal runs of x this gives (x + 3x) / 2 = 2x, hence a median of 2.37 ns
    // against 1.17. Here the spread gives the region away, unlike in `disturbed`, which moves all
    // three values.
    for (SeriesPoint& p : one_run_off.points)
        if (p.region_kb == 16) {
            p.highest_ns *= 3;
            p.median_ns = (p.lowest_ns + p.highest_ns) / 2;
        }
    PageWalks runs_apart = judged(
        one_run_off,
        loaded("huge", {"epyc-f26-pair-0105-huge-pages-1.csv", "epyc-f26-pair-0105-huge-pages-2.csv"}));
    EXPECT_EQ(runs_apart.refused, "");
    EXPECT_TRUE(runs_apart.left_out_note.ends_with(": 16K on 4k (4k 2.37 ns, huge 1.17 ns)"))
        << runs_apart.left_out_note;

    // A model machine with a 128K L1, its 4 KiB run three times too slow at
    // 96K, or its huge-page run there: one machine all the same.
    const ModelMachine machine{"128K L1", {{128, 1.2}, {2048, 4}, {32768, 15}}, 100, false, 6144, 30};
    ModelMachine on_huge = machine;
    // The copy differs from the 4 KiB machine in this value alone, so the caches and memory are
    // the same, and what the pair shows past the L1 apart from the model's noise comes from the
    // walks.
    on_huge.tlb_reach_kb = 0;
    // `disturbed_at` is an index into model_regions(), not a size, and the last argument is the
    // factor for that region. SIZE_MAX is no index of a region and so disturbs none. The two calls
    // below use different seeds, so the two runs do not share their noise.
    auto model = [](const char* name, const ModelMachine& m, uint32_t seed, size_t disturbed_at) {
        std::vector<double> ns;
        for (const LadderPoint& p : model_ladder(m, 0.01, seed, disturbed_at, 3))
            ns.push_back(p.latency_ns);
        return series(name, {ns}, model_regions());
    };
    // An iterator difference is valid only within one container, so this relies on model_regions()
    // giving the same one at each call. If 96 were not among the regions, the index would be one
    // past the end, and the checks for "96K on" below would fail.
    const size_t at_96k = static_cast<size_t>(std::find(model_regions().begin(), model_regions().end(), 96)
                                              - model_regions().begin());
    for (bool on_4k : {true, false}) {
        PageWalks walks = judged(model("4k", machine, 1, on_4k ? at_96k : SIZE_MAX),
                                 model("huge", on_huge, 2, on_4k ? SIZE_MAX : at_96k));
        EXPECT_EQ(walks.refused, "") << on_4k;
        EXPECT_NE(walks.left_out_note.find(on_4k ? "96K on 4k (" : "96K on huge ("), std::string::npos)
            << walks.left_out_note;
        EXPECT_GE(walks.past_reach.regions, 2u) << on_4k;
        EXPECT_EQ(walks.at_1g.missing, "") << on_4k;
    }
}

// Follows one pair from page_walks through the level table and the region table into text, CSV and
// JSON. The same PageWalks is used throughout, so the formats must agree: 40 and 42 ns, which at
// 2.5 GHz are 100 and 105 cycles. Later parts change the pair to see how a missing number and one
// within the noise are written.
TEST(ReportPageWalks, APairGetsItsRowsInEachFormat)
{
    RunSeries small = series("4k", {plus(kHuge, {0, 0.1, 0, 0, 0.5, 40, 40, 45, 40, 42})});
    RunSeries huge = series("huge", {kHuge});
    std::vector<PairReport> pairs = {{0, 1, page_walks(small, huge, kCaches)}};
    SeriesReport a{"4k", 1, {}, 2.5, {}, false};
    // The levels are written by hand and do not come from the curve, as the rows of a pair are
    // made from `pairs`. The two memory latencies differ, so the rows of the two series can be
    // told apart.
    a.report.levels = {{"L1", 32, 0, 2, 2, 16, 2, ""}, {"memory", 0, 0, 160, 64, 1048576, 8, ""}};
    SeriesReport h{"huge", 1, {}, 2.5, {}, true};
    h.report.levels = {{"L1", 32, 0, 2, 2, 16, 2, ""}, {"memory", 0, 0, 100, 64, 1048576, 8, ""}};
    LevelTable table = level_table({a, h}, CapacitySource::kCurve, {}, pairs);

    std::string text = format_level_table(table, ReportFormat::kText);
    // The line break at the start ties the match to the beginning of a row, and the run of spaces
    // fixes the column widths, so a change of layout fails here too. The dashes stand for the
    // capacity and the ratio, which a pair does not have.
    EXPECT_NE(text.find("\n4k vs huge  page walks               -   40.00   100.0      -  4M-1G (5)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n4k vs huge  page walks at 1G         -   42.00   105.0      -  1G (1)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("\n4k vs huge: page walks: what page-table walks add to a load on the 4 KiB pages of 4k: "
                  "its medians less those of huge (huge pages)"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("the noise is taken as a tenth of the huge-page latency"), std::string::npos) << text;
    EXPECT_NE(
        text.find("\nmemory: what a load costs past the caches; on 4 KiB pages page-table walks included, "
                  "on huge pages next to none: the memory row of huge is memory's own latency\n"),
        std::string::npos)
        << text;

    std::string csv = format_level_table(table, ReportFormat::kCsv);
    // The same two rows as in the text, with empty fields in place of dashes and plain KiB, 4096
    // and 1048576, in place of 4M and 1G. Both rows are in one search string, which fixes their
    // order as well.
    EXPECT_NE(csv.find("\n4k vs huge,page walks,,,40,100,2.5,,4096,1048576,5,,,,,,\n"
                       "4k vs huge,page walks at 1G,,,42,105,2.5,,1048576,1048576,1,,,,,,\n"),
              std::string::npos)
        << csv;

    JsonRead read = read_json(format_level_table(table, ReportFormat::kJson));
    ASSERT_EQ(read.error, "");
    // The type is checked as well as the value, so that the false expected next is a written
    // boolean and not a null or a text.
    EXPECT_EQ(read.value["series"][0]["huge_pages"].type, JsonValue::Type::kBool);
    EXPECT_FALSE(read.value["series"][0]["huge_pages"].boolean);
    EXPECT_TRUE(read.value["series"][1]["huge_pages"].boolean);
    const JsonValue& pair = read.value["page_walks"][0];
    EXPECT_EQ(pair["name"].text, "4k vs huge");
    EXPECT_EQ(pair["series"].text, "4k");
    EXPECT_EQ(pair["huge_pages"].text, "huge");
    // Numbers are compared as the text they were written with, so 40 and 40.0 would not pass for
    // the same. A pair carries its own clock, since its cycles are counted from it.
    EXPECT_EQ(pair["ghz"].text, "2.5");
    EXPECT_EQ(pair["levels"][0]["level"].text, "page walks");
    EXPECT_EQ(pair["levels"][0]["latency_ns"].text, "40");
    EXPECT_EQ(pair["levels"][0]["first_region_kb"].text, "4096");
    EXPECT_EQ(pair["levels"][1]["cycles"].text, "105");
    EXPECT_TRUE(pair["levels"][1]["ratio"].is_null());
    EXPECT_TRUE(pair["levels"][1]["missing"].is_null());

    // Two pairs name each huge-page series once in memory's note.
    SeriesReport h2 = h;
    h2.name = "huge2";
    // The second pair takes the walks of the first and only points to another huge-page series,
    // position 2. The names of the pair and of memory's note must therefore come from the series
    // list, not from the walks.
    LevelTable two = level_table({a, h, h2}, CapacitySource::kCurve, {}, {pairs[0], {0, 2, pairs[0].walks}});
    EXPECT_EQ(
        two.notes.back(),
        "memory: what a load costs past the caches; on 4 KiB pages page-table walks included, on huge pages "
        "next to none: the memory row of huge and huge2 each is memory's own latency");
    EXPECT_EQ(two.pairs.size(), 2u);
    EXPECT_EQ(two.pairs[1].name, "4k vs huge2");

    // A pair faster on 4 KiB pages beyond the noise at 1G says so, and
    // gives no number.
    RunSeries faster = series("4k", {plus(kHuge, {0, 0, 0, 0, 0, 30, 60, 80, 100, -20})});
    LevelTable none =
        level_table({a, h}, CapacitySource::kCurve, {}, {{0, 1, page_walks(faster, huge, kCaches)}});
    std::string none_csv = format_level_table(none, ReportFormat::kCsv);
    // The reason has a comma in it, so the CSV field is in quotes. Latency and cycles are empty
    // and the count of regions is 0, while the clock of 2.5 is still given.
    EXPECT_NE(none_csv.find("\n4k vs huge,page walks at 1G,,,,,2.5,,,,0,\"at 1G the difference is -20 ns "
                            "(-15%), the 4 KiB pages faster beyond the noise (a tenth of the huge-page "
                            "latency)\",,,,,\n"),
              std::string::npos)
        << none_csv;
    // Within the noise, the number and, under the table, its size against
    // the noise.
    RunSeries within = series("4k", {plus(kHuge, {0, 0, 0, 0, 0, 30, 60, 80, 100, 8})});
    LevelTable small_cost =
        level_table({a, h}, CapacitySource::kCurve, {}, {{0, 1, page_walks(within, huge, kCaches)}});
    std::string within_text = format_level_table(small_cost, ReportFormat::kText);
    EXPECT_NE(within_text.find("\n4k vs huge  page walks at 1G         -    8.00    20.0      -  1G (1)"),
              std::string::npos)
        << within_text;
    EXPECT_NE(within_text.find("\n4k vs huge: page walks at 1G: 8 ns (6%), within the noise (a tenth of the "
                               "huge-page latency)\n"),
              std::string::npos)
        << within_text;
    EXPECT_EQ(within_text.find("no page-walk cost"), std::string::npos) << within_text;
    JsonRead none_json = read_json(format_level_table(none, ReportFormat::kJson));
    ASSERT_EQ(none_json.error, "");
    // Null and not 0: a zero would read as a measured cost of nothing.
    EXPECT_TRUE(none_json.value["page_walks"][0]["levels"][1]["latency_ns"].is_null());
    EXPECT_TRUE(none_json.value["page_walks"][0]["levels"][1]["cycles"].is_null());

    // The region table: a column of what page walks add, where they do.
    RegionTable regions = region_table({small, huge}, pairs);
    // Asserted, as the columns and indexes checked below take it that there is one pair, at
    // position 0.
    ASSERT_EQ(regions.pairs, std::vector<std::string>{"4k vs huge"});
    std::string region_csv = format_region_table(regions, ReportFormat::kCsv);
    EXPECT_TRUE(
        region_csv.starts_with("region_kb,4k median_ns,4k lowest_ns,4k highest_ns,4k runs,huge median_ns,"
                               "huge lowest_ns,huge highest_ns,huge runs,huge ratio,4k vs huge "
                               "page_walks_ns\n"))
        << region_csv;
    // At 1M the medians differ by 0.5 ns, but that is within the noise, so the last field is empty
    // rather than 0.5. The ratio is huge over 4 KiB: 12 / 12.5 is 0.96, and at 1G 130 / 172 is
    // 0.755814, where the cost of 42 is filled in.
    EXPECT_NE(region_csv.find("\n1024,12.5,12.5,12.5,1,12,12,12,1,0.96,\n"), std::string::npos) << region_csv;
    EXPECT_NE(region_csv.find("\n1048576,172,172,172,1,130,130,130,1,0.755814,42\n"), std::string::npos)
        << region_csv;
    JsonRead region_json = read_json(format_region_table(regions, ReportFormat::kJson));
    ASSERT_EQ(region_json.error, "");
    EXPECT_EQ(region_json.value["pairs"][0].text, "4k vs huge");
    // The regions are in the order of kRegions, so 4 is 1M and 9 is 1G. The inner index is the
    // pair's place in "pairs".
    EXPECT_TRUE(region_json.value["regions"][4]["page_walks_ns"][0].is_null());
    EXPECT_EQ(region_json.value["regions"][9]["page_walks_ns"][0].text, "42");
    std::string region_text = format_region_table(regions, ReportFormat::kText);
    EXPECT_NE(region_text.find("4k vs huge page walks"), std::string::npos) << region_text;
}

// Tests which clock turns ns into cycles. The first half gives the two series of a pair different
// clocks and reads the cycles of its rows; the second half has no pairs and looks at when the
// table says that its series ran at different clocks.
TEST(ReportPageWalks, EachSeriesCountsAtItsOwnClockAndAPairAtIts4KiBSeries)
{
    RunSeries small = series("4k", {plus(kHuge, {0, 0.1, 0, 0, 0.5, 40, 40, 45, 40, 42})});
    RunSeries huge = series("huge", {kHuge});
    PageWalks walks = page_walks(small, huge, kCaches);
    ASSERT_EQ(walks.refused, "");
    auto report = [](const char* name, std::optional<double> ghz, bool on_huge) {
        SeriesReport r{name, 1, {}, ghz, {}, on_huge};
        r.report.levels = {{"L1", 32, 0, 2, 2, 16, 2, ""}, {"memory", 0, 0, 100, 64, 1048576, 8, ""}};
        return r;
    };
    // The walks are a cost on the 4 KiB pages: counted at their clock.
    LevelTable table = level_table({report("4k", 2, false), report("huge", 4, true)}, CapacitySource::kCurve,
                                   {}, {{0, 1, walks}});
    ASSERT_EQ(table.pairs.size(), 1u);
    ASSERT_EQ(table.pairs[0].rows.size(), 2u);
    // At the 4 KiB series' 2 GHz the 40 ns are 80 cycles; the huge-page series' 4 GHz would make
    // them 160. The two clocks are a factor of two apart, so a mix-up cannot pass as rounding.
    EXPECT_DOUBLE_EQ(table.pairs[0].rows[0].cycles, 40 * 2);
    EXPECT_DOUBLE_EQ(table.pairs[0].rows[1].cycles, 42 * 2);
    // The clocks differ when any series' differs, not only the last one's.
    struct Case {
        std::vector<SeriesReport> series;
        std::string note;  // "" for none
    };
    // The odd one is in the middle, with the first and last both at 2 GHz, so comparing just those
    // two would miss it. A series without a clock counts as different from one that has a clock,
    // and is listed as "at no clock".
    const std::vector<Case> cases = {
        {{report("a", 2, false), report("b", 3, false), report("c", 2, false)},
         "cycles: each series at its own clock: a at 2 GHz, b at 3 GHz, c at 2 GHz"},
        {{report("a", 2, false), report("b", std::nullopt, false), report("c", 2, false)},
         "cycles: each series at its own clock: a at 2 GHz, b at no clock, c at 2 GHz"},
        {{report("a", 2, false), report("b", 2, false), report("c", 2, false)}, ""},
    };
    for (const Case& c : cases) {
        LevelTable clocks = level_table(c.series, CapacitySource::kCurve, {});
        std::string note;
        for (const std::string& n : clocks.notes)
            if (n.starts_with("cycles: "))
                note = n;
        EXPECT_EQ(note, c.note);
        // The table has one clock of its own when its series agree on it, and none when the note
        // lists them one by one.
        EXPECT_EQ(clocks.ghz.has_value(), c.note.empty()) << c.note;
    }
}
