// The caches of this machine as Windows reports them.
#include <windows.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "cache_sizes.h"

// Asks for the buffer size, fetches the records into it, and keeps one CacheLevel for each
// distinct level, kind and size, smallest first.
MachineCaches machine_caches()
{
    MachineCaches caches;
    DWORD size = 0;
    // With no buffer the call is expected to fail and puts the bytes needed into `size`.
    GetLogicalProcessorInformationEx(RelationCache, nullptr, &size);
    std::vector<char> buffer(size);
    if (size == 0
        || !GetLogicalProcessorInformationEx(
            RelationCache, reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data()),
            &size)) {
        caches.unavailable = "Windows did not report the cache sizes";
        return caches;
    }

    // One record per cache of each core; a level, kind and size once.
    std::set<std::tuple<int, bool, int64_t>> seen;
    std::vector<CacheLevel> levels;
    for (DWORD at = 0; at < size;) {
        const auto* record =
            reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + at);
        // Records vary in length, so each gives the step to the next. Stepping before the checks
        // lets every `continue` below move on.
        at += record->Size;
        // A zero step would repeat this record forever.
        if (record->Size == 0)
            break;
        if (record->Relationship != RelationCache)
            continue;
        const CACHE_RELATIONSHIP& cache = record->Cache;
        if (cache.Type != CacheData && cache.Type != CacheUnified)
            continue;
        bool data = cache.Type == CacheData;
        int64_t size_kb = cache.CacheSize / 1024;
        // insert reports false for a repeat: eight cores with a 32 KiB level 1 data cache give one
        // "L1d 32K".
        if (size_kb == 0 || !seen.insert({cache.Level, data, size_kb}).second)
            continue;
        std::string label = "L";
        label += std::to_string(cache.Level);
        label += data ? "d " : " ";
        label += size_label(size_kb);
        levels.push_back({label, size_kb});
    }
    std::sort(levels.begin(), levels.end(), [](const CacheLevel& a, const CacheLevel& b) {
        return a.size_kb != b.size_kb ? a.size_kb < b.size_kb : a.label < b.label;
    });
    caches.levels = levels;
    return caches;
}
