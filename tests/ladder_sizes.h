// The short ladder a test asks the small ladder programs for.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The region sizes in KiB that LATLADDER_TEST_SIZES holds, comma-separated,
// or those of `fallback` when it is not set.
inline std::vector<int32_t> test_ladder_sizes(const char* fallback)
{
    const char* text = std::getenv("LATLADDER_TEST_SIZES");
    std::string sizes_text = text ? text : fallback;
    std::vector<int32_t> sizes;
    size_t at = 0;
    while (at < sizes_text.size()) {
        size_t comma = sizes_text.find(',', at);
        if (comma == std::string::npos)
            comma = sizes_text.size();
        sizes.push_back(std::stoi(sizes_text.substr(at, comma - at)));
        at = comma + 1;
    }
    return sizes;
}
