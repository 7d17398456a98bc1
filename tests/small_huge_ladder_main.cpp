// latladder-huge over a short ladder with a small load count, for the tests.
// LATLADDER_TEST_SIZES holds the sizes in KiB, comma-separated (default
// "2,2048,4096").
#include "latladder/driver.h"
#include "latladder/option_scan.h"
#include "latladder_huge/huge_region_test.h"
#include "ladder_sizes.h"

int main(int argc, char* argv[])
{
    if (!scan_options(argc, argv).refused)
        probe_huge_pages();
    return run_ladder(argc, argv, test_ladder_sizes("2,2048,4096"), 1000, RunHugeTest);
}
