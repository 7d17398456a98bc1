// The region test under the limits only POSIX systems can set in-process.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "latladder/region_test.h"
#include "run_process.h"

#ifndef LATLADDER_SANITIZE
static void run_1_gib_region_in_256_mib()
{
    rlimit limit{256ul << 20, 256ul << 20};
    setrlimit(RLIMIT_AS, &limit);
    RunTest(1048576, 1);
}

TEST(RunTestDeathTest, BlockThatCannotBeObtainedEndsTheRun)
{
    if (!process_memory_limit_enforced())
        GTEST_SKIP() << "this system does not hold a program to a memory limit";
    EXPECT_EXIT(run_1_gib_region_in_256_mib(), testing::ExitedWithCode(2),
                "^latladder: cannot allocate 1048576 KiB for the region test\n$");
}
#endif
