// The notes of a level estimate: where the curve falls, which regions were
// left out of a level's fit, and what a smaller capacity may be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "curve_judgement.h"
#include "level_types.h"

// Where the curve falls by more than `band` from a region to a later one
// (inside a level or from one level to the next): the largest such fall,
// as a note; "" where it never does. Falls from or to a region of
// `left_out_kb` are left to left_out_note.
std::string fall_note(const std::vector<LadderPoint>& points, const std::vector<int64_t>& left_out_kb,
                      double band);

// The regions of `level` left out of its fit but those flat_fall_notes
// words, as disturbed ("L2: 256K
// (12.9 ns) lies off ..."), or, at the top of a cache and rising, as its
// capacity reached. `points`: the ladder, ascending.
std::string left_out_note(const LevelEstimate& level, const std::vector<LadderPoint>& points);

// Of a level the curve does not carry, the regions of `level` left out
// below both neighbours, each as the fall to it from the region before: one
// run does not show which of the two was disturbed (the region before may
// be the level below's top, disturbed). left_out_note leaves them out.
std::vector<std::string> flat_fall_notes(const LevelEstimate& level, const std::vector<LadderPoint>& points);

// The regions of `level` the curve left out (`left_out`, any level's) but
// those said_as_fall words as a fall, each as what the data shows of it: above or below both neighbours,
// where one run may have been disturbed; merged runs that differ there, where they were; merged runs that
// agree there, where no disturbance is named.
std::string curve_left_out_note(const LevelEstimate& level, const std::vector<LadderPoint>& points,
                                const std::vector<LeftOutRegion>& left_out);

// Whether the curve's note words a region it left out as the fall to it
// from the region before: one run below the region before it shows a fall,
// not which of the two was disturbed (its neighbours' latencies may be).
bool said_as_fall(const LeftOutRegion& out, const std::vector<LadderPoint>& points);

// The falls to the regions of `level` the curve left out that
// said_as_fall words so: "memory: 32M (42.2 ns) is below 24567K (88.5 ns)
// before it, left out of its latency: either may be disturbed; ...".
std::vector<std::string> left_out_fall_notes(const LevelEstimate& level,
                                             const std::vector<LadderPoint>& points,
                                             const std::vector<LeftOutRegion>& left_out);

// What the curve shows of a level whose own latency rises with the region.
struct LevelRise {
    int64_t from_kb;
    double from_ns;  // the curve's, as to_ns
    int64_t to_kb;
    double to_ns;
    int64_t at_kb;                    // where its number is
    double from_file_ns, to_file_ns;  // the file's at from_kb and to_kb
    bool at_is_region;                // at_kb is one of the ladder's regions
};

// Memory in two tiers, as the curve fits it: the near tier's latency and
// its regions, where the far one starts and its latency, and the file's
// regions past that start, which blend the two.
struct MemoryTiers {
    double near_ns;
    int64_t near_first_kb, near_last_kb;
    size_t near_regions;
    double far_ns;
    int64_t far_from_kb;
    std::vector<LadderPoint> past;  // the regions past far_from_kb, as the file holds them
};

// "memory: in two tiers, by the levels' curve: the near one 100 ns over
// 16M-256M (5 regions), the far one 160 ns past 256M; ...".
std::string tiers_note(const MemoryTiers& tiers);

// "memory: its own latency rises with the region, from ... to ...", with
// what may make it so: memory's tiers, on 4 KiB pages page walks; of a
// cache, "L3: its regions rise, ...", its far slices or a step softer than
// the levels' curve. With `capacities_found` memory's regions may rise as
// well where the last cache reaches past the step found, and the note says
// only that its regions rise.
std::string rise_note(const std::string& name, const LevelRise& rise, bool huge_pages, bool capacities_found);

// For an exclusive last cache: "L3: the curve fits it as exclusive of the
// L2: it holds its 4M beyond the L2's 512K, so that a region fits in the
// two together up to 4608K".
std::string exclusive_note(const std::string& name, int64_t kb, const std::string& below, int64_t below_kb);

// For a capacity found smaller than given: "L3: the curve shows about 9M
// of it, not the 32M given; ...", on huge pages the run's share, on 4 KiB
// pages that or the TLB's reach.
std::string smaller_note(const std::string& name, int64_t found_kb, int64_t given_kb, bool huge_pages);

// For capacities found from the curve of a run on 4 KiB pages: any step may
// be the TLB's reach. `found_kb`: ascending, the steps found.
std::string found_steps_note(const std::vector<int64_t>& found_kb);
