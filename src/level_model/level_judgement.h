// Which levels of a ladder show a latency their regions stand behind, and
// why the others do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level_constants.h"
#include "level_types.h"
#include "level_fit.h"

// The ladder as every judgement of one estimate takes it: its points and
// what of them does not change from one judgement to the next.
struct JudgedLadder {
    std::vector<LadderPoint> points;  // ascending, distinct, each latency above 0
    std::vector<PointTerms> terms;    // each point's terms of the sums
    LadderSums sums;                  // over all the points
    double neighbours = 0;            // the noise from each point's two neighbours
    // For each point past the first, the most its latency may be above the
    // one before it inside a level that rises gently (as page walks do).
    std::vector<double> steepest;
    // Of each point, whether it is set aside before any judgement: slower
    // than the L1's other regions inside the L1, where no load can miss.
    std::vector<char> set_aside;
};

JudgedLadder judged_ladder(std::vector<LadderPoint> points);

// The ladder's noise, as a fraction: its regions' distance from the line
// through their two neighbours, from kLeastNoise to kMostNoise. The one
// noise every judgement is made with; no misfit of a curve widens it.
double ladder_noise(const JudgedLadder& ladder);

// The upper median of `values`, which it may reorder: the one at
// values.size() / 2 in order (of an even count, the upper of the middle
// two); 0 of none.
double upper_median(std::vector<double>& values);

// Whether the regions of `ladder` in (low, high] rise gently, as a soft
// step or page walks make them, beyond `band` from the first to the last.
bool rise_gently(const JudgedLadder& ladder, double low, double high, double band);

// What a judgement found of one level: a latency its regions stand behind,
// or why it has none. Plain data; level_text.h words it.
enum class Finding {
    kLatency,           // its regions stand behind its fitted latency
    kMerged,            // no step at its capacity: as slow as the level above (`up_to_kb`)
    kNoRegion,          // the ladder has no region at all
    kNotSeenPast,       // no region past `at_kb`, the ladder's largest
    kNoRegionUpTo,      // none up to its capacity, `up_to_kb`
    kNoRegionBetween,   // none between `from_kb` and `up_to_kb`
    kOneRegion,         // one region only, `at_kb`
    kMemoryNotReached,  // memory: no region past `at_kb`; it shows from `up_to_kb`, 4 times level `other`'s
                        // `from_kb`
    kTopNotReached,     // the same of the level past the last step, with capacities found from the curve
    kNotAboveZero,      // its fitted latency, `latency_ns`, is not above 0
    kFalls,             // its fitted latency is below level `other`'s `other_ns` beyond the band
    kNoStepAbove,       // no step above level `other`'s `other_ns`
    kDisagrees,  // its regions do not agree with one latency (the verdict's range); `rises` when gently
    kRestsOn,    // it rests on level `other`'s share, whose regions disagree: it moves from `low_ns` to
                 // `high_ns`
};

struct LevelFinding {
    Finding kind = Finding::kLatency;
    double latency_ns = 0;
    size_t other = 0;  // the level it is compared with, by index
    double other_ns = 0;
    double low_ns = 0, high_ns = 0;
    int64_t at_kb = 0, from_kb = 0, up_to_kb = 0;
    bool rises = false;

    bool shown() const { return kind == Finding::kLatency; }
    bool operator==(const LevelFinding&) const = default;
};

struct Verdict {
    std::vector<size_t> used;  // the points the fit stands on (indices, ascending): all but those left out
    LadderSums sums;           // the sums over `used`
    LevelsFit fit;             // of the capacities kept, over `used`
    std::vector<double> kept;  // the capacities kept in the fit
    std::vector<size_t> fitted_as;     // each level's index in the fit; kept.size() + 1 when merged
    std::vector<LevelFinding> found;   // each level's
    std::vector<LatencyRange> range;   // each level's, where its reason gives one
    std::vector<int64_t> left_out_kb;  // the regions left out of the fit as disturbed, ascending
    // The ladder's noise (ladder_noise), widened to the hard step's own
    // misfit where that is larger: the hard step does not bend as a cache
    // fills, and what it leaves of a soft step is its shape, not noise (the
    // curve allows for it by its steepness instead).
    double band_noise = 0;
    double band = 1;   // 1 + kNoiseSteps x band_noise: a step beyond it is a level's
    double agree = 1;  // 1 + kAgreeSteps x band_noise: a region beyond it is off the fit
    double fall = 1;   // a fall from one region to a later one beyond it is no noise
};

// `ladder`: as judged_ladder makes it. `capacities`: one per
// cache, ascending; the level past the last is memory when `top_is_memory`,
// else a cache whose end the run did not reach.
// With `noise_at_most` (a fraction, as Verdict::noise), the noise is taken
// as at most that and not judged again from the levels that agree: a quick
// first look, as at capacities tried.
Verdict judge_levels(const JudgedLadder& ladder, const std::vector<double>& capacities, bool top_is_memory,
                     double noise_at_most = 0);

// What judgements made one after another reuse: the space of the last.
struct JudgeRoom {
    Verdict verdict;
    std::vector<char> merged;
    std::vector<double> values;
    std::vector<size_t> agreeing;
};

// The quick look (noise_at_most above 0) made in `room`: its verdict,
// room.verdict, holds until the next.
const Verdict& judge_levels(const JudgedLadder& ladder, const std::vector<double>& capacities,
                            bool top_is_memory, double noise_at_most, JudgeRoom& room);
