// The data and unified caches of this machine, for marking them on the chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CacheLevel {
    std::string label;  // "L1d 32K", "L2 512K", "L3 32M"
    int64_t size_kb;
};

// Reads `folder`/index*/{level,type,size} (Linux sysfs; normally
// /sys/devices/system/cpu/cpu0/cache), skipping instruction caches, in
// order of size. Nothing when the folder is missing.
std::optional<std::vector<CacheLevel>> read_cache_levels(const std::string& folder);

struct MachineCaches {
    std::optional<std::vector<CacheLevel>> levels;  // nothing when they cannot be read
    std::string unavailable;                        // then why, for a warning
};

// The caches of the machine this runs on, as the system reports them (one
// file per platform: machine_caches_posix.cpp, machine_caches_windows.cpp).
MachineCaches machine_caches();
