// The helper threads of the list builds: every index runs once, all told
// the same count, and the barrier holds every thread until all have come.
#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "latladder/threads.h"

TEST(Threads, EveryIndexRunsOnceAndAllKnowHowManyTheyAre)
{
    for (unsigned count : {1u, 2u, 5u}) {
        std::vector<std::atomic<unsigned>> runs(count);
        std::vector<unsigned> told(count, 0);
        auto task = [&](unsigned index, unsigned threads) {
            runs[index].fetch_add(1);
            told[index] = threads;
        };
        run_on_threads(count, task);
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1u) << "index " << i << " of " << count;
            EXPECT_EQ(told[i], count) << "index " << i << " of " << count;
        }
    }
    EXPECT_GE(usable_processors(), 1u);
}

TEST(SpinBarrier, NoThreadGoesOnBeforeAllHaveArrived)
{
    // Round after round, each thread writes its round number, waits, and
    // reads everyone's: a barrier that let a thread through early would
    // show it a round number from before.
    const unsigned count = 4;
    const unsigned rounds = 2000;
    std::vector<std::atomic<unsigned>> written(count);
    std::atomic<unsigned> stale{0};
    SpinBarrier barrier;
    auto task = [&](unsigned index, unsigned threads) {
        for (unsigned round = 1; round <= rounds; ++round) {
            written[index].store(round, std::memory_order_relaxed);
            barrier.arrive_and_wait(threads);
            for (unsigned other = 0; other < threads; ++other)
                if (written[other].load(std::memory_order_relaxed) < round)
                    stale.fetch_add(1);
            barrier.arrive_and_wait(threads);
        }
    };
    run_on_threads(count, task);
    EXPECT_EQ(stale.load(), 0u);
}
