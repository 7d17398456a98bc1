// Random machines for the level model's sweep: a seeded generator of cache
// hierarchies, memories, pages and runs, each drawn ladder kept with the
// truth of the model that made it. Written apart from the level model: its
// own physics, its own numbers, nothing shared with the estimator but the
// ladder latladder measures.
//
// The physics of a walk over a region of R KiB: the caches up to level i
// hold a share h_i(R) of its lines (hard: min(1, E_i / R); gradual, as
// random replacement fills a cache: (1 + (R / E_i)^p)^(-1/p)), E_i the
// level's end: its capacity, or, for an exclusive (victim) last cache, its
// capacity beyond what the level below holds. Level i serves h_i - h_(i-1)
// of the loads and memory the rest; the latency is the sum of the shares
// times each level's own latency, plus, on 4 KiB pages, the second-level
// TLB's hits past the first level's reach and the page walks past the
// second's, and the noise on top.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "latladder/ladder.h"

// Every number the generator draws within, each once, with its reason.
namespace sweep_space {
// Capacities: 8 to 15 times a power of two KiB, as caches are made (48K,
// 1280K, 24M), from 16K to 512M; each cache at least 4 times the one below,
// so that a level holds two regions of the ladder or more.
constexpr int64_t kSmallestKb = 16, kLargestKb = 524288;
constexpr int64_t kLevelApart = 4;
constexpr int64_t kL1LargestKb = 128;     // the L1s made: 16K to 128K
constexpr int64_t kL2LargestKb = 8192;    // the L2s: up to 8M
constexpr int64_t kL3LargestKb = 262144;  // the L3s: up to 256M (memory still shows past 4 times it)
// With a system-level cache the L3 is up to 64M, so that the cache past it
// (4 times it or more) ends by 512M; with memory in tiers the last cache
// is up to 64M, so that the far tier can start past 4 times it (where
// memory serves most loads) by 512M.
constexpr int64_t kL3BeforeSystemLargestKb = 65536, kLastBeforeTiersLargestKb = 65536;
constexpr int64_t kFarPastLast = 4;
// The L1 at 0.8 to 2 ns; each level 2.5 to 5 times as slow as the one below
// (a system-level cache 1.6 to 3 times the L3: it sits close behind it).
constexpr double kL1FastestNs = 0.8, kL1SlowestNs = 2.0;
constexpr double kLevelLeast = 2.5, kLevelMost = 5.0;
constexpr double kSystemLeast = 1.6, kSystemMost = 3.0;
// Memory 60 to 200 ns, and at least 2.5 times the last cache.
constexpr double kMemoryFastestNs = 60, kMemorySlowestNs = 200;
// A soft step: p of the gradual share from 2 (a step spread over about
// three regions) to 8 (over one or two).
constexpr double kSoftestP = 2, kHardestSoftP = 8;
// On 4 KiB pages the frames a run is given decide how evenly its lines fill
// a physically indexed cache's sets: a step past the L1 is no harder than
// this p (a huge-page run's may be hard). 8 to 20: at a 1M L2's capacity
// 3% to 8% of the loads miss it, as a 4 KiB run on machine D was 17%
// slower at 1M than a huge-page one (and multichase 15% faster).
constexpr double kColourSoftestP = 8, kColourHardestP = 20;
// A last cache rising inside itself (far slices): 10% to 40% slower at its top.
constexpr double kRiseLeast = 0.10, kRiseMost = 0.40;
// Memory in tiers: the far one 1.2 to 3.5 times the near one, from 32M to
// 512M on (and past 4 times the last cache).
constexpr double kFarLeast = 1.2, kFarMost = 3.5;
constexpr int64_t kFarFirstKb = 32768, kFarLastKb = 524288;
// A two-level TLB for 4 KiB pages: 32 to 96 first-level entries (128K to
// 384K), 512 to 4096 second-level ones (2M to 16M); a second-level hit adds
// 0.2 to 1 ns to a load (machine D's 4 KiB run 0.5 ns slower at 768K than
// its huge-page one), a walk 5 to 60 ns (a nested walk under a virtual
// machine).
constexpr int64_t kTlb1Entries[] = {32, 48, 64, 72, 96};
constexpr int64_t kTlb2Entries[] = {512, 1024, 1536, 2048, 3072, 4096};
constexpr int64_t kPageKb = 4;
constexpr double kTlb2HitLeastNs = 0.2, kTlb2HitMostNs = 1.0;
constexpr double kWalkLeastNs = 5, kWalkMostNs = 60;
// Noise: each region off by up to 0 to 5%, a bell of three uniforms; one
// region in 50 to one in 15 of a noisy run off by 2 to 8 times that (the
// heavy tail of a shared host); one run in ten with no noise at all.
constexpr double kNoiseMost = 0.05;
constexpr double kNoNoiseShare = 0.1;
constexpr double kTailLeast = 0.02, kTailMost = 0.065;
constexpr double kTailTimesLeast = 2, kTailTimesMost = 8;
// Three tails in four slow (another tenant's loads), the rest fast by half
// as much (a timer's tick).
constexpr double kTailSlowShare = 0.75, kTailFastTimes = 0.5;
// A clock drifting through the run: the caches' latencies 2% to 8% slower
// (or faster) at the last region than at the first.
constexpr double kDriftLeast = 0.02, kDriftMost = 0.08;
// A disturbed region: 1.3 to 3 times what the machine gives there; one, or a
// run of two or three in a row.
constexpr double kDisturbedLeast = 1.3, kDisturbedMost = 3.0;
// Merged runs: 3 to 5 runs of one machine, one of them disturbed.
constexpr int kMergedLeast = 3, kMergedMost = 5;
// Two clocks: the caches of the second run 3% to 10% slower or faster.
constexpr double kClockApartLeast = 0.03, kClockApartMost = 0.10;
// A mixed machine: gradual steps and 4 KiB pages as often as not, an
// exclusive or rising last cache, tiers and a drifting clock in three of
// ten, disturbed regions and merged runs in two of ten; a pair has one
// region disturbed in three of ten.
constexpr double kMixedCommon = 0.5, kMixedRare = 0.3, kMixedDisturbed = 0.2, kPairDisturbed = 0.3;
}  // namespace sweep_space

// splitmix64: the same numbers from a seed on every platform and library
// (the standard distributions are not).
struct SweepRandom {
    uint64_t state;
};

inline uint64_t sweep_next(SweepRandom& r)
{
    uint64_t z = (r.state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// In [0, 1), from the top 53 bits.
inline double sweep_uniform(SweepRandom& r)
{
    return static_cast<double>(sweep_next(r) >> 11) * (1.0 / 9007199254740992.0);
}

inline double sweep_between(SweepRandom& r, double low, double high)
{
    return low + (high - low) * sweep_uniform(r);
}

// One of low..high, each end included.
inline int64_t sweep_pick(SweepRandom& r, int64_t low, int64_t high)
{
    return low + static_cast<int64_t>(sweep_next(r) % static_cast<uint64_t>(high - low + 1));
}

inline bool sweep_chance(SweepRandom& r, double p)
{
    return sweep_uniform(r) < p;
}

// A seed of its own for each of a sweep's machines.
inline uint64_t sweep_seed(uint64_t sweep, uint64_t index)
{
    SweepRandom r{sweep * 0x100000001B3ull + index};
    return sweep_next(r);
}

// A capacity as caches have them, 8 to 15 times a power of two KiB, drawn
// evenly over those in [low, high] (about eight to an octave, so evenly
// over the logarithm); low itself when none is.
inline int64_t sweep_capacity(SweepRandom& r, int64_t low, int64_t high)
{
    std::vector<int64_t> sizes;
    for (int64_t power = 1; power * 8 <= high; power *= 2)
        for (int64_t m = 8; m <= 15; ++m)
            if (m * power >= low && m * power <= high)
                sizes.push_back(m * power);
    if (sizes.empty())
        return low;
    return sizes[static_cast<size_t>(sweep_pick(r, 0, static_cast<int64_t>(sizes.size()) - 1))];
}

struct SweepCache {
    int64_t kb;    // its capacity, as the machine's documentation gives it
    double ns;     // its own latency (for a rising last cache, at its start)
    double p = 0;  // its step: 0 hard, else the p of the gradual share
};

struct SweepMachine {
    std::vector<SweepCache> caches;  // smallest first; two to four
    bool exclusive = false;          // the last cache holds what the one below evicts
    double rise = 0;                 // the last cache at its top over its start, less 1
    double memory_ns = 0;            // the near tier's own latency
    double far_times = 1;            // the far tier over the near one; 1: one tier
    int64_t far_from_kb = 0;         // where the far tier starts; 0: none
    // On 4 KiB pages.
    int64_t tlb1_reach_kb = 0, tlb2_reach_kb = 0;
    double tlb2_hit_ns = 0, walk_ns = 0;
    double colour_p = 0;  // the steps past the L1 are no harder than this
};

// How one run saw the machine.
struct SweepRun {
    bool huge_pages = true;
    double noise = 0;                 // each region off by up to this share (before the tail)
    double tail_share = 0;            // the share of regions in the heavy tail
    double drift = 0;                 // the caches at the last region over the first, less 1
    double clock = 1;                 // the caches' latencies times this (a second clock)
    double memory_times = 1;          // and memory's (with a clock, a second machine)
    std::vector<size_t> disturbed{};  // regions (indices in the ladder) disturbed
    double disturbed_times = 1;
    uint64_t seed = 0;  // the noise's
};

// latladder's ladder, in KiB.
inline std::vector<int64_t> sweep_regions()
{
    return std::vector<int64_t>(std::begin(default_test_sizes), std::end(default_test_sizes));
}

// Where each cache ends in the walk: its capacity, the last exclusive one's
// beyond the level below.
inline std::vector<double> sweep_ends(const SweepMachine& m)
{
    std::vector<double> ends;
    for (size_t i = 0; i < m.caches.size(); ++i) {
        double kb = static_cast<double>(m.caches[i].kb);
        if (m.exclusive && i + 1 == m.caches.size() && i > 0)
            kb += ends.back();
        ends.push_back(kb);
    }
    return ends;
}

// The p a cache's step has on these pages (0: hard). The L1 is indexed
// within the page: it fills evenly on any page size.
inline double sweep_step_p(const SweepMachine& m, size_t i, bool huge_pages)
{
    double p = m.caches[i].p;
    if (i == 0 || huge_pages || m.colour_p <= 0)
        return p;
    return p > 0 ? std::min(p, m.colour_p) : m.colour_p;
}

// The share of a walk over r KiB that the caches up to one ending at `end`
// hold.
inline double sweep_held(double end, double p, double r)
{
    if (p <= 0)
        return std::min(1.0, end / r);
    return std::pow(1 + std::pow(r / end, p), -1 / p);
}

// Each level's share of the loads at region r: the caches, then memory.
inline std::vector<double> sweep_shares(const SweepMachine& m, bool huge_pages, double r)
{
    std::vector<double> ends = sweep_ends(m);
    std::vector<double> shares;
    double below = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        double held = std::max(below, sweep_held(ends[i], sweep_step_p(m, i, huge_pages), r));
        shares.push_back(held - below);
        below = held;
    }
    shares.push_back(1 - below);
    return shares;
}

// The clock's factor on the caches at region `index` of `count`.
inline double sweep_clock(const SweepRun& run, size_t index, size_t count)
{
    double t = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0;
    return run.clock * (1 + run.drift * t);
}

// A cache's own latency at region r, before the clock: the last one rising
// from the end of the one below to its own (far slices).
inline double sweep_cache_ns(const SweepMachine& m, size_t i, double r)
{
    double ns = m.caches[i].ns;
    if (i + 1 < m.caches.size() || m.rise <= 0 || i == 0)
        return ns;
    std::vector<double> ends = sweep_ends(m);
    double t =
        std::log2(std::clamp(r, ends[i - 1], ends[i]) / ends[i - 1]) / std::log2(ends[i] / ends[i - 1]);
    return ns * (1 + m.rise * t);
}

// Memory's own latency at region r: the lines past the far tier's start
// there (the near tier holds what comes first).
inline double sweep_memory_ns(const SweepMachine& m, double r)
{
    if (m.far_from_kb <= 0 || r <= static_cast<double>(m.far_from_kb))
        return m.memory_ns;
    double near = static_cast<double>(m.far_from_kb);
    return (near * m.memory_ns + (r - near) * m.memory_ns * m.far_times) / r;
}

// What the TLB adds to every load at region r on 4 KiB pages: a
// second-level hit past the first level's reach, a walk past the second's.
inline double sweep_tlb_ns(const SweepMachine& m, bool huge_pages, double r)
{
    if (huge_pages || m.tlb1_reach_kb <= 0)
        return 0;
    double past1 = std::max(0.0, 1 - static_cast<double>(m.tlb1_reach_kb) / r);
    double past2 = std::max(0.0, 1 - static_cast<double>(m.tlb2_reach_kb) / r);
    return m.tlb2_hit_ns * (past1 - past2) + m.walk_ns * past2;
}

// The latency at region `index` of the ladder, noise-free, with the run's
// clock.
inline double sweep_latency(const SweepMachine& m, const SweepRun& run, size_t index)
{
    const std::vector<int64_t> regions = sweep_regions();
    double r = static_cast<double>(regions[index]);
    std::vector<double> shares = sweep_shares(m, run.huge_pages, r);
    double clock = sweep_clock(run, index, regions.size());
    double total = 0;
    for (size_t i = 0; i < m.caches.size(); ++i)
        total += shares[i] * sweep_cache_ns(m, i, r) * clock;
    total += shares.back() * sweep_memory_ns(m, r) * run.memory_times;
    return total + sweep_tlb_ns(m, run.huge_pages, r);
}

// A run's ladder: each region's latency, and how far the noise took it
// (its factor less 1) and whether it was disturbed.
struct SweepLadder {
    std::vector<int64_t> regions_kb;
    std::vector<double> ns;
    std::vector<double> noise;    // the noise's factor less 1, per region
    std::vector<bool> disturbed;  // per region
};

inline SweepLadder sweep_ladder(const SweepMachine& m, const SweepRun& run)
{
    SweepLadder ladder;
    ladder.regions_kb = sweep_regions();
    SweepRandom r{run.seed};
    for (size_t i = 0; i < ladder.regions_kb.size(); ++i) {
        // A bell in [-1, 1]: the mean of three uniforms, centred.
        double bell = (sweep_uniform(r) + sweep_uniform(r) + sweep_uniform(r)) / 1.5 - 1;
        double tail_draw = sweep_uniform(r), tail_size = sweep_uniform(r), sign = sweep_uniform(r);
        double off = run.noise * bell;
        if (run.noise > 0 && tail_draw < run.tail_share) {
            // Heavy-tailed: 1 / u spread over the tail's range, most near its
            // low end, a few at its high end.
            double times = sweep_space::kTailTimesLeast
                / (1 - tail_size * (1 - sweep_space::kTailTimesLeast / sweep_space::kTailTimesMost));
            off = run.noise * times * (sign < sweep_space::kTailSlowShare ? 1 : -sweep_space::kTailFastTimes);
        }
        bool disturbed = std::find(run.disturbed.begin(), run.disturbed.end(), i) != run.disturbed.end();
        double y = sweep_latency(m, run, i) * (1 + off) * (disturbed ? run.disturbed_times : 1);
        ladder.ns.push_back(y);
        ladder.noise.push_back(off);
        ladder.disturbed.push_back(disturbed);
    }
    return ladder;
}

// The kinds of machine the sweep draws, each one feature over a plain
// three-level machine on huge pages; the last mixes them all.
enum class SweepKind {
    kPlain,
    kTwoLevels,
    kFourLevels,
    kSoftSteps,
    kExclusive,
    kRising,
    kTiers,
    kSmallPages,
    kDrift,
    kOneDisturbed,
    kRunDisturbed,
    kMerged,
    kPagePair,
    kClockPair,
    kMixed,
};
constexpr size_t kSweepKinds = 15;

inline const char* sweep_kind_name(SweepKind kind)
{
    switch (kind) {
    case SweepKind::kPlain: return "three levels, hard steps";
    case SweepKind::kTwoLevels: return "two levels";
    case SweepKind::kFourLevels: return "four levels (system cache)";
    case SweepKind::kSoftSteps: return "soft steps";
    case SweepKind::kExclusive: return "exclusive last cache";
    case SweepKind::kRising: return "last cache rising";
    case SweepKind::kTiers: return "memory in tiers";
    case SweepKind::kSmallPages: return "4 KiB pages, TLB";
    case SweepKind::kDrift: return "clock drifting";
    case SweepKind::kOneDisturbed: return "one region disturbed";
    case SweepKind::kRunDisturbed: return "2-3 regions disturbed";
    case SweepKind::kMerged: return "merged runs, one disturbed";
    case SweepKind::kPagePair: return "4K/huge pair, one machine";
    case SweepKind::kClockPair: return "pair, two clocks/machines";
    case SweepKind::kMixed: return "mixed";
    }
    return "";
}

// A drawn case: the machine, and the series it gives the report, each one
// or more runs; with two series, the first on 4 KiB pages and the second
// on huge pages, given as a pair.
struct SweepSeries {
    std::string name;
    std::vector<SweepRun> runs;
};

struct SweepCase {
    SweepKind kind;
    uint64_t index;  // in its sweep
    uint64_t seed;
    SweepMachine machine;
    std::vector<SweepSeries> series;  // one, or a pair (4 KiB first)
    bool one_machine = true;          // a pair of one machine on one clock
};

// The caches' noise of one run: none in one run of ten, else up to 5%,
// with its heavy tail.
inline void sweep_draw_noise(SweepRandom& r, SweepRun& run)
{
    run.seed = sweep_next(r);
    if (sweep_chance(r, sweep_space::kNoNoiseShare)) {
        run.noise = 0;
        return;
    }
    run.noise = sweep_between(r, 0, sweep_space::kNoiseMost);
    run.tail_share = sweep_between(r, sweep_space::kTailLeast, sweep_space::kTailMost);
}

// `count` regions in a row disturbed, anywhere in the ladder.
inline void sweep_draw_disturbed(SweepRandom& r, SweepRun& run, size_t count)
{
    size_t first =
        static_cast<size_t>(sweep_pick(r, 0, static_cast<int64_t>(sweep_regions().size() - count)));
    for (size_t i = 0; i < count; ++i)
        run.disturbed.push_back(first + i);
    run.disturbed_times = sweep_between(r, sweep_space::kDisturbedLeast, sweep_space::kDisturbedMost);
}

struct SweepFeatures {
    size_t levels = 3;
    bool soft = false, exclusive = false, rising = false, tiers = false, small_pages = false;
};

inline SweepMachine sweep_draw_machine(SweepRandom& r, const SweepFeatures& f)
{
    using namespace sweep_space;
    SweepMachine m;
    int64_t low = kSmallestKb;
    double ns = sweep_between(r, kL1FastestNs, kL1SlowestNs);
    for (size_t i = 0; i < f.levels; ++i) {
        int64_t high = i == 0        ? kL1LargestKb
            : i == 1                 ? kL2LargestKb
            : i == 2 && f.levels > 3 ? kL3BeforeSystemLargestKb
            : i == 2                 ? kL3LargestKb
                                     : kLargestKb;
        // Memory in tiers: the last cache small enough for the far tier to
        // start past 4 times it.
        if (f.tiers)
            high = std::min(high, kLastBeforeTiersLargestKb);
        int64_t kb = sweep_capacity(r, low, std::max(low, high));
        if (i > 0)
            ns *= i == 3 ? sweep_between(r, kSystemLeast, kSystemMost)
                         : sweep_between(r, kLevelLeast, kLevelMost);
        double p = i > 0 && f.soft ? sweep_between(r, kSoftestP, kHardestSoftP) : 0;
        m.caches.push_back({kb, ns, p});
        low = std::min(kLargestKb, kb * kLevelApart);
    }
    m.exclusive = f.exclusive && f.levels > 1;
    m.rise = f.rising ? sweep_between(r, kRiseLeast, kRiseMost) : 0;
    m.memory_ns =
        std::max(sweep_between(r, kMemoryFastestNs, kMemorySlowestNs), m.caches.back().ns * kLevelLeast);
    if (f.tiers) {
        m.far_times = sweep_between(r, kFarLeast, kFarMost);
        int64_t past =
            std::max(kFarFirstKb,
                     sweep_ends(m).back() > 0 ? static_cast<int64_t>(sweep_ends(m).back()) * kFarPastLast
                                              : kFarFirstKb);
        m.far_from_kb = sweep_capacity(r, std::min(past, kFarLastKb), kFarLastKb);
    }
    if (f.small_pages) {
        m.tlb1_reach_kb = kPageKb * kTlb1Entries[sweep_pick(r, 0, std::size(kTlb1Entries) - 1)];
        m.tlb2_reach_kb = kPageKb * kTlb2Entries[sweep_pick(r, 0, std::size(kTlb2Entries) - 1)];
        m.tlb2_hit_ns = sweep_between(r, kTlb2HitLeastNs, kTlb2HitMostNs);
        m.walk_ns = sweep_between(r, kWalkLeastNs, kWalkMostNs);
        m.colour_p = sweep_between(r, kColourSoftestP, kColourHardestP);
    }
    return m;
}

// The case of machine `index` of the sweep of seed `sweep`: its kind in
// turn, the rest drawn.
inline SweepCase sweep_case(uint64_t sweep, uint64_t index)
{
    using namespace sweep_space;
    SweepCase c;
    c.kind = static_cast<SweepKind>(index % kSweepKinds);
    c.index = index;
    c.seed = sweep_seed(sweep, index);
    SweepRandom r{c.seed};
    SweepFeatures f;
    bool mixed = c.kind == SweepKind::kMixed;
    f.levels = c.kind == SweepKind::kTwoLevels ? 2 : c.kind == SweepKind::kFourLevels ? 4 : 3;
    if (mixed)
        f.levels = static_cast<size_t>(sweep_pick(r, 2, 4));
    f.soft = c.kind == SweepKind::kSoftSteps || (mixed && sweep_chance(r, kMixedCommon));
    f.exclusive = c.kind == SweepKind::kExclusive || (mixed && sweep_chance(r, kMixedRare));
    f.rising = c.kind == SweepKind::kRising || (mixed && sweep_chance(r, kMixedRare));
    f.tiers = c.kind == SweepKind::kTiers || (mixed && sweep_chance(r, kMixedRare));
    bool pair = c.kind == SweepKind::kPagePair || c.kind == SweepKind::kClockPair;
    f.small_pages = c.kind == SweepKind::kSmallPages || pair || (mixed && sweep_chance(r, kMixedCommon));
    c.machine = sweep_draw_machine(r, f);

    SweepRun run;
    run.huge_pages = !f.small_pages || pair;
    sweep_draw_noise(r, run);
    if (c.kind == SweepKind::kDrift || (mixed && sweep_chance(r, kMixedRare)))
        run.drift = sweep_between(r, kDriftLeast, kDriftMost) * (sweep_chance(r, 0.5) ? 1 : -1);
    if (c.kind == SweepKind::kOneDisturbed || (mixed && sweep_chance(r, kMixedDisturbed)))
        sweep_draw_disturbed(r, run, 1);
    else if (c.kind == SweepKind::kRunDisturbed || (mixed && sweep_chance(r, kMixedDisturbed)))
        sweep_draw_disturbed(r, run, static_cast<size_t>(sweep_pick(r, 2, 3)));

    if (c.kind == SweepKind::kMerged || (mixed && sweep_chance(r, kMixedDisturbed))) {
        SweepSeries series{"runs", {}};
        int64_t count = sweep_pick(r, kMergedLeast, kMergedMost);
        size_t odd = static_cast<size_t>(sweep_pick(r, 0, count - 1));
        for (int64_t i = 0; i < count; ++i) {
            SweepRun each = run;
            each.disturbed.clear();
            each.seed = sweep_next(r);
            if (static_cast<size_t>(i) == odd)
                sweep_draw_disturbed(r, each, static_cast<size_t>(sweep_pick(r, 1, 3)));
            series.runs.push_back(each);
        }
        c.series.push_back(series);
    } else if (pair) {
        SweepRun small = run, huge = run;
        small.huge_pages = false;
        huge.huge_pages = true;
        huge.seed = sweep_next(r);
        huge.disturbed.clear();
        small.disturbed.clear();
        // A disturbed region in one of the two, now and then: one region
        // is no evidence of another machine.
        if (sweep_chance(r, kPairDisturbed))
            sweep_draw_disturbed(r, sweep_chance(r, 0.5) ? small : huge, 1);
        if (c.kind == SweepKind::kClockPair) {
            // Two clocks, or two machines of one shape whose memory differs too.
            auto apart = [&r] {
                return 1
                    + sweep_between(r, kClockApartLeast, kClockApartMost) * (sweep_chance(r, 0.5) ? 1 : -1);
            };
            huge.clock = apart();
            if (sweep_chance(r, 0.5))
                huge.memory_times = apart();
            c.one_machine = false;
        }
        c.series.push_back({"4k", {small}});
        c.series.push_back({"huge", {huge}});
    } else {
        c.series.push_back({"run", {run}});
    }
    return c;
}

// The same case with its noise drawn anew (every run's noise seed), the
// machine, clocks and disturbances as they were.
inline SweepCase sweep_redrawn(SweepCase c, uint64_t salt)
{
    for (SweepSeries& s : c.series)
        for (SweepRun& run : s.runs)
            run.seed = sweep_seed(run.seed, salt);
    return c;
}

// The truth of one level as a run shows it: the values its own latency
// takes over its regions (a rising cache's, a drifting clock's, a tier's;
// on 4 KiB pages with what the TLB adds to its share of the loads there or
// without), low to high; a tiered memory has two, the near tier's and the
// far one's.
struct SweepSpan {
    double low = 0, high = 0;
};

struct SweepLevelTruth {
    double end_kb = 0;                // where it ends in the walk; 0 for memory
    std::vector<SweepSpan> spans;     // one, or memory's two tiers
    std::vector<int64_t> regions_kb;  // the ladder's regions inside it
};

inline void sweep_widen(SweepSpan& span, double value, bool& first)
{
    if (first) {
        span = {value, value};
        first = false;
        return;
    }
    span.low = std::min(span.low, value);
    span.high = std::max(span.high, value);
}

// The caches' truths then memory's, for a run on these pages and clock.
inline std::vector<SweepLevelTruth> sweep_truth(const SweepMachine& m, const SweepRun& run)
{
    const std::vector<int64_t> regions = sweep_regions();
    const std::vector<double> ends = sweep_ends(m);
    std::vector<SweepLevelTruth> truth;
    for (size_t i = 0; i <= ends.size(); ++i) {
        SweepLevelTruth t;
        bool memory = i == ends.size();
        double low = i == 0 ? 0 : ends[i - 1], high = memory ? 1e300 : ends[i];
        t.end_kb = memory ? 0 : high;
        SweepSpan near, far;
        bool near_first = true, far_first = true;
        for (size_t k = 0; k < regions.size(); ++k) {
            double r = static_cast<double>(regions[k]);
            if (r <= low || r > high)
                continue;
            t.regions_kb.push_back(regions[k]);
            std::vector<double> shares = sweep_shares(m, run.huge_pages, r);
            // What the TLB adds lands on the level's own share of the loads.
            double extra = sweep_tlb_ns(m, run.huge_pages, r) / std::max(0.5, shares[i]);
            // Each value with and without what the TLB adds: on 4 KiB pages a
            // level's number may be either.
            bool far_tier = memory && m.far_from_kb > 0 && r > static_cast<double>(m.far_from_kb);
            double own = !memory ? sweep_cache_ns(m, i, r) * sweep_clock(run, k, regions.size())
                                 : m.memory_ns * (far_tier ? m.far_times : 1) * run.memory_times;
            sweep_widen(far_tier ? far : near, own, far_tier ? far_first : near_first);
            sweep_widen(far_tier ? far : near, own + extra, far_tier ? far_first : near_first);
        }
        if (near_first) {
            // No region inside: the level at its end.
            double r = memory ? static_cast<double>(regions.back()) : high;
            double value = memory ? m.memory_ns * run.memory_times : sweep_cache_ns(m, i, r) * run.clock;
            near = {value, value};
        }
        t.spans.push_back(near);
        if (!far_first)
            t.spans.push_back(far);
        truth.push_back(t);
    }
    return truth;
}
