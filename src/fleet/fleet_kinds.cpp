#include "fleet_kinds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "caches/cache_sizes.h"
#include "fleet_bands.h"
#include "fleet_levels.h"
#include "fleet_outliers.h"

namespace {

// How far apart two shapes are: each cache's capacity ratio in powers of
// two, a cache one of them lacks as a ratio of 4, and the L1 latencies'
// ratio in units of kL1Factor.
double shape_distance(const CacheShape& a, const CacheShape& b)
{
    double distance = 0;
    for (size_t i = 0; i < a.levels.size(); ++i) {
        auto same = std::find(b.levels.begin(), b.levels.end(), a.levels[i]);
        if (same == b.levels.end()) {
            distance += 2;
            continue;
        }
        const int64_t other = b.capacities_kb[static_cast<size_t>(same - b.levels.begin())];
        if (a.capacities_kb[i] > 0 && other > 0)
            distance +=
                std::fabs(std::log2(static_cast<double>(a.capacities_kb[i]) / static_cast<double>(other)));
    }
    for (const std::string& level : b.levels)
        if (std::find(a.levels.begin(), a.levels.end(), level) == a.levels.end())
            distance += 2;
    if (std::isfinite(a.l1_ns) && std::isfinite(b.l1_ns) && a.l1_ns > 0 && b.l1_ns > 0)
        distance += std::fabs(std::log(a.l1_ns / b.l1_ns)) / std::log(kL1Factor);
    return distance;
}

size_t nearest(const CacheShape& shape, const std::vector<CacheShape>& seeds,
               const std::vector<size_t>& among)
{
    size_t best = among.front();
    double best_distance = std::numeric_limits<double>::infinity();
    for (size_t k : among)
        if (double d = shape_distance(shape, seeds[k]); d < best_distance) {
            best_distance = d;
            best = k;
        }
    return best;
}

}  // namespace

CacheShape cache_shape(const LevelReport& levels)
{
    CacheShape shape{{}, {}, NAN};
    for (const LevelEstimate& level : levels.levels) {
        if (level.name == "memory")
            continue;
        shape.levels.push_back(level.name);
        shape.capacities_kb.push_back(level.capacity_kb);
        if (level.name == "L1" && level.missing.empty())
            shape.l1_ns = level.latency_ns;
    }
    return shape;
}

bool alike_shapes(const CacheShape& a, const CacheShape& b)
{
    // The L1 and the last cache: the steps a curve shows most surely (one
    // between them may be found far from where it is, near the TLB's reach).
    auto elsewhere = [](int64_t x, int64_t y) {
        if (x <= 0 || y <= 0)
            return false;
        const double ratio = static_cast<double>(x) / static_cast<double>(y);
        return ratio >= kShapeFactor || ratio <= 1 / kShapeFactor;
    };
    if (a.levels.empty() || b.levels.empty())
        return a.levels.empty() == b.levels.empty();
    if (elsewhere(a.capacities_kb.front(), b.capacities_kb.front())
        || elsewhere(a.capacities_kb.back(), b.capacities_kb.back()))
        return false;
    if (std::isfinite(a.l1_ns) && std::isfinite(b.l1_ns) && a.l1_ns > 0 && b.l1_ns > 0) {
        const double ratio = a.l1_ns / b.l1_ns;
        if (ratio >= kL1Factor || ratio <= 1 / kL1Factor)
            return false;
    }
    return true;
}

std::vector<FleetKind> fleet_kinds(const std::vector<CacheShape>& shapes, size_t least)
{
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    std::vector<size_t> kind_of(shapes.size(), kNone);
    std::vector<CacheShape> seeds;
    std::vector<size_t> examples;
    // The seeds: the most common shape (its capacities as they are, its L1
    // latency their median) among the machines alike to no seed yet.
    std::vector<size_t> left(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i)
        left[i] = i;
    while (!left.empty() && seeds.size() < kMostKinds) {
        std::map<std::pair<int64_t, int64_t>, std::vector<size_t>> alike;
        for (size_t i : left)
            alike[shapes[i].levels.empty()
                      ? std::pair<int64_t, int64_t>(0, 0)
                      : std::pair(shapes[i].capacities_kb.front(), shapes[i].capacities_kb.back())]
                .push_back(i);
        const std::vector<size_t>* most = &alike.begin()->second;  // `left` is not empty
        for (const auto& entry : alike)
            if (entry.second.size() > most->size()
                || (entry.second.size() == most->size() && entry.second.front() < most->front()))
                most = &entry.second;
        CacheShape seed = shapes[most->front()];
        std::vector<double> l1;
        for (size_t i : *most)
            if (std::isfinite(shapes[i].l1_ns))
                l1.push_back(shapes[i].l1_ns);
        seed.l1_ns = l1.empty() ? NAN : median_of(std::move(l1));
        size_t example = most->front();
        for (size_t i : *most)
            if (alike_shapes(shapes[i], seed)) {
                example = i;
                break;
            }
        seeds.push_back(std::move(seed));
        examples.push_back(example);
        std::vector<size_t> still;
        for (size_t i : left)
            if (!alike_shapes(shapes[i], seeds.back()))
                still.push_back(i);
        if (still.size() == left.size())  // not even its own machines: no seed of it
            still.erase(std::find(still.begin(), still.end(), example));
        left = std::move(still);
    }
    // Each machine to the nearest seed it is alike to.
    std::vector<size_t> sizes(seeds.size(), 0), own(seeds.size(), 0);
    for (size_t i = 0; i < shapes.size(); ++i) {
        std::vector<size_t> candidates;
        for (size_t k = 0; k < seeds.size(); ++k)
            if (alike_shapes(shapes[i], seeds[k]))
                candidates.push_back(k);
        if (candidates.empty())
            continue;
        kind_of[i] = nearest(shapes[i], seeds, candidates);
        ++sizes[kind_of[i]];
        ++own[kind_of[i]];
    }
    // A kind alike to a larger one in its L1 (the core's part), a small
    // share of the two, is machines of that kind whose last cache shows
    // elsewhere (huge pages, part of it disabled): judged inside the
    // larger kind, by their cache steps.
    auto same_core = [&](size_t k, size_t j) {
        CacheShape a = seeds[k], b = seeds[j];
        if (a.levels.empty() || b.levels.empty())
            return false;
        a.capacities_kb.resize(1);
        b.capacities_kb.resize(1);
        a.levels.resize(1);
        b.levels.resize(1);
        return alike_shapes(a, b);
    };
    std::vector<size_t> kept;
    for (size_t k = 0; k < seeds.size(); ++k) {
        bool within = false;
        for (size_t j = 0; j < seeds.size(); ++j)
            within = within
                || (sizes[j] > sizes[k] && sizes[j] >= least && same_core(k, j)
                    && static_cast<double>(sizes[k])
                        < kLeastKindShare * static_cast<double>(sizes[k] + sizes[j]));
        if (sizes[k] >= least && !within)
            kept.push_back(k);
    }
    std::vector<FleetKind> kinds;
    if (kept.empty()) {
        FleetKind all{{}, 0, 0};
        for (size_t i = 0; i < shapes.size(); ++i)
            all.machines.push_back(i);
        all.own = shapes.size();
        if (!shapes.empty())
            kinds.push_back(std::move(all));
        return kinds;
    }
    // The machines of no kind kept join the nearest kept.
    std::map<size_t, FleetKind> by_seed;
    for (size_t k : kept)
        by_seed[k] = {{}, examples[k], own[k]};
    for (size_t i = 0; i < shapes.size(); ++i) {
        const bool kept_kind = kind_of[i] != kNone && by_seed.count(kind_of[i]) > 0;
        const size_t k = kept_kind ? kind_of[i] : nearest(shapes[i], seeds, kept);
        by_seed[k].machines.push_back(i);
    }
    for (auto& entry : by_seed)
        kinds.push_back(std::move(entry.second));
    std::stable_sort(kinds.begin(), kinds.end(), [](const FleetKind& a, const FleetKind& b) {
        return a.machines.size() > b.machines.size();
    });
    return kinds;
}

std::string shape_text(const CacheShape& shape)
{
    std::string text;
    for (size_t i = 0; i < shape.levels.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += shape.levels[i];
        text += ' ';
        text +=
            shape.capacities_kb[i] > 0 ? size_label(shape.capacities_kb[i]) : std::string("past the ladder");
        if (i == 0 && std::isfinite(shape.l1_ns)) {
            text += ' ';
            text += fleet_ns_text(shape.l1_ns);
            text += " ns";
        }
    }
    return text.empty() ? std::string("no cache seen") : text;
}
