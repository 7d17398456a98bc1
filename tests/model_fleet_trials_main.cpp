// Prints the fleet's judgement on the model fleets of model_fleet_trials.h:
//   model_fleet_trials [SEEDS [CLEAN_FLEETS]]
// per shape and noise, of each trial how many planted machines were named,
// how many for their cause, how many told to repeat a run no rerun changes,
// and how many clean machines were named. The defaults: 10 seeds, 20 clean
// fleets of 100 machines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model_fleet_trials.h"

namespace {

void print(const char* trial, size_t shape, double noise, const TrialCount& c)
{
    std::printf(
        "%-28s shape %zu  noise %.0f%%  fleets %3zu  planted %4zu  named %4zu  cause %4zu  repeat %3zu"
        "  clean %6zu  false %3zu\n",
        trial, shape + 1, noise * 100, c.fleets, c.planted, c.named, c.cause, c.repeat, c.clean,
        c.false_named);
}

}  // namespace

int main(int argc, char* argv[])
{
    const uint64_t seeds = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10;
    const uint64_t clean = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20;
    for (size_t shape = 0; shape < 3; ++shape)
        for (double noise : {0.02, 0.05}) {
            print("half the last cache", shape, noise, half_last_cache_trial(shape, noise, seeds, false));
            print("half the last cache, given", shape, noise,
                  half_last_cache_trial(shape, noise, seeds, true));
            print("ten of 100 on huge pages", shape, noise, huge_pages_trial(shape, noise, seeds));
            print("ten of 60 a quarter of L2", shape, noise, quarter_l2_trial(shape, noise, seeds));
            print("8-12, memory 1.25x", shape, noise, small_slow_memory_trial(shape, noise, seeds));
            print("8-12, two 2x", shape, noise, small_two_slow_trial(shape, noise, seeds));
            print("clean, 100 each", shape, noise, clean_trial(shape, noise, 100, clean, false));
            print("clean, 100 each, given", shape, noise, clean_trial(shape, noise, 100, clean / 4, true));
            std::fflush(stdout);
        }
    return 0;
}
