// Cache sizes: as labels, as given on a command line, and this machine's.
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

// --cache-sizes "32K,512K,32M" as distinct sizes in KiB, smallest first,
// into `sizes_kb`; else why not ("option --cache-sizes: 32Q is not a size
// such as 32K, 512K or 32M (in 32Q,1M)"), and `sizes_kb` is left alone.
std::string parse_cache_sizes(const std::string& list, std::vector<int64_t>& sizes_kb);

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
