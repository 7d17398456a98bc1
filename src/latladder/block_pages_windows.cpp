// Windows: no call faults committed private pages in for a process, so each
// thread writes once to each page of its slice. The memory nodes and the
// walker's processor from the system's NUMA calls, within the process's
// own processor group.
#include <windows.h>

#include "block_pages.h"
#include "memory_nodes.h"

std::vector<unsigned> walker_node_processors_here()
{
    ULONG highest = 0;
    DWORD_PTR process_mask = 0, system_mask = 0;
    PROCESSOR_NUMBER walker{};
    if (!GetNumaHighestNodeNumber(&highest) || highest == 0
        || !GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask))
        return {};
    GetCurrentProcessorNumberEx(&walker);
    constexpr unsigned kBits = sizeof(DWORD_PTR) * 8;
    std::vector<MemoryNode> nodes;
    for (ULONG id = 0; id <= highest; ++id) {
        GROUP_AFFINITY mask{};
        if (!GetNumaNodeProcessorMaskEx(static_cast<USHORT>(id), &mask))
            return {};
        MemoryNode node{static_cast<unsigned>(id), {}};
        for (unsigned p = 0; p < kBits && mask.Group == walker.Group; ++p)
            if (mask.Mask & (DWORD_PTR{1} << p))
                node.processors.push_back(p);
        nodes.push_back(node);
    }
    std::vector<unsigned> allowed;
    for (unsigned p = 0; p < kBits; ++p)
        if (process_mask & (DWORD_PTR{1} << p))
            allowed.push_back(p);
    return walker_node_processors(nodes, walker.Number, allowed);
}

void fault_in_pages(void* block, size_t bytes, unsigned threads, const std::vector<unsigned>& processors)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize > 0 ? info.dwPageSize : 4096;
    touch_pages(block, bytes, page, threads, processors);
}
