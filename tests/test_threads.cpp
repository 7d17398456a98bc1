// The helper threads of the list builds: every index runs once, all told
// the same count, and the barrier holds every thread until all have come;
// a failure on any thread comes back with every thread joined.
#include <atomic>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "latladder/chase_list_spread.h"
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

namespace {

struct TaskFailed {
    unsigned index;
};

}  // namespace

TEST(Threads, ATaskThatThrowsIsThrownOnceEveryThreadIsJoined)
{
    // Thrown on the calling thread or on a helper, with the others still
    // running: each index runs to its end, and the lowest index's failure
    // comes back to the caller, who may catch it.
    for (unsigned count : {1u, 2u, 5u}) {
        for (unsigned thrower = 0; thrower < count; ++thrower) {
            std::vector<std::atomic<unsigned>> finished(count);
            auto task = [&](unsigned index, unsigned) {
                if (index == thrower || index == thrower + 2)
                    throw TaskFailed{index};
                finished[index].store(1);
            };
            bool caught = false;
            try {
                run_on_threads(count, task);
            } catch (const TaskFailed& failed) {
                caught = true;
                EXPECT_EQ(failed.index, thrower) << count << " threads";
            }
            EXPECT_TRUE(caught) << count << " threads, index " << thrower << " throwing";
            for (unsigned i = 0; i < count; ++i)
                if (i != thrower && i != thrower + 2) {
                    EXPECT_EQ(finished[i].load(), 1u) << "index " << i << " of " << count;
                }
        }
    }
    // Out of memory on a helper, caught as a program would catch it.
    bool out_of_memory = false;
    try {
        auto task = [](unsigned index, unsigned) {
            if (index == 1)
                throw std::bad_alloc();
        };
        run_on_threads(3, task);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    EXPECT_TRUE(out_of_memory);
}

TEST(SpinBarrier, AThreadThatFailsLetsTheOthersGoFromTheBarrier)
{
    // The others wait at the barrier for a thread that never comes: they
    // are let go, and the caller gets the failure, not BarrierAbandoned.
    for (unsigned thrower : {0u, 1u, 3u}) {
        SpinBarrier barrier;
        auto task = [&](unsigned index, unsigned threads) {
            barrier.abandon_on_failure([&] {
                barrier.arrive_and_wait(threads);
                if (index == thrower)
                    throw TaskFailed{index};
                barrier.arrive_and_wait(threads);
                barrier.arrive_and_wait(threads);
            });
        };
        bool caught = false;
        try {
            run_on_threads(4, task);
        } catch (const TaskFailed& failed) {
            caught = true;
            EXPECT_EQ(failed.index, thrower);
        }
        EXPECT_TRUE(caught) << "index " << thrower << " throwing";
    }
}

namespace {

// The process's draws, but the draw numbered `failing` throws, as a list of
// the sweep that cannot grow would.
struct FailingDraws {
    SourceDraws draws;
    uint64_t failing;
    struct Cursor {
        SourceDraws::Cursor cursor;
        uint64_t next = 0;
        uint64_t failing = 0;
    };
    Cursor at(uint64_t first) const { return {draws.at(first), first, failing}; }
    static void take(Cursor& cursor, int32_t* out, uint32_t count)
    {
        if (cursor.failing >= cursor.next && cursor.failing < cursor.next + count)
            throw std::bad_alloc();
        SourceDraws::take(cursor.cursor, out, count);
        cursor.next += count;
    }
    static void skip(Cursor& cursor, uint64_t distance)
    {
        SourceDraws::skip(cursor.cursor, distance);
        cursor.next += distance;
    }
};

}  // namespace

TEST(Threads, AListBuildThatFailsOnAnyThreadThrowsWithEveryThreadJoined)
{
    // A failure in one thread's stretch of a window, while the others wait
    // at the barrier, and in the last steps, which the calling thread runs
    // alone.
    const ChaseWindow window{.steps = 1000, .bucket_bits = 6, .tail = 100};
    const uint32_t list_size = 5000;
    for (uint64_t failing : {0u, 10u, 400u, 999u, 2500u, 4950u}) {
        DrawSource source;
        init_draw_source(source);
        FailingDraws draws{SourceDraws{source}, failing};
        std::vector<uint32_t> list(list_size);
        EXPECT_THROW(build_chase_list_spread(list.data(), list_size, draws, 4, window), std::bad_alloc)
            << "draw " << failing;
    }
}
