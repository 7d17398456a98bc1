#include "cache_lines.h"

#include <algorithm>
#include <string>

namespace {

// The level in a label such as "L1d 32K" or "L3 32M"; 0 when it has none.
int level_of(const std::string& label)
{
    int level = 0;
    for (size_t at = 1;
         label.size() > at && label[0] == 'L' && label[at] >= '0' && label[at] <= '9' && at < 4; ++at)
        level = level * 10 + (label[at] - '0');
    return level;
}

CacheLevel line_at(int level, int64_t size_kb)
{
    std::string label = "L";  // built up in steps: g++ 12 sees a false overlap in "L" + ...
    label += std::to_string(level);
    label += ' ';
    label += size_label(size_kb);
    return {label, size_kb};
}

}  // namespace

std::vector<CacheLevel> machine_cache_lines(const std::vector<CacheLevel>& levels)
{
    std::vector<std::pair<int, int64_t>> largest;  // level, size
    std::vector<CacheLevel> lines;
    for (const CacheLevel& cache : levels) {
        int level = level_of(cache.label);
        if (level == 0) {  // not a label read_cache_levels makes: kept as it is
            lines.push_back(cache);
            continue;
        }
        auto same =
            std::find_if(largest.begin(), largest.end(), [&](const auto& l) { return l.first == level; });
        if (same == largest.end())
            largest.push_back({level, cache.size_kb});
        else
            same->second = std::max(same->second, cache.size_kb);
    }
    for (const auto& [level, size_kb] : largest)
        lines.push_back(line_at(level, size_kb));
    std::stable_sort(lines.begin(), lines.end(),
                     [](const CacheLevel& a, const CacheLevel& b) { return a.size_kb < b.size_kb; });
    return lines;
}

std::vector<CacheLevel> given_cache_lines(const std::vector<int64_t>& sizes_kb)
{
    std::vector<CacheLevel> lines;
    lines.reserve(sizes_kb.size());
    for (size_t i = 0; i < sizes_kb.size(); ++i)
        lines.push_back(line_at(static_cast<int>(i + 1), sizes_kb[i]));
    return lines;
}
