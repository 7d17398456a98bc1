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
#include "fleet_rule.h"

// What a named machine differs by, as its evidence shows it: the first of
// these that it shows, in this order.
enum class DifferenceCause {
    kCache,           // a cache's step elsewhere than its kind's, borne out by its curve
    kLastCacheShare,  // slower past the kind's last cache, fading to the ladder's end: less of that cache
    kClock,           // its L1's latency (and the levels past it): another clock or part
    kCacheLatency,    // a cache level's own latency past the L1
    kPastCaches,      // memory's level, past its caches: the memory or the page walks
    kRegions,         // a stretch of regions alone: as long as a level's, or one its runs agree on
};

struct NamedMachine {
    size_t machine;  // index into the fleet's machines
    size_t kind;     // index into the analysis' kinds
    // Where it lies outside its kind's band, smallest first: each stretch
    // one its own level rows show too (a level of it outside the kind's
    // spread there, or a cache of another capacity).
    std::vector<OutlierStretch> stretches;
    std::vector<LevelDifference> levels;  // its levels outside the kind's spread
    std::vector<StepDifference> steps;    // its caches that lie elsewhere than the kind's, borne out
    // Slower somewhere (a stretch, a level row; a smaller cache where
    // neither says); else faster wherever it is named.
    bool slower;
    DifferenceCause cause;
    // With kRegions: its runs (two or more) all lie outside at a stretch,
    // on its side; else the stretch is as long as a level's.
    bool runs_agree = false;
    std::string last_cache;  // the name of its last cache ("L3"), "" for none
};

// Why a stretch outside the band names no machine.
enum class NotNamedReason {
    kDisturbed,  // its own level rows left regions of it out of their latencies: judged without them
    // None of its level rows lies outside the kind's, nor do runs of it
    // agree there: one run, a few regions off, which a rerun can tell from
    // the machine; repeat the run.
    kUnshown,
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
    std::vector<Spread> spreads;  // per level of `levels`: of its machines' level ratios
    // The regions kKindLeftOutShare of its machines or more leave out of
    // their levels' latencies: kept in the band and judged on each, ascending.
    std::vector<int64_t> kept_kb;
    bool robust = false;  // kLeastMachines or more: machines can be named
};

struct FleetAnalysis {
    std::vector<size_t> judged;       // the machines with no reason not to be judged, in order
    std::vector<size_t> unjudged;     // those cut off or disturbed, in order
    std::vector<KindAnalysis> kinds;  // of the judged machines, largest first; none when none is judged
    std::vector<NamedMachine> named;  // in order of the machines
    std::vector<NotNamedStretch> not_named;  // in order of the machines
};

// The judged machines grouped into kinds (fleet_kinds, of kLeastMachines or
// more); per kind its band and levels over its machines (the regions a
// machine's own levels left out of their latencies left out of the band
// too, unless the kind's machines mostly leave them out), and, in a kind
// of kLeastMachines or more, each machine named whose cache step lies
// outside the kind's spread of it where its curve bears that out (named
// as the cache's, before memory is looked at), whose level (its regions'
// median ratio to the band) lies outside the kind's spread of that level
// with most of its regions on that side, or that lies outside the band at
// a stretch its level rows show too, as long as a level's, or one its runs
// all agree on.
FleetAnalysis analyse_fleet(const std::vector<FleetMachine>& machines);

// Whether a machine's own evidence shows a stretch of it outside the band:
// the stretch is kShownRegions long or more; a cache step of it (borne out
// by its curve) lies below the stretch, on its side (slower for a smaller
// cache); or a level of it outside the kind's spread (`levels`) or off the
// band as a whole (`shifted`) meets the stretch on its side.
bool shown_by_levels(const OutlierStretch& stretch, const std::vector<LevelDifference>& levels,
                     const std::vector<LevelDifference>& shifted, const std::vector<StepDifference>& steps);

// How many machines are named slower, and faster.
size_t named_slower(const FleetAnalysis& analysis);
size_t named_faster(const FleetAnalysis& analysis);

// What names the machine, its cache steps first: "L3 share 8M, the
// fleet's 32M; 10M-96M, 2.39x the fleet's median (108 ns against 45.2 ns
// at 32M)", or "64M-1G, 1.62x ...; memory 1.60x the fleet's median over
// 64M-1G (...)".
std::string named_detail(const NamedMachine& named);

// What may make the difference, by its cause and side: "a smaller share of
// its L3 than its kind's: part of it disabled, or another part", "may be
// huge pages (no page walks past the TLB's reach), faster memory or
// another part", "may be another clock or another part", ...
std::string difference_causes(const NamedMachine& named);

// "3M-4M, 3.05x the fleet's median (...): its own level rows leave 3M and
// 4M out of their latencies (their notes say why); judged without them".
std::string not_named_detail(const NotNamedStretch& stretch);
