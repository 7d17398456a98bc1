// The data and unified caches of this machine, for marking them on the chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A region or cache size in KiB as a short label: "2K", "512K", "1M", "32M",
// "1G"; sizes that are no whole number of MiB stay in K ("1536K").
std::string size_label(int64_t size_kb);

// A size as sysfs and size_label write it, "32K", "512K", "32768K", "1M",
// "1G", in KiB; 0 when it is not one.
int64_t parse_size_kb(const std::string& text);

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
