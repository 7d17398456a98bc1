// Model fleets for the fleet report's tests, its benchmark and its
// picture: ladders computed from a model machine (its caches, memory and
// page walks known), with noise drawn from a seeded generator, so that the
// truth is known and every platform draws the same fleet.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "results/result_format.h"

// latladder's 36 regions, in KiB.
inline const std::vector<int64_t> kModelRegions = {
    2,     4,     8,     12,    16,    24,    32,    48,     64,     96,     128,    192,
    256,   512,   600,   768,   1024,  1536,  2048,  3072,   4096,   5120,   6144,   8192,
    10240, 12288, 16384, 24567, 32768, 65536, 98304, 131072, 262144, 393216, 524288, 1048576};

struct FleetModelCache {
    int64_t capacity_kb;
    double latency_ns;
};

// A machine unlike those the project's real runs come from: three caches
// of its own sizes, memory, and page walks that set in past the TLB's reach.
struct FleetModelMachine {
    std::vector<FleetModelCache> caches = {{32, 1.1}, {1024, 4.8}, {32768, 21}};
    double memory_ns = 110;
    int64_t tlb_reach_kb = 6144;  // past it each load also walks the page table
    double walk_ns = 30;          // what a walk adds at the largest regions
};

// The latency of a random single-cycle walk over `region_kb`: each level's
// latency weighted by the share of loads it serves, and the walks.
inline double model_latency(const FleetModelMachine& machine, int64_t region_kb)
{
    const double r = static_cast<double>(region_kb);
    double ns = 0, below = 0;
    for (const FleetModelCache& cache : machine.caches) {
        const double upto = std::min(r, static_cast<double>(cache.capacity_kb));
        ns += (upto - below) / r * cache.latency_ns;
        below = upto;
    }
    ns += (r - below) / r * machine.memory_ns;
    if (region_kb > machine.tlb_reach_kb)
        ns += machine.walk_ns * (1 - static_cast<double>(machine.tlb_reach_kb) / r);
    return ns;
}

// A standard normal draw by the Box-Muller transform from the generator's
// raw output (std::normal_distribution is not the same on every library).
inline double normal_draw(std::mt19937_64& random)
{
    constexpr double kScale = 1.0 / 18446744073709551616.0;  // 2^-64
    const double u1 = (static_cast<double>(random()) + 0.5) * kScale;
    const double u2 = (static_cast<double>(random()) + 0.5) * kScale;
    return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

// A whole run of `machine` as latladder writes it: each region's latency
// times e^(noise x a normal draw), independently per region.
inline std::string model_run(const FleetModelMachine& machine, double noise, std::mt19937_64& random)
{
    std::string text = std::string(kResultHeader) + "\n";
    for (int64_t region : kModelRegions)
        text += result_line(static_cast<int>(region),
                            model_latency(machine, region) * std::exp(noise * normal_draw(random)))
            + "\n";
    return text + "\n" + std::string(kClosingPrompt);
}

// What makes a machine of the model fleet differ from the others.
enum class Planted { kNone, kSlowMemory, kQuarterL3, kFastMemory, kFourTimesL2 };

inline FleetModelMachine planted_machine(Planted planted)
{
    FleetModelMachine machine;
    switch (planted) {
    case Planted::kNone: break;
    case Planted::kSlowMemory: machine.memory_ns *= 1.4; break;
    case Planted::kQuarterL3: machine.caches.back().capacity_kb /= 4; break;
    case Planted::kFastMemory: machine.memory_ns /= 1.4; break;
    case Planted::kFourTimesL2: machine.caches[1].capacity_kb *= 4; break;
    }
    return machine;
}

// The runs of a fleet of `size` machines at `noise`, from one generator
// seeded with `seed`; machine i is planted[i] where planted has it.
inline std::vector<std::string> model_fleet(size_t size, double noise, uint64_t seed,
                                            const std::vector<std::pair<size_t, Planted>>& planted = {})
{
    std::mt19937_64 random(seed);
    std::vector<std::string> runs;
    runs.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        Planted what = Planted::kNone;
        for (const auto& [index, kind] : planted)
            if (index == i)
                what = kind;
        runs.push_back(model_run(planted_machine(what), noise, random));
    }
    return runs;
}

// The latencies of one run of `machine` at `noise`, per region of
// kModelRegions, each times e^(noise x a normal draw).
inline std::vector<double> model_latencies(const FleetModelMachine& machine, double noise,
                                           std::mt19937_64& random)
{
    std::vector<double> latencies;
    latencies.reserve(kModelRegions.size());
    for (int64_t region : kModelRegions)
        latencies.push_back(model_latency(machine, region) * std::exp(noise * normal_draw(random)));
    return latencies;
}
