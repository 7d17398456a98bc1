// latladder-huge: latladder's ladder, with each region's block on huge
// pages, so that a walk's time is the memory's and not that of walking the
// page tables.
#include "huge_region_test.h"
#include "latladder/driver.h"
#include "latladder/ladder.h"
#include "latladder/option_scan.h"

int main(int argc, char* argv[])
{
    // An option is refused before anything else; the driver says so.
    if (!scan_options(argc, argv).refused)
        probe_huge_pages();
    return run_ladder(argc, argv, default_test_sizes, default_iterations, RunHugeTest);
}
