// A fleet read as a whole: which machines are judged, the kinds of machine
// it holds, each kind's band and levels, and the machines named, slower or
// faster, on the evidence of their regions and their own level rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fleet_bands.h"
#include "fleet_kinds.h"
#include "fleet_levels.h"
#include "fleet_machines.h"
#include "fleet_outliers.h"

// A stretch of this many adjacent regions or more outside the band names a
// machine by itself: longer than a disturbance of a few seconds leaves, as
// long as most levels' regions.
constexpr size_t kShownRegions = 5;

struct NamedMachine {
    size_t machine;  // index into the fleet's machines
    size_t kind;     // index into the analysis' kinds
    // Where it lies outside its kind's band, smallest first: each stretch
    // one its own level rows show too (a level of it outside the kind's
    // spread there, or a cache of another capacity).
    std::vector<OutlierStretch> stretches;
    std::vector<LevelDifference> levels;  // its levels outside the kind's spread
    std::vector<StepDifference> steps;    // its caches that lie elsewhere than the kind's
    // Slower somewhere (a stretch, a level row; a smaller cache where
    // neither says); else faster wherever it is named.
    bool slower;
};

// Why a stretch outside the band names no machine.
enum class NotNamedReason {
    kDisturbed,  // its own level rows left regions of it out of their latencies: judged without them
    kUnshown,    // none of its level rows lies outside the kind's: cannot be judged there; repeat the run
};

struct NotNamedStretch {
    size_t machine;
    OutlierStretch stretch;
    NotNamedReason reason;
    std::vector<int64_t> disturbed_kb;  // with kDisturbed: the regions of the stretch left out
};

struct KindAnalysis {
    std::vector<size_t> machines;  // indices into the fleet's machines, in order
    size_t example;                // index into the fleet's machines
    size_t own;                    // how many are of the example's shape (fleet_kinds)
    CacheShape shape;              // the example's
    std::vector<RegionBand> bands;
    std::vector<FleetLevel> levels;
    std::vector<LevelSpread> spreads;  // per level of `levels`: of its machines' level ratios
    bool robust = false;               // kLeastMachines or more: machines can be named
};

struct FleetAnalysis {
    std::vector<size_t> judged;       // the machines with no reason not to be judged, in order
    std::vector<size_t> unjudged;     // those cut off or disturbed, in order
    std::vector<KindAnalysis> kinds;  // of the judged machines, largest first; none when none is judged
    std::vector<NamedMachine> named;  // in order of the machines
    std::vector<NotNamedStretch> not_named;  // in order of the machines
};

// The judged machines grouped into kinds (fleet_kinds, of kLeastMachines or
// more); per kind its band and levels over its machines (each machine's
// regions its own levels left out of their latencies left out of the band
// too), and, in a kind of kLeastMachines or more, each machine named that
// lies outside it at a stretch its level rows show as well (a cache step
// only where its curve bears it out), or whose level (its regions' median
// ratio to the band) lies outside the kind's spread of that level.
FleetAnalysis analyse_fleet(const std::vector<FleetMachine>& machines);

// How many machines are named slower, and faster.
size_t named_slower(const FleetAnalysis& analysis);
size_t named_faster(const FleetAnalysis& analysis);

// What names the machine: "64M-1G, 1.62x the fleet's median (243 ns
// against 150 ns at 1G); memory 1.60x the fleet's median over 64M-1G
// (...); L3 share 8M, the fleet's 32M".
std::string named_detail(const NamedMachine& named);

// What may make a machine faster, as possibilities: "huge pages (no page
// walks past the TLB's reach), faster memory or another part" where it is
// faster only past its caches, "another clock or another part" where its
// L1 is faster too.
std::string faster_causes(const NamedMachine& named);

// "3M-4M, 3.05x the fleet's median (...): its own level rows leave 3M and
// 4M out of their latencies (their notes say why); judged without them".
std::string not_named_detail(const NotNamedStretch& stretch);
