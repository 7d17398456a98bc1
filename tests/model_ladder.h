// Ladders from a small model of a machine: cache capacities and latencies,
// inclusive or exclusive, page walks past a TLB's reach, noise, and one
// region disturbed, with the truth known.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "level_model/level_estimate.h"

struct ModelCache {
    int64_t kb;
    double ns;
};

struct ModelMachine {
    std::string name;
    std::vector<ModelCache> caches;  // smallest first; a system-level cache is one more
    double memory_ns;
    bool exclusive = false;    // each cache holds its own capacity besides the smaller ones'
    int64_t tlb_reach_kb = 0;  // on 4 KiB pages: past it every load also walks the page table
    double walk_ns = 0;        // what a walk adds, past the reach
};

// latladder's ladder, in KiB.
inline const std::vector<int64_t>& model_regions()
{
    static const std::vector<int64_t> regions = {
        2,     4,     8,     12,    16,    24,    32,    48,     64,     96,     128,    192,
        256,   512,   600,   768,   1024,  1536,  2048,  3072,   4096,   5120,   6144,   8192,
        10240, 12288, 16384, 24567, 32768, 65536, 98304, 131072, 262144, 393216, 524288, 1048576};
    return regions;
}

// Where each level ends in the walk: its capacity, or, exclusive, its and
// every smaller one's.
inline std::vector<double> model_ends(const ModelMachine& m)
{
    std::vector<double> ends;
    double sum = 0;
    for (const ModelCache& c : m.caches) {
        sum = m.exclusive ? sum + static_cast<double>(c.kb) : static_cast<double>(c.kb);
        ends.push_back(sum);
    }
    return ends;
}

inline double model_latency(const ModelMachine& m, double r)
{
    std::vector<double> ends = model_ends(m);
    double total = 0, low = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        total += (std::min(r, ends[i]) - std::min(r, low)) / r * m.caches[i].ns;
        low = ends[i];
    }
    total += (r - std::min(r, low)) / r * m.memory_ns;
    if (m.tlb_reach_kb > 0 && r > static_cast<double>(m.tlb_reach_kb))
        total += m.walk_ns * (1 - static_cast<double>(m.tlb_reach_kb) / r);
    return total;
}

// The fixed shapes the model ladders are drawn from: two levels to a
// system-level cache past the L3, one exclusive.
inline std::vector<ModelMachine> fixed_model_shapes()
{
    return {
        {"ARM, two caches", {{64, 1.0}, {1024, 5.0}}, 110},
        {"ARM, two caches and a system-level cache", {{64, 1.0}, {1024, 5.0}, {8192, 25}}, 120},
        {"48K/1.25M/30M", {{48, 1.1}, {1280, 4.8}, {30720, 16}}, 100},
        {"48K/2M/36M", {{48, 1.1}, {2048, 4.0}, {36864, 18}}, 110},
        {"48K/2M/105M", {{48, 1.2}, {2048, 4.4}, {107520, 30}}, 130},
        {"a 96M L3", {{32, 1.0}, {1024, 3.5}, {98304, 14}}, 95},
        {"exclusive L2/L3", {{32, 1.0}, {512, 3.0}, {32768, 12}}, 85, true},
        {"128K/16M and a system-level cache", {{128, 1.0}, {16384, 8.0}, {65536, 30}}, 140},
    };
}

// The ladder, each latency off by up to +-`noise` (a fraction) from a small
// fixed generator; region `disturbed` (an index, or none past the end)
// times `factor`.
inline std::vector<LadderPoint> model_ladder(const ModelMachine& m, double noise, uint32_t seed,
                                             size_t disturbed = SIZE_MAX, double factor = 1)
{
    std::vector<LadderPoint> points;
    uint32_t state = seed * 2654435761u + 7;
    const std::vector<int64_t>& regions = model_regions();
    for (size_t i = 0; i < regions.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        double u = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
        double y = model_latency(m, static_cast<double>(regions[i])) * (1 + noise * (2 * u - 1));
        points.push_back({regions[i], i == disturbed ? y * factor : y});
    }
    return points;
}

// The truth of the level `name` names ("L2", "memory"); 0 for none.
// Memory on 4 KiB pages is what a load costs past the caches, page walks
// included (as the report's memory note says).
inline double model_truth(const ModelMachine& m, const std::string& name)
{
    if (name == "memory")
        return m.memory_ns + m.walk_ns;
    size_t index = static_cast<size_t>(std::stoul(name.substr(1))) - 1;
    return index < m.caches.size() ? m.caches[index].ns : 0;
}
