// Families of model machines unlike those in tests/data, with the truth
// known: steps spread over two or three regions, an L3 that rises inside
// itself, memory on a second socket past 256M or 512M, runs cut off after
// 64M, three regions at once disturbed 1.5x to 2.5x, six cache shapes whose
// capacities are not powers of two; noise 0 to 5%. Each ladder is scored:
// the numbers the level estimate states against the model's, and every note
// and reason checked against what made the ladder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "level_model/level_estimate.h"
#include "model_ladder.h"

struct FamilyCache {
    int64_t kb;
    double ns;
};

struct FamilyMachine {
    std::string name;
    std::vector<FamilyCache> caches;  // smallest first
    double memory_ns;
    double softness = 0;      // p of each cache's share (1 + (R/C)^p)^(-1/p); 0: a hard step
    double top_rise = 0;      // the last cache's own latency at its top over its start, less 1
    int64_t remote_kb = 0;    // memory past this is on a second socket
    double remote_times = 1;  // that much slower
    int64_t cut_kb = 0;       // the run stops after this region; 0: the whole ladder
};

// The share of a walk over `r` KiB the caches up to `c` KiB serve.
inline double family_served(const FamilyMachine& m, double c, double r)
{
    if (m.softness <= 0)
        return std::min(1.0, c / r);
    return std::pow(1 + std::pow(r / c, m.softness), -1 / m.softness);
}

// The own latency of level `i` (the caches, then memory) at region `r`.
inline double family_level_ns(const FamilyMachine& m, size_t i, double r)
{
    const size_t caches = m.caches.size();
    if (i < caches) {
        double ns = m.caches[i].ns;
        if (i + 1 == caches && m.top_rise > 0 && caches > 1) {
            double low = static_cast<double>(m.caches[i - 1].kb), high = static_cast<double>(m.caches[i].kb);
            double t = std::log2(std::clamp(r, low, high) / low) / std::log2(high / low);
            ns *= 1 + m.top_rise * t;
        }
        return ns;
    }
    if (m.remote_kb <= 0 || r <= static_cast<double>(m.remote_kb))
        return m.memory_ns;
    double local = static_cast<double>(m.remote_kb);
    return (local * m.memory_ns + (r - local) * m.memory_ns * m.remote_times) / r;
}

inline double family_latency(const FamilyMachine& m, double r)
{
    double total = 0, below = 0;
    for (size_t i = 0; i <= m.caches.size(); ++i) {
        double served = i < m.caches.size()
            ? std::max(below, family_served(m, static_cast<double>(m.caches[i].kb), r))
            : 1;
        total += (served - below) * family_level_ns(m, i, r);
        below = served;
    }
    return total;
}

// A family's ladder: noise up to +-`noise` from a small generator of
// `seed`, and the regions `disturbed` (indices) times `times`.
inline std::vector<LadderPoint> family_ladder(const FamilyMachine& m, double noise, uint32_t seed,
                                              const std::vector<size_t>& disturbed = {}, double times = 1)
{
    std::vector<LadderPoint> points;
    uint32_t state = seed * 2654435761u + 12345;
    const std::vector<int64_t>& regions = model_regions();
    for (size_t i = 0; i < regions.size(); ++i) {
        if (m.cut_kb > 0 && regions[i] > m.cut_kb)
            break;
        state = state * 1664525u + 1013904223u;
        double u = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
        double y = family_latency(m, static_cast<double>(regions[i])) * (1 + noise * (2 * u - 1));
        if (std::find(disturbed.begin(), disturbed.end(), i) != disturbed.end())
            y *= times;
        points.push_back({regions[i], y});
    }
    return points;
}

// The latency the level `name` names, as the estimate states it: a cache's
// own (one that rises, at the middle of its regions), memory's at the
// largest region of the ladder (its tiers blended there); 0 for none.
inline double family_truth(const FamilyMachine& m, const std::string& name, int64_t largest_kb)
{
    if (name == "memory")
        return family_level_ns(m, m.caches.size(), static_cast<double>(largest_kb));
    size_t i = static_cast<size_t>(std::stoul(name.substr(1))) - 1;
    // The level past the last cache of a run cut off, found from the curve,
    // is named one more cache: it is memory.
    if (i == m.caches.size() && m.cut_kb > 0)
        return family_level_ns(m, m.caches.size(), static_cast<double>(largest_kb));
    if (i >= m.caches.size())
        return 0;
    if (i + 1 == m.caches.size() && m.top_rise > 0 && i > 0) {
        double low = static_cast<double>(m.caches[i - 1].kb), high = static_cast<double>(m.caches[i].kb);
        return family_level_ns(m, i, std::sqrt(low * high));
    }
    return m.caches[i].ns;
}

struct FamilyScore {
    int numbers = 0, numbers_off = 0;  // stated; more than 10% from the level they name
    int right_off = 0;                 // of those, with the right capacities
    int within_five = 0, levels = 0;   // of the levels the right capacities give: within 5% of the model
    int reasons = 0, notes = 0, untrue = 0;
    std::vector<std::string> untrue_texts;
};

// The regions a note names as sizes ("768K (4.8 ns)", "at 768K").
inline std::vector<int64_t> named_regions(const std::string& text)
{
    std::vector<int64_t> named;
    for (int64_t r : model_regions()) {
        std::string label = r >= 1048576 && r % 1048576 == 0 ? std::to_string(r / 1048576) + "G"
            : r >= 1024 && r % 1024 == 0                     ? std::to_string(r / 1024) + "M"
                                                             : std::to_string(r) + "K";
        // A label is named where no digit runs on before it ("256M (" does
        // not name 6M) nor, after "at", after it.
        auto names = [&text](const std::string& form, bool open_end) {
            for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + 1)) {
                char before = at > 0 ? text[at - 1] : ' ';
                char next = at + form.size() < text.size() ? text[at + form.size()] : ' ';
                if (!(before >= '0' && before <= '9') && !(open_end && next >= '0' && next <= '9'))
                    return true;
            }
            return false;
        };
        if (names(label + " (", false) || names("at " + label + ":", false)
            || names("at " + label + " ", false) || names("at " + label, true))
            named.push_back(r);
    }
    return named;
}

// Whether a note or reason says what the model that made the ladder does
// not: a cause or a disturbance where there is none.
inline bool untrue_text(const FamilyMachine& m, const std::string& text,
                        const std::vector<int64_t>& disturbed_kb, bool right_capacities)
{
    auto disturbed = [&disturbed_kb](int64_t r) {
        return std::find(disturbed_kb.begin(), disturbed_kb.end(), r) != disturbed_kb.end();
    };
    // No family has page walks: a rise said to be theirs is untrue; one they
    // may add to (on 4 KiB pages) is a possibility, and true.
    if (text.find("page walks grow") != std::string::npos)
        return true;
    if (text.find("that is what this run had") != std::string::npos)
        return right_capacities;
    // Every family's caches are inclusive.
    if (text.find("as exclusive of the") != std::string::npos)
        return true;
    // A region at the top of a cache said to be slower than the rest: the
    // cache filling (then true) or, in the older wording that left no
    // other possibility, untrue where the region was disturbed.
    if (text.find("at the top of the level") != std::string::npos && text.find(" lie") == std::string::npos
        && text.find("is above") == std::string::npos && text.find("are above") == std::string::npos) {
        if (text.find("or the run may be disturbed") != std::string::npos)
            return false;
        for (int64_t r : named_regions(text))
            if (disturbed(r))
                return true;
        return false;
    }
    if (text.find("disturbed") != std::string::npos || text.find("the curve falls") != std::string::npos) {
        std::vector<int64_t> named = named_regions(text);
        if (named.empty())
            return true;
        // A fall names its two regions: true where either is disturbed; so
        // does a region left out below the one before it.
        if (text.starts_with("the curve falls") || text.find("either may be disturbed") != std::string::npos)
            return std::none_of(named.begin(), named.end(), disturbed);
        // Regions called (maybe) disturbed: each must be.
        std::string said = text.substr(0, text.find("disturbed"));
        for (int64_t r : named_regions(said))
            if (!disturbed(r))
                return true;
        // A disturbed region said to be the cache filling.
        if (text.find("a walk over about a cache's size already misses") != std::string::npos)
            for (int64_t r : named)
                if (disturbed(r))
                    return true;
        return false;
    }
    if (text.find("a walk over about a cache's size already misses") != std::string::npos)
        for (int64_t r : named_regions(text))
            if (disturbed(r))
                return true;
    // Memory's regions said to rise, memory's tiers or a last cache that
    // reaches past the step found offered: true where either is so (a soft
    // last step reaches past its capacity too).
    if (text.starts_with("memory: its regions rise, from"))
        return m.remote_kb == 0 && right_capacities && m.softness <= 0;
    // A cache's regions said to rise, its far slices or a softer step
    // offered: true where either is so.
    if (text.find(": its regions rise, from") != std::string::npos && !text.starts_with("memory"))
        return m.top_rise == 0 && m.softness <= 0 && right_capacities;
    // A level said to rise inside itself: only the rising L3 and memory in
    // tiers do.
    if (text.find("rises with the region") != std::string::npos) {
        bool memory = text.starts_with("memory");
        return memory ? m.remote_kb == 0 : m.top_rise == 0;
    }
    return false;
}

inline void score_family(const FamilyMachine& m, const LevelReport& report,
                         const std::vector<LadderPoint>& ladder, const std::vector<int64_t>& disturbed_kb,
                         bool right_capacities, bool noise_allows, FamilyScore& score)
{
    const int64_t largest = ladder.empty() ? 0 : ladder.back().region_kb;
    for (const LevelEstimate& level : report.levels) {
        double truth = family_truth(m, level.name, largest);
        // Memory given as two tiers: its number is the near tier's, and the
        // far tier's is a number too, checked against the second socket's.
        if (level.name == "memory" && std::isfinite(level.far_ns)) {
            truth = m.memory_ns;
            const double far_truth = m.remote_kb > 0 ? m.memory_ns * m.remote_times : 0;
            ++score.numbers;
            if (!(far_truth > 0 && std::fabs(level.far_ns / far_truth - 1) <= 0.10)) {
                ++score.numbers_off;
                score.right_off += right_capacities ? 1 : 0;
                score.untrue_texts.push_back("memory's far tier " + std::to_string(level.far_ns)
                                             + " ns, truth " + std::to_string(far_truth));
            }
        }
        if (!level.missing.empty()) {
            ++score.reasons;
            if (untrue_text(m, level.missing, disturbed_kb, right_capacities)) {
                ++score.untrue;
                score.untrue_texts.push_back(level.name + ": " + level.missing);
            }
        } else {
            ++score.numbers;
            if (!(truth > 0 && std::fabs(level.latency_ns / truth - 1) <= 0.10)) {
                ++score.numbers_off;
                score.right_off += right_capacities ? 1 : 0;
                score.untrue_texts.push_back(level.name + " " + std::to_string(level.latency_ns)
                                             + " ns, truth " + std::to_string(truth));
            }
        }
        if (right_capacities && noise_allows && truth > 0) {
            ++score.levels;
            if (level.missing.empty() && std::fabs(level.latency_ns / truth - 1) <= 0.05)
                ++score.within_five;
        }
    }
    for (const std::string& note : report.notes) {
        ++score.notes;
        if (untrue_text(m, note, disturbed_kb, right_capacities)) {
            ++score.untrue;
            score.untrue_texts.push_back(note);
        }
    }
}

// The families, each a list of machines.
struct Family {
    std::string name;
    std::vector<FamilyMachine> machines;
};

inline std::vector<FamilyMachine> family_shapes()
{
    return {
        {"32K/256K/6M", {{32, 1.0}, {256, 3.5}, {6144, 12}}, 90},
        {"40K/320K/7680K", {{40, 1.1}, {320, 3.8}, {7680, 14}}, 95},
        {"48K/1280K/12M", {{48, 1.1}, {1280, 4.5}, {12288, 16}}, 100},
        {"64K/1536K/16M", {{64, 1.2}, {1536, 4.0}, {16384, 15}}, 105},
        {"48K/2M/20M", {{48, 1.0}, {2048, 4.2}, {20480, 17}}, 110},
        {"80K/2M/24M", {{80, 1.0}, {2048, 4.5}, {24576, 18}}, 115},
    };
}

inline std::vector<Family> model_families()
{
    std::vector<Family> families;
    auto each = [](auto change) {
        std::vector<FamilyMachine> machines = family_shapes();
        for (FamilyMachine& m : machines)
            change(m);
        return machines;
    };
    families.push_back({"six shapes, hard steps", each([](FamilyMachine&) {})});
    families.push_back({"steps over three regions", each([](FamilyMachine& m) { m.softness = 3; })});
    families.push_back({"steps over two regions", each([](FamilyMachine& m) { m.softness = 6; })});
    families.push_back({"an L3 30% slower at its top", each([](FamilyMachine& m) {
                            m.softness = 6;
                            m.top_rise = 0.3;
                        })});
    families.push_back({"memory past 256M 60% slower", each([](FamilyMachine& m) {
                            m.softness = 6;
                            m.remote_kb = 262144;
                            m.remote_times = 1.6;
                        })});
    families.push_back({"memory past 512M 60% slower", each([](FamilyMachine& m) {
                            m.remote_kb = 524288;
                            m.remote_times = 1.6;
                        })});
    families.push_back({"cut off after 64M", each([](FamilyMachine& m) {
                            m.softness = 6;
                            m.cut_kb = 65536;
                        })});
    return families;
}

inline std::vector<int64_t> family_capacities(const FamilyMachine& m)
{
    std::vector<int64_t> kb;
    for (const FamilyCache& c : m.caches)
        kb.push_back(c.kb);
    return kb;
}

// Every ladder of a family scored: noise 0, 2% and 5% (seeds 0 to 2 where
// there is noise), the right capacities and none; and with the right ones,
// three regions in a row disturbed 1.5x and 2.5x at a few places.
inline FamilyScore score_whole_family(const Family& family, const LevelOptions& options = {})
{
    FamilyScore score;
    for (const FamilyMachine& m : family.machines) {
        const std::vector<int64_t> right = family_capacities(m);
        for (double noise : {0.0, 0.02, 0.05})
            for (uint32_t seed = 0; seed < (noise > 0 ? 3u : 1u); ++seed) {
                std::vector<LadderPoint> ladder = family_ladder(m, noise, seed);
                score_family(m, estimate_levels(ladder, right, options), ladder, {}, true, true, score);
                score_family(m, estimate_levels(ladder, {}, options), ladder, {}, false, false, score);
            }
        for (size_t first : {4u, 10u, 19u, 30u})
            for (double times : {1.5, 2.5}) {
                std::vector<size_t> disturbed = {first, first + 1, first + 2};
                std::vector<LadderPoint> ladder = family_ladder(m, 0.01, 7, disturbed, times);
                std::vector<int64_t> disturbed_kb;
                for (size_t i : disturbed)
                    if (i < ladder.size())
                        disturbed_kb.push_back(ladder[i].region_kb);
                score_family(m, estimate_levels(ladder, right, options), ladder, disturbed_kb, true, false,
                             score);
            }
    }
    return score;
}
