// Which core chases and which load: the first usable core chases, the
// others load, the chase's SMT siblings left idle unless asked for.
#pragma once

#include <string>
#include <vector>

struct CorePlan {
    unsigned chase_core = 0;
    std::vector<unsigned> load_cores;
    std::vector<unsigned> idle_siblings;  // the chase's siblings left idle
    std::string refusal;                  // why the run cannot be made, else empty
};

// `cores` the usable cores in increasing order, `siblings` those that share
// the first one's physical core; with `load_siblings` they load too.  Fewer
// than two usable cores, or none left to load once the siblings are left
// idle, is a refusal that says what to do.
CorePlan plan_cores(const std::vector<unsigned>& cores, const std::vector<unsigned>& siblings,
                    bool load_siblings);

// The plan as the companion line on standard error says it: "the chase on
// core 0, 7 load threads on cores 1-7".
std::string core_plan_text(const CorePlan& plan);
