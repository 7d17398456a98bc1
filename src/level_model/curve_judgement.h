// Which levels the curve real hierarchies follow (level_curve.h) carries:
// the levels whose regions all lie within what that curve allows, once the
// few regions no curve of levels can make (a region above or below both
// neighbours beyond it) are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "level_curve.h"
#include "level_judgement.h"

// Why a region was left out of the curve's fit.
enum class LeftOut {
    kAboveNeighbours,  // above both neighbours (the first region: above the next) beyond what the curve
                       // allows
    kBelowNeighbours,  // below both (the last region: below the one before it)
    kRunsDisagree,     // merged runs that disagree there beyond their spread elsewhere
    kInsideL1,         // inside the L1, slower than its other regions: an L1 fills evenly
};

struct LeftOutRegion {
    int64_t region_kb;
    LeftOut why;
    bool runs_agree = false;  // merged runs agree there: it is the machine's, not one run's
    bool edge = false;        // the ladder's first or last region: one neighbour
};

struct CurveVerdict {
    CurveFit fit;
    std::vector<size_t> curve_level;  // of each fitted level of the verdict: its level in `fit`
    std::vector<char> carried;  // of each level in `fit`: its regions all lie within what the curve allows
    std::vector<LeftOutRegion> left_out;  // ascending
    double noise = 0;                     // the curve's, as a fraction
    bool all_carried = false;             // every level in `fit`
    size_t carried_below = 0;             // how many levels of `fit`, from the smallest, are carried, up to
                                          // the first that is not
};

// Merged runs: their typical range at a region, as a fraction of the
// median (0 with no region of several runs), and whether they differ at
// `point` beyond it, so that the data shows a disturbance there.
double typical_runs_range(const std::vector<LadderPoint>& points);
bool runs_differ(const LadderPoint& point, double typical);

// The curve fitted at the capacities `verdict` kept, over `ladder`.
// `huge_pages`: a rise inside a cache is no page walks', and is fitted.
CurveVerdict judge_curve(const JudgedLadder& ladder, const Verdict& verdict, bool top_is_memory,
                         bool huge_pages);

// The level latency the curve gives level `level` of `curve.fit`.
double curve_latency(const CurveVerdict& curve, size_t level);
