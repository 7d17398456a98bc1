#include "level_text.h"

#include <cmath>
#include <cstdio>

#include "caches/cache_sizes.h"

// Built in two steps: GCC 12 warns wrongly of an overlap in
// "L" + std::to_string(n).
std::string level_name(size_t index)
{
    std::string name = "L";
    name += std::to_string(index + 1);
    return name;
}

std::string size_text(double kb)
{
    return size_label(static_cast<int64_t>(kb));
}

std::string sentence_ns(double ns)
{
    char text[48];
    std::snprintf(text, sizeof text,
                  std::fabs(ns) >= 99.95       ? "%.0f"
                      : std::fabs(ns) >= 0.995 ? "%.1f"
                                               : "%.2f",
                  ns);
    return text;
}

std::string at_text(double ns, int64_t region_kb)
{
    return sentence_ns(ns) + " ns at " + size_label(region_kb);
}
