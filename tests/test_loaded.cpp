// latladder-loaded in-process: which cores chase and load, the chase's list
// and walk, and what a step counts over the walk's window.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "latladder/chase_list.h"
#include "latladder/ladder.h"
#include "latladder/region_test.h"
#include "latladder/threads.h"
#include "latladder_loaded/core_list.h"
#include "latladder_loaded/core_plan.h"
#include "latladder_loaded/load_buffers.h"
#include "latladder_loaded/loaded_chase.h"
#include "latladder_loaded/loaded_cores.h"
#include "latladder_loaded/loaded_step.h"

// plan_cores gives the chase the first usable core and shares out the rest. A core listed as a
// sibling goes to idle_siblings, or to load_cores when load_siblings is set, so {4, 5, 6, 12} with
// sibling 12 loads on 5,6 in one case and on 5,6,12 in the other.
TEST(LoadedCores, TheFirstChasesTheOthersLoadItsSiblingsIdleUnlessAsked)
{
    struct Case {
        std::vector<unsigned> cores, siblings;
        bool load_siblings;
        unsigned chase;
        std::vector<unsigned> loads, idle;
        std::string text;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {}, false, 0, {1, 2, 3}, {}, "the chase on core 0, 3 load threads on cores 1-3"},
        {{4, 5, 6, 12},
         {12},
         false,
         4,
         {5, 6},
         {12},
         "the chase on core 4 (its sibling 12 left idle), 2 load threads on cores 5,6"},
        {{4, 5, 6, 12}, {12}, true, 4, {5, 6, 12}, {}, "the chase on core 4, 3 load threads on cores 5,6,12"},
        {{2, 9}, {}, false, 2, {9}, {}, "the chase on core 2, 1 load thread on core 9"},
    };
    for (const Case& c : cases) {
        CorePlan plan = plan_cores(c.cores, c.siblings, c.load_siblings);
        EXPECT_EQ(plan.refusal, "") << c.text;
        EXPECT_EQ(plan.chase_core, c.chase) << c.text;
        EXPECT_EQ(plan.load_cores, c.loads) << c.text;
        EXPECT_EQ(plan.idle_siblings, c.idle) << c.text;
        // The text follows the plan: one load core gives "1 load thread", and the sibling note
        // appears only where a sibling is left idle.
        EXPECT_EQ(core_plan_text(plan), c.text);
    }
}

TEST(LoadedCores, FewerThanTwoOrNoneLeftToLoadIsARefusal)
{
    // With a single core the count is what refuses the plan, and the message names that core.
    EXPECT_EQ(
        plan_cores({3}, {}, false).refusal,
        "needs two usable cores at least, one to chase and one to load; this process may use 1 (core 3): "
        "give it more (taskset -c 0-7, say)");
    // An empty list has no core to name, so only the count in the message is matched.
    EXPECT_NE(plan_cores({}, {}, false).refusal.find("may use 0"), std::string::npos);
    EXPECT_EQ(
        plan_cores({0, 8}, {8}, false).refusal,
        "no core is left to load: the usable cores other than the chase's (core 0) are its SMT siblings (8); "
        "give it more cores, or --load-siblings to load on them");
    // The same two cores pass once siblings may load, because core 8 is then left to load on.
    EXPECT_EQ(plan_cores({0, 8}, {8}, true).refusal, "");
}

TEST(LoadedCores, ListsReadAndWrittenAsLinuxWritesThem)
{
    // The trailing newline must not spoil the last range, 10-11.
    EXPECT_EQ(parse_core_list("0-3,8,10-11\n"), (std::vector<unsigned>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(parse_core_list("5"), (std::vector<unsigned>{5}));
    // An item that is no number and a range that runs backwards are dropped one at a time, and the
    // 7 after them is still read.
    EXPECT_EQ(parse_core_list("x,2-1,7"), (std::vector<unsigned>{7}));
    EXPECT_EQ(core_list_text({1, 2, 3, 5}), "1-3,5");
    // A dash needs three cores in a row: 7, 8, 9 become 7-9, while the pair 1, 2 keeps its comma.
    EXPECT_EQ(core_list_text({1, 2, 7, 8, 9}), "1,2,7-9");
    EXPECT_EQ(core_list_text({}), "");
}

TEST(LoadBuffers, FourTimesTheLargestCacheInWholeChunks)
{
    MachineCaches caches{std::vector<CacheLevel>{{"L1d 48K", 48}, {"L3 32M", 32768}, {"L2 1M", 1024}}, ""};
    // The largest cache is found by its size and not its place in the list: the L3 stands between
    // the two smaller ones.
    EXPECT_EQ(default_buffer_kb(caches), 4 * 32768u);
    // 4 * 1535 is exactly 6140, so an odd cache size comes through without rounding.
    EXPECT_EQ(default_buffer_kb(MachineCaches{std::vector<CacheLevel>{{"L2 1535K", 1535}}, ""}), 6140u);
    // With no cache levels there is nothing to multiply, so the fixed fallback is used.
    EXPECT_EQ(default_buffer_kb(MachineCaches{std::nullopt, "no sysfs"}), kFallbackBufferKb);
}

TEST(LoadedChase, TheListIsTheOneTheLaddersRunBuildsForTheRegion)
{
    // The ladder builds its lists one after another from one generator: the
    // loaded run's list at a region must be the very one the ladder walks
    // there, not a fresh generator's.
    for (uint32_t region_kb : {2u, 4u, 96u, 512u}) {
        // One source serves all the sizes up to the region, so the list at 96 KiB depends on the
        // draws made for the smaller ones. Starting it afresh inside the inner loop would give
        // another list.
        DrawSource source;
        init_draw_source(source);
        std::vector<uint32_t> ladders;
        for (int32_t size : default_test_sizes) {
            // 256 entries of four bytes make 1 KiB, so the 2 KiB region has 512 entries.
            std::vector<uint32_t> list(size_t(size) * 256);
            build_chase_list(list.data(), static_cast<uint32_t>(list.size()), source);
            if (static_cast<uint32_t>(size) == region_kb) {
                ladders = list;
                break;
            }
        }
        ChaseRegion region = build_chase_region(region_kb, false);
        EXPECT_TRUE(std::equal(ladders.begin(), ladders.end(), region.entries)) << region_kb << " KiB";
        release_chase_region(region);
    }
}

TEST(LoadedStep, TheIdleStepIsTheLaddersWalkWithNoLoadThread)
{
    ChaseRegion region = build_chase_region(64, false);
    uint64_t loads = scale_iterations(64, 1000);
    std::atomic<int> load_calls{0};
    // The step's first field, true, marks it idle. It is still handed the usable cores, so it is
    // the flag and not a lack of cores that keeps load threads away.
    StepOutcome idle = run_step(
        LoadStep{true, LoadMix::reads, 0}, affinity_cores(), 0,
        [&] { return timed_walk(region.entries, loads); },
        [&](unsigned, LoadCount& count, const std::atomic<bool>&) {
            ++load_calls;
            count.bytes.store(1);
        });
    // Walking the same entries for the same number of loads must end at the same place with the
    // same sum, whatever the timing was.
    ChaseWalk ladders = walk_chase_list(region.entries, loads);
    EXPECT_EQ(load_calls.load(), 0);
    EXPECT_EQ(idle.load_threads, 0u);
    EXPECT_EQ(idle.window_bytes, 0u);
    EXPECT_EQ(idle.bandwidth_gbs, 0.0);
    EXPECT_EQ(idle.chase.loads, loads);
    EXPECT_EQ(idle.chase.walk.current, ladders.current);
    EXPECT_EQ(idle.chase.walk.sum, ladders.sum);
    // The latency is worked out again from the walk's own clock readings, so exact equality can be
    // asked for.
    EXPECT_EQ(idle.latency_ns, latency_ns(idle.chase.start, idle.chase.end, loads));
    release_chase_region(region);
}

TEST(LoadedStep, TheBandwidthIsWhatTheLoadsMovedDuringTheTimedWalkOverItsTime)
{
    // Fake loads that count 1000 bytes as they start, 3 MB while the walk
    // runs and 5000 once told to stop: only the 3 MB of each fall inside
    // the window.  The fake walk takes 1.5 s by its clock readings.
    std::vector<unsigned> cores(3, affinity_cores().front());
    // The loads wait for this flag before they count their 3 MB, so none of it can come before the
    // walk has begun.
    std::atomic<bool> walking{false};
    // The chase waits for all three loads to raise this, so none of the 3 MB can come after the
    // walk has returned.
    std::atomic<unsigned> counted{0};
    auto load = [&](unsigned, LoadCount& count, const std::atomic<bool>& stop) {
        // The count is a running total, stored whole: 1000, then 3001000, then 3006000. The
        // window's share is the difference between two readings, 3000000 for a thread.
        count.bytes.store(1000);
        while (!walking.load())
            yield_processor();
        count.bytes.store(1000 + 3000000);
        ++counted;
        while (!stop.load())
            yield_processor();
        count.bytes.store(1000 + 3000000 + 5000);
    };
    auto chase = [&] {
        walking.store(true);
        while (counted.load() < 3)
            yield_processor();
        // The readings are seconds and microseconds: from 10.25 s to 11.75 s is 1.5 s, for 300000
        // loads.
        return TimedWalk{{7, 9}, {10, 250000}, {11, 750000}, 300000};
    };
    StepOutcome step = run_step(LoadStep{false, LoadMix::reads, 0}, cores, 0, chase, load);
    EXPECT_EQ(step.load_threads, 3u);
    EXPECT_EQ(step.window_bytes, 9000000u);
    // Bytes per nanosecond are the same number as GB/s, here 0.006. The latency below is 1.5e9 ns
    // over 300000 loads, or 5000 ns.
    EXPECT_DOUBLE_EQ(step.bandwidth_gbs, 9000000.0 / 1.5e9);
    EXPECT_DOUBLE_EQ(step.latency_ns, 1.5e9 / 300000);
    EXPECT_EQ(step.chase.walk.sum, 9u);
}

TEST(LoadStream, ReadsAndWritesAreCountedAndTheWritesLand)
{
    // A buffer of two chunks streamed until a chunk has been counted: the
    // count is whole chunks of reads, or of reads and writes, and only the
    // written mix changes the buffer, each word by one a pass.
    for (LoadMix mix : {LoadMix::reads, LoadMix::reads_writes}) {
        std::vector<uint64_t> words(2 * kLoadChunkBytes / 8, 5);
        LoadCount count;
        std::atomic<bool> stop{false};
        // The thread's function captures nothing and gets one raw pointer, so the locals it needs
        // travel in this struct. They must outlive the thread, which the join below ensures.
        struct Context {
            std::vector<uint64_t>* words;
            LoadMix mix;
            LoadCount* count;
            std::atomic<bool>* stop;
        } context{&words, mix, &count, &stop};
        std::vector<unsigned> core{affinity_cores().front()};
        LoadThreads thread;
        thread.start(
            core,
            [](void* raw, unsigned) {
                auto* c = static_cast<Context*>(raw);
                stream_load({c->words->data(), c->words->size()}, c->mix, 0, *c->count, *c->stop);
            },
            &context);
        // Stopping before anything was counted could leave no whole chunk to check.
        while (count.bytes.load() == 0)
            yield_processor();
        stop.store(true);
        // The words are plain integers, so they may be read here only once the thread that writes
        // them has ended.
        thread.join();
        // In the mixed stream a chunk counts twice, once as read and once as written.
        uint64_t chunk = mix == LoadMix::reads ? kLoadChunkBytes : 2 * kLoadChunkBytes;
        uint64_t chunks = count.bytes.load() / chunk;
        EXPECT_EQ(count.bytes.load() % chunk, 0u);
        EXPECT_GE(chunks, 1u);
        // The stream goes round the two chunks in turn, starting with the first. After 5 chunks
        // the first has had 3 passes and the second 2, so written words stand at 8 and 7.
        uint64_t passes_first = (chunks + 1) / 2, passes_second = chunks / 2;
        uint64_t add = mix == LoadMix::reads ? 0 : 1;
        EXPECT_EQ(words.front(), 5 + add * passes_first);
        EXPECT_EQ(words.back(), 5 + add * passes_second);
    }
}
