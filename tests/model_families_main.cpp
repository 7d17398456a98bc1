// Prints, per family of model machines (tests/model_families.h), how many
// numbers, reasons and notes the level estimate gives and how many are
// untrue of the model that made the ladder; with an argument, the ladders
// as runs on huge pages:
//   build/tests/model_families [huge]
#include <cstdio>
#include <cstdlib>

#include "model_families.h"

int main(int argc, char**)
{
    const LevelOptions options{argc > 1, false};
    std::printf("%-32s %8s %8s %8s %8s %8s %8s %12s\n", "family", "numbers", "off>10%", "(right)", "reasons",
                "notes", "untrue", "within 5%");
    for (const Family& family : model_families()) {
        FamilyScore s = score_whole_family(family, options);
        std::printf("%-32s %8d %8d %8d %8d %8d %8d %7d of %d\n", family.name.c_str(), s.numbers,
                    s.numbers_off, s.right_off, s.reasons, s.notes, s.untrue, s.within_five, s.levels);
        if (std::getenv("FAMILY_TEXTS"))
            for (const std::string& t : s.untrue_texts)
                std::printf("    %s\n", t.c_str());
    }
    return 0;
}
