// latladder-huge over a short ladder with a small load count, for the tests.
// LATLADDER_TEST_SIZES holds the sizes in KiB, comma-separated (default
// "2,2048,4096").
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "latladder/driver.h"
#include "latladder/option_scan.h"
#include "latladder_huge/huge_region_test.h"

int main(int argc, char* argv[])
{
    const char* text = std::getenv("LATLADDER_TEST_SIZES");
    std::string sizes_text = text ? text : "2,2048,4096";
    std::vector<int32_t> sizes;
    size_t at = 0;
    while (at < sizes_text.size()) {
        size_t comma = sizes_text.find(',', at);
        if (comma == std::string::npos)
            comma = sizes_text.size();
        sizes.push_back(std::stoi(sizes_text.substr(at, comma - at)));
        at = comma + 1;
    }
    if (!scan_options(argc, argv).refused)
        probe_huge_pages();
    return run_ladder(argc, argv, sizes, 1000, RunHugeTest);
}
