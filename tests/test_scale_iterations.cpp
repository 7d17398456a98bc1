/*
 * Checks that scale_iterations gives ten times the base at 1 KiB, half as many loads for a size
 * sixteen times larger, and none for a base of 0.
 */
#include <gtest/gtest.h>

#include "latladder/region_test.h"

TEST(ScaleIterations, FallsWithTheFourthRootOfTheSize)
{
    struct Case {
        uint32_t size_kb;
        uint64_t loads;
    };
    // At 2 KiB, 1000000000 / 2^(1/4) is 840896415.25, less its fraction.
    const Case cases[] = {
        {1, 1000000000},   {2, 840896415},    {16, 500000000},     {256, 250000000},
        {4096, 125000000}, {65536, 62500000}, {1048576, 31250000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale_iterations(c.size_kb, 100000000), c.loads) << c.size_kb << " KiB";
}

TEST(ScaleIterations, ZeroBaseGivesNoLoads)
{
    for (uint32_t size_kb : {1u, 2u, 24567u, 1048576u, 4194303u})
        EXPECT_EQ(scale_iterations(size_kb, 0), 0u) << size_kb << " KiB";
}
