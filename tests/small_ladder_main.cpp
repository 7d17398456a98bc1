// The latladder driver over a short ladder with a small load count, for the
// command-line tests.  LATLADDER_TEST_SIZES holds the sizes in KiB,
// comma-separated (default "2,4,8").
#include "latladder/driver.h"
#include "ladder_sizes.h"

int main(int argc, char* argv[])
{
    return run_ladder(argc, argv, test_ladder_sizes("2,4,8"), 1000);
}
