// Machines of a fleet grouped into kinds by their cache shape, before any
// is judged: a fleet of two parts is two bands, not one band that names
// the smaller part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fleet_rule.h"
#include "level_model/level_estimate.h"

// A machine's cache shape: each cache's capacity as its curve shows it
// (0 when the run did not reach its end) and its L1's latency.
struct CacheShape {
    std::vector<std::string> levels;  // "L1", "L2", ... in order; memory is not one
    std::vector<int64_t> capacities_kb;
    double l1_ns;  // NaN when the L1 has no latency
};

CacheShape cache_shape(const LevelReport& levels);

// Two shapes are alike when their L1s' capacities and their last caches'
// (where known in both) lie within kShapeFactor of each other, and their
// L1 latencies within kL1Factor (or one is not known).
// The caches between those the curve may show far from where they end
// (near the TLB's reach): they tell no kind apart.
bool alike_shapes(const CacheShape& a, const CacheShape& b);

struct FleetKind {
    std::vector<size_t> machines;  // indices given to fleet_kinds, in order
    size_t example;                // one of them, of the kind's own shape
    size_t own = 0;                // how many are of its shape; the others joined it as the nearest
};

// The kinds of `shapes` (one per machine): the most common shape (by its
// L1's and its last cache's capacities; its L1 latency their median) and
// those alike to it, then the most common of the rest, and so on; a shape
// alike to several kinds' joins the nearest. A kind of fewer than
// `least` machines is none: its machines join the nearest kind. With no
// kind of `least` or more, all are one kind. Largest first.
std::vector<FleetKind> fleet_kinds(const std::vector<CacheShape>& shapes, size_t least);

// "L1 32K 1.10 ns, L2 1M, L3 32M".
std::string shape_text(const CacheShape& shape);
