// latladder: the average time of one dependent memory load, for a fixed
// ladder of working-set sizes from 2 KiB to 1 GiB, as CSV.
#include "driver.h"
#include "ladder.h"

int main(int argc, char* argv[])
{
    return run_ladder(argc, argv, default_test_sizes, default_iterations);
}
