// Windows: the affinity from the process's mask, the siblings from the
// processor cores the system lists (one processor group: the first 64).
#include <windows.h>

#include <vector>

#include "loaded_cores.h"

std::vector<unsigned> affinity_cores()
{
    std::vector<unsigned> cores;
    DWORD_PTR process_mask = 0, system_mask = 0;
    // On failure the list is empty, as it is when the mask has no bit set.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
        return cores;
    for (unsigned core = 0; core < 8 * sizeof process_mask; ++core)
        if (process_mask & (DWORD_PTR{1} << core))
            cores.push_back(core);
    return cores;
}

std::vector<unsigned> smt_siblings(unsigned core)
{
    std::vector<unsigned> siblings;
    DWORD bytes = 0;
    // Called without a buffer, this fails but sets bytes to the size needed.
    GetLogicalProcessorInformation(nullptr, &bytes);
    // The extra entry keeps the vector from being empty, so that all[0] and data() below can be
    // used whatever the first call reported.
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> all(bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION)
                                                          + 1);
    bytes = static_cast<DWORD>(all.size() * sizeof all[0]);
    if (!GetLogicalProcessorInformation(all.data(), &bytes))
        return siblings;
    // The second call set bytes to what it wrote; the unused entries are dropped.
    all.resize(bytes / sizeof all[0]);
    // The shift needs core to be below the mask's width, which holds for the cores affinity_cores
    // returns.
    DWORD_PTR own = DWORD_PTR{1} << core;
    for (const auto& one : all) {
        // Other records describe caches, NUMA nodes or packages, whose masks would also take in
        // cores that are not siblings.
        if (one.Relationship != RelationProcessorCore || (one.ProcessorMask & own) == 0)
            continue;
        for (unsigned other = 0; other < 8 * sizeof own; ++other)
            if (other != core && (one.ProcessorMask & (DWORD_PTR{1} << other)))
                siblings.push_back(other);
    }
    return siblings;
}

bool pin_to_core(unsigned core)
{
    if (core >= 8 * sizeof(DWORD_PTR))
        return false;
    // The call returns the thread's previous mask, and 0 only on failure.
    return SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR{1} << core) != 0;
}
