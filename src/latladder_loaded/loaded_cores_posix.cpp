// Linux: the affinity from sched_getaffinity, the siblings from sysfs.
#include <sched.h>

#include <fstream>
#include <string>

#include "core_list.h"
#include "loaded_cores.h"

std::vector<unsigned> affinity_cores()
{
    std::vector<unsigned> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process 0 means the calling thread, so this has to be asked before pin_to_core narrows that
    // thread to one core. On failure the list is empty.
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cores;
    for (unsigned core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &set))
            cores.push_back(core);
    return cores;
}

std::vector<unsigned> smt_siblings(unsigned core)
{
    std::ifstream file("/sys/devices/system/cpu/cpu" + std::to_string(core)
                       + "/topology/thread_siblings_list");
    std::string line;
    // If the file cannot be opened, line simply stays empty.
    std::getline(file, line);
    std::vector<unsigned> siblings;
    // The system's list names the core itself too, which is no sibling of its own.
    for (unsigned other : parse_core_list(line))
        if (other != core)
            siblings.push_back(other);
    return siblings;
}

bool pin_to_core(unsigned core)
{
    // A cpu_set_t has no bit for such a core.
    if (core >= CPU_SETSIZE)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}
