// Every number the level model judges by, once, each with the reason for
// its value and the paragraph of docs/level-model.md that derives it
// ("§ How a cache fills" is that page's section of the name).
#pragma once

#include <array>
#include <cstddef>
#include <limits>

// --- The curve (§ What a region's latency is made of, § How a cache fills) ---

// The softness of a cache that fills at once: its share min(1, C/R).
inline constexpr double kHardStep = 0;
// The ways tried for each cache, the hard step first: from a share that
// falls off well before the capacity (two ways) to one that barely bends.
// Past 32 ways the share is the hard step's within a region's noise.
inline constexpr std::array<double, 10> kSoftness = {kHardStep, 2, 3, 4, 6, 8, 12, 16, 24, 32};
// Rounds of the softness search, one cache at a time and then two adjacent
// caches together: a second round undoes what the first cache's choice
// forced on the next; a third never moved any ladder tried.
inline constexpr int kSoftnessRounds = 2;
// A softer step replaces the one kept only where it cuts the error (or what
// that one leaves beyond the noise) to this share: less is what noise alone
// gives a fit with one more parameter (§ How a cache fills).
inline constexpr double kSofterFit = 0.8;
// A pivot below this share of the largest is a level the points cannot
// tell apart from another: the fit is singular.
inline constexpr double kSingular = 1e-12;

// --- Levels that rise inside themselves (§ Levels that rise inside themselves) ---

// Memory serves most loads, and so shows its own latency and may rise, only
// from this many times the last cache on: at four times a hard-step cache
// still serves a quarter of the loads, which the caches' shares carry.
inline constexpr double kMemoryFrom = 4;
// A level is fitted with a rise of its own only over this many regions or
// more: with fewer, a rise and a latency fit any two or three regions.
inline constexpr size_t kLeastRising = 4;
// On huge pages the last cache keeps a rise the curve carries it without
// only where the rise cuts the error to this share (as kSofterFit).
inline constexpr double kRisePays = kSofterFit;
// A level's rise is noted where it grows by more than this many times the
// noise over its regions, and by kLeastRise at least: less is within what a
// step softer than the curve's own leaves in memory's fit.
inline constexpr double kRiseSteps = 3.0;
inline constexpr double kLeastRise = 0.15;
// Memory serves half the loads or more from this many times the last
// cache on (a hard step's share there is a half).
inline constexpr double kMemoryHalf = 2;
// Memory's near tier shows over this many regions or more past kMemoryHalf
// times the last cache, and ends where its rise may start or past it, this
// many regions or more before the last (one where merged runs agree there).
inline constexpr size_t kLeastNearTier = 2;
inline constexpr size_t kLeastPastTier = 3;
// A far tier of memory is at most this many times slower than the near
// one (a second socket's is 1.3 to 2 times, a CXL tier's up to about 3.5);
// more is a cache the capacities leave out, whose step the tiers' shape
// also makes.
inline constexpr double kFarthestTier = 2.5;
// The ladder's regions or capacities tried for something (a tier's end, a
// smaller share of a cache): at most this many, spread evenly over the
// logarithm of their sizes, so that the work stays bounded on long ladders;
// 16 is every region of latladder's ladder a level spans.
inline constexpr size_t kMostTried = 16;

// --- The noise, and when the curve carries a level (§ When the curve carries a level) ---

// The noise is the regions' distance from the line (over the logarithms)
// through their two neighbours: a robust median scaled to a standard
// deviation (1.4826 for a normal distribution), divided by sqrt(3/2), the
// spread of such a distance against one region's. No misfit of the curve
// widens it.
inline constexpr double kMedianToDeviation = 1.4826;
inline constexpr double kNeighbourSpread = 1.2247;
// The noise is taken as at least 1% (a quiet run's timer and clock) and at
// most 8%, so that a ladder with a few wild regions is not read as all
// noise.
inline constexpr double kLeastNoise = 0.01;
inline constexpr double kMostNoise = 0.08;
// A region agrees with the curve within this many times the noise (three
// standard deviations: one region in 370 of a normal noise lies beyond), and
// where the curve is steep, as far again as a shift of kStepShift in where
// a cache's share falls off moves it: the sets a run's pages land in differ
// a little from run to run.
inline constexpr double kAgreeSteps = 3.0;
inline constexpr double kStepShift = 0.15;
// The curve's steepness is taken over regions this many times apart, on
// either side: close enough to be the curve's own, far enough to be no
// rounding's.
inline constexpr double kSteepnessApart = 1.1;
// A level shows its own latency over this many regions or more: one region
// fits any latency.
inline constexpr size_t kLeastLevelRegions = 2;
// A level is one of its own where it is slower than the level below by
// more than this many times the noise (two standard deviations of each,
// or a difference of two beyond about 1.4 of them).
inline constexpr double kNoiseSteps = 2.0;
// The same of a difference of two regions: sqrt 2 times one's deviation.
inline constexpr double kTwoRegions = 1.4142;
// The curve stands for the levels below the first it does not carry where
// it misses no region by more than this many times what it allows: a fit
// farther off elsewhere pulls them too.
inline constexpr double kNearlySteps = 2.0;
// The largest region stands behind memory's number unless the curve misses
// it by more than this many times the noise after a jump it cannot follow.
inline constexpr double kLargestSteps = 2.0;
// A rise inside a level steeper than this, per doubling of the region
// between two neighbours, is a step: a cache the capacities leave out.
// Page walks past the TLB's reach grow more slowly.
inline constexpr double kStepPerDoubling = 2.0;

// --- Evidence before a cause (§ Evidence before a cause) ---

// A level leaves out at most this many regions, and at most one in
// kLeftOutShare of its regions: more is the level's own shape, not a
// disturbance. The flat fit keeps kLeastAgreeing or more, and so does an
// L1 whose slower regions inside it are set aside (which an L1, filled
// evenly, cannot make: no count of them bounds it but that).
inline constexpr size_t kMostLeftOut = 3;
// The hard step's fit leaves a region out by its distance alone, with no
// evidence of its neighbours: at most two, for three in a row are as often
// a step softer than the hard one (tried at three on the model families,
// it called a soft step's regions disturbed in 14 ladders).
inline constexpr size_t kMostLeftOutByDistance = 2;
inline constexpr size_t kLeftOutShare = 3;
inline constexpr size_t kLeastAgreeing = 3;
// A disturbance may last over this many regions in a row, all above (or
// all below) the regions around them: a neighbour's burst of work lasts a
// few seconds, the time of two or three regions.
inline constexpr size_t kLongestDisturbance = 3;
// A region with one neighbour on each side: the least a region needs to
// be above or below both.
inline constexpr size_t kLeastAroundRegion = 3;
// The first or the last region, with one neighbour, is left out only of a
// level of this many regions or more: of fewer, the edge is the level's.
inline constexpr size_t kLeastForEdge = 5;
// Merged runs disagree at a region beyond their spread where their range
// there is this many times their typical one, and kLeastNoise or more.
inline constexpr double kRunsSpreadSteps = 3.0;

// --- The flat fit's noise, judged again (§ When the curve carries a level) ---

// The flat fit's noise is judged again from the levels that agree, at most
// this many rounds, until it moves by less than kNoiseSettles.
inline constexpr int kNoiseRounds = 3;
inline constexpr double kNoiseSettles = 0.99;

// --- Where the caches end (§ Where the caches end) ---

// An exclusive last cache is told from an inclusive one only where the
// level below holds this share of its capacity or more: past its end the two
// shares differ by that share, and less is within a region's noise (a 1M L2
// under a 72M L3 moves the L3's end by 1.4%, between the same two regions).
// (§ Exclusive last caches)
inline constexpr double kLeastExclusiveShare = 1.0 / 16;
// A level beats the one below it by this much to count as a level of its
// own when capacities are found: less is a cache's own unevenness.
inline constexpr double kLevelStep = 1.15;
// A capacity other than the one given, and each cache added when they are
// found, fits the curve this many times better: a new step always fits
// some better, by what the noise gives.
inline constexpr double kBetterFit = 2.0;
// Found from the curve: up to this many caches (L1 to a system-level
// cache), each over at least this many regions.
inline constexpr size_t kMostFoundCaches = 3;
inline constexpr size_t kLeastFoundRegions = 2;
// A capacity found is moved to a region or cache size between where that
// cuts the error to this share (less is the curve's own unevenness), or
// below where it is only to kBelowRegionFit: a walk over exactly a cache's
// size already misses it now and then, so that a capacity at a region
// reads a little low.
inline constexpr double kRefinedFit = 0.9;
inline constexpr double kBelowRegionFit = 2.0 / 3;
// Rounds of moving the capacities found: the second settles what the
// first one's neighbours moved.
inline constexpr int kMoveRounds = 2;
// A fit this close is the model's own ladder: no further level can be told.
inline constexpr double kPerfectFit = 1e-12;
// The full search for capacities tries at most this many regions, spread
// evenly over the sizes; the capacities it finds are then moved over every
// region and size between, so the work grows with the regions, not with
// their cube.
inline constexpr size_t kSearchedRegions = 64;
// A capacity found smaller than given keeps this many regions on each side.
inline constexpr size_t kRegionsEachSide = 2;
// Caches are sized m x 2^k KiB, m from 8 to 15 ("36M", "1280K", "960K").
inline constexpr int kLeastSizeMantissa = 8;
inline constexpr int kMostSizeMantissa = 15;
// With capacities found from the curve, the level past the last step is
// memory only in a ladder that reaches latladder's largest region, 1 GiB:
// before it, the curve cannot tell memory from a cache the run never left.
inline constexpr double kLadderTopKb = 1048576;

// --- Wording (level_text.cpp) ---

// A latency is written with two decimals below this, one below
// kNoDecimalsFrom, none from it: three significant digits, as the ladder's
// noise allows.
inline constexpr double kTwoDecimalsBelow = 0.995;
inline constexpr double kNoDecimalsFrom = 99.95;

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kNoEnd = std::numeric_limits<double>::infinity();
