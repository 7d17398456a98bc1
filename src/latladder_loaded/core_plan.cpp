/*
 * Shares out the usable cores between the chase and the load threads, and words the result.
 * plan_cores either fills in the load cores or sets `refusal`, so a caller checks `refusal` before
 * it uses the plan or passes it to core_plan_text.
 */
#include "core_plan.h"

#include <algorithm>

#include "core_list.h"

CorePlan plan_cores(const std::vector<unsigned>& cores, const std::vector<unsigned>& siblings,
                    bool load_siblings)
{
    CorePlan plan;
    // This return must come before cores.front(), which needs a list that is not empty.
    if (cores.size() < 2) {
        plan.refusal = "needs two usable cores at least, one to chase and one to load; this process may use "
            + std::to_string(cores.size())
            + (cores.size() == 1 ? " (core " + core_list_text(cores) + ")" : "")
            + ": give it more (taskset -c 0-7, say)";
        return plan;
    }
    plan.chase_core = cores.front();
    // Starts past the chase's core, so it does no harm if `siblings` names that core too. With
    // cores {0, 1, 2, 3} and siblings {0, 1}, core 0 chases, 1 stays idle, and 2 and 3 load.
    for (size_t i = 1; i < cores.size(); ++i) {
        bool sibling = std::find(siblings.begin(), siblings.end(), cores[i]) != siblings.end();
        if (sibling && !load_siblings)
            plan.idle_siblings.push_back(cores[i]);
        else
            plan.load_cores.push_back(cores[i]);
    }
    // With two cores or more, this happens only when every other core was a sibling left idle, so
    // the list in the message is not empty.
    if (plan.load_cores.empty())
        plan.refusal = "no core is left to load: the usable cores other than the chase's (core "
            + std::to_string(plan.chase_core) + ") are its SMT siblings ("
            + core_list_text(plan.idle_siblings)
            + "); give it more cores, or --load-siblings to load on them";
    return plan;
}

std::string core_plan_text(const CorePlan& plan)
{
    size_t threads = plan.load_cores.size();
    std::string text = "the chase on core " + std::to_string(plan.chase_core);
    if (!plan.idle_siblings.empty())
        text += " (its sibling" + std::string(plan.idle_siblings.size() == 1 ? " " : "s ")
            + core_list_text(plan.idle_siblings) + " left idle)";
    text += ", " + std::to_string(threads)
        + (threads == 1 ? " load thread on core " : " load threads on cores ")
        + core_list_text(plan.load_cores);
    return text;
}
