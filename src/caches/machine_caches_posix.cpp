// The caches of this machine as Linux describes them in sysfs.
#include "cache_sizes.h"

MachineCaches machine_caches()
{
    const std::string folder = "/sys/devices/system/cpu/cpu0/cache";
    MachineCaches caches{read_cache_levels(folder), ""};
    if (!caches.levels)
        caches.unavailable = folder + " is missing";
    return caches;
}
