/*
 * Scans the options before measuring anything, then measures the regions one at a time, each line
 * flushed before the next region starts.
 */
#include "driver.h"

#include <cstdio>

#include "option_scan.h"
#include "output.h"
#include "region_test.h"
#include "results/result_format.h"

int run_ladder(int argc, char* argv[], std::span<const int32_t> sizes_kb, uint64_t iterations,
               RegionTest region_test)
{
    OptionScan scan = scan_options(argc, argv);
    if (scan.refused) {
        // Refused whether or not the message could be written.
        std::printf("Unknown option '%c' provided.\n", scan.option);
        // Not out_format, which would exit with status 2 on a failed write; flush_output only
        // reports it.
        flush_output();
        return 1;
    }

    out_line(kResultHeader.data());
    for (int32_t size_kb : sizes_kb) {
        float latency = region_test(static_cast<uint32_t>(size_kb), iterations);
        // The temporary string lives until out_line returns, so the pointer stays valid.
        out_line(result_line(size_kb, static_cast<double>(latency)).c_str());
    }

    out_format("\n%s", kClosingPrompt.data());
    std::getchar();
    return 0;
}

int run_ladder(int argc, char* argv[], std::span<const int32_t> sizes_kb, uint64_t iterations)
{
    return run_ladder(argc, argv, sizes_kb, iterations, RunTest);
}
