/*
 * Lays out the run's fifteen steps, one idle and seven delays for each of two mixes, and names
 * their mixes.
 */
#include "loaded_steps.h"

#include "loaded_format.h"

std::vector<LoadStep> loaded_steps()
{
    std::vector<LoadStep> steps{{true, LoadMix::reads, 0}};
    for (LoadMix mix : {LoadMix::reads, LoadMix::reads_writes})
        for (uint32_t delay : kLoadDelays)
            steps.push_back({false, mix, delay});
    return steps;
}

std::string_view step_mix_name(const LoadStep& step)
{
    // Tested first, because the idle step also carries a mix.
    if (step.idle)
        return kIdleMix;
    return step.mix == LoadMix::reads ? kReadMix : kReadWriteMix;
}
