// Prints every verdict the level estimate gives over the model families
// and the fixed model ladders, one line per level and per note, so that
// two builds of the estimate can be compared line by line:
//   build/tests/level_verdicts > verdicts.txt
// Each line is "ladder | level | NUM latency" or "... | WHY reason", and
// "ladder | note | text".
#include <cstdio>
#include <string>
#include <vector>

#include "model_families.h"
#include "model_ladder.h"

namespace {

// Latencies are printed to four significant digits, so two builds that differ by less than that
// give the same line. A level with a reason in `missing` prints the reason in place of its number.
void print(const std::string& ladder, const LevelReport& report)
{
    for (const LevelEstimate& level : report.levels) {
        std::string row = ladder + " | " + level.name + " " + std::to_string(level.capacity_kb) + "K";
        if (level.missing.empty())
            std::printf("%s | NUM %.4g\n", row.c_str(), level.latency_ns);
        else
            std::printf("%s | WHY %s\n", row.c_str(), level.missing.c_str());
    }
    for (const std::string& note : report.notes)
        std::printf("%s | note | %s\n", ladder.c_str(), note.c_str());
}

std::vector<int64_t> capacities(const ModelMachine& m)
{
    std::vector<int64_t> kb;
    for (const ModelCache& c : m.caches)
        kb.push_back(c.kb);
    return kb;
}

}  // namespace

// The loops run in a fixed order and each label spells out its whole case, so the same line in two
// outputs stands for the same ladder.
int main()
{
    for (bool huge : {false, true}) {
        const LevelOptions options{huge, false};
        const std::string pages = huge ? "huge" : "4k";
        for (const Family& family : model_families())
            for (const FamilyMachine& m : family.machines) {
                const std::string name = family.name + " / " + m.name + " / " + pages;
                // Only a noisy ladder is repeated over seeds: one at noise 0 and three each at
                // 0.02 and 0.05 make seven ladders for a machine.
                for (double noise : {0.0, 0.02, 0.05})
                    for (uint32_t seed = 0; seed < (noise > 0 ? 3u : 1u); ++seed) {
                        // The page setting is not passed to the ladder; it changes only the
                        // options and the label.
                        std::vector<LadderPoint> ladder = family_ladder(m, noise, seed);
                        std::string at =
                            name + " / noise " + std::to_string(noise) + " seed " + std::to_string(seed);
                        // "right" gives the estimate the machine's own capacities; "found" gives
                        // it an empty list.
                        print(at + " / right", estimate_levels(ladder, family_capacities(m), options));
                        print(at + " / found", estimate_levels(ladder, {}, options));
                    }
                // Three regions in a row are disturbed, such as 4, 5 and 6, by each factor. Noise
                // and seed stay fixed, so these cases differ only in place and factor.
                for (size_t first : {4u, 10u, 19u, 30u})
                    for (double times : {1.5, 2.5}) {
                        std::vector<LadderPoint> ladder =
                            family_ladder(m, 0.01, 7, {first, first + 1, first + 2}, times);
                        print(name + " / disturbed " + std::to_string(first) + " x" + std::to_string(times),
                              estimate_levels(ladder, family_capacities(m), options));
                    }
            }
        // The fixed shapes go through the same noises and seeds, but have no disturbed cases.
        for (const ModelMachine& m : fixed_model_shapes())
            for (double noise : {0.0, 0.02, 0.05})
                for (uint32_t seed = 0; seed < (noise > 0 ? 3u : 1u); ++seed) {
                    std::vector<LadderPoint> ladder = model_ladder(m, noise, seed);
                    std::string at = "fixed / " + m.name + " / " + pages + " / noise " + std::to_string(noise)
                        + " seed " + std::to_string(seed);
                    print(at + " / right", estimate_levels(ladder, capacities(m), options));
                    print(at + " / found", estimate_levels(ladder, {}, options));
                }
    }
    return 0;
}
