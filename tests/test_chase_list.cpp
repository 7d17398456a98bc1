#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chase_cycle.h"
#include "latladder/chase_list.h"
#include "latladder/chase_list_window.h"
#include "run_process.h"

namespace {

// Hands out a fixed sequence of draws and counts what was taken.
struct ScriptedDraws {
    std::vector<int> values;
    size_t taken = 0;
    int operator()() { return values[taken++ % values.size()]; }
};

std::vector<uint32_t> build_scripted(uint32_t list_size, ScriptedDraws& draws)
{
    std::vector<uint32_t> A(list_size);
    build_chase_list_with(A.data(), list_size, draws);
    return A;
}

}  // namespace

TEST(ChaseList, FourEntriesFollowTheTopDownPass)
{
    // iter 3 swaps A[3] with A[r mod 2], iter 2 swaps A[2] with A[0] (a draw
    // is still taken), iter 1 swaps A[1] with A[0] without one.
    struct Case {
        int first_draw;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {6, {1, 2, 3, 0}},
        {7, {3, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        ScriptedDraws draws{{c.first_draw, 12345}};
        std::vector<uint32_t> A = build_scripted(4, draws);
        EXPECT_EQ(A, c.expected) << "first draw " << c.first_draw;
        EXPECT_EQ(draws.taken, 2u);
        EXPECT_TRUE(is_single_cycle(A));
    }
}

TEST(ChaseList, IsOneCycleWhateverTheDraws)
{
    // Degenerate generators, each at several sizes: the partner always lies
    // below iter - 1, so the result is one cycle and no entry points at itself.
    const std::vector<std::vector<int>> generators = {
        {0}, {1}, {INT_MAX}, {RAND_MAX, 0, 3}, {2, 7, 1, 8, 2, 8},
    };
    for (const auto& values : generators) {
        for (uint32_t list_size : {2u, 3u, 5u, 512u, 1000u}) {
            ScriptedDraws draws{values};
            std::vector<uint32_t> A = build_scripted(list_size, draws);
            EXPECT_TRUE(is_single_cycle(A)) << list_size << " entries";
            EXPECT_FALSE(has_fixed_point(A)) << list_size << " entries";
            EXPECT_EQ(draws.taken, list_size - 2u);
        }
    }
}

TEST(ChaseList, RealRegionsAreSingleCycles)
{
    DrawSource source;
    init_draw_source(source);
    for (uint32_t size_kb : {2u, 12u, 600u, 4096u}) {
        std::vector<uint32_t> A(size_t{size_kb} * 256);
        build_chase_list(A.data(), static_cast<uint32_t>(A.size()), source);
        EXPECT_TRUE(is_single_cycle(A)) << size_kb << " KiB";
        EXPECT_FALSE(has_fixed_point(A)) << size_kb << " KiB";
    }
}

TEST(ChaseList, TakesListSizeMinusTwoDrawsFromTheGenerator)
{
    // The generator's next value shows how many draws the build took.
    for (uint32_t list_size : {2u, 3u, 512u, 1000u}) {
        DrawSource counted;
        init_draw_source(counted);
        for (uint32_t i = 0; i + 2 < list_size; ++i)
            next_draw(counted);

        DrawSource source;
        init_draw_source(source);
        std::vector<uint32_t> A(list_size);
        build_chase_list(A.data(), list_size, source);
        EXPECT_EQ(next_draw(source), next_draw(counted)) << list_size << " entries";
    }
}

TEST(ChaseList, FastConstructionBuildsThePlainPassesLists)
{
    // Sizes around the block of steps drawn ahead, and lists one after
    // another sharing the generator, as the regions of a run do.
    DrawSource fast_draws, plain_draws;
    init_draw_source(fast_draws);
    init_draw_source(plain_draws);
    for (uint32_t list_size :
         {2u, 3u, 4u, 5u, 63u, 64u, 65u, 66u, 67u, 129u, 130u, 512u, 1000u, 65536u, 1u << 20}) {
        std::vector<uint32_t> fast(list_size), plain(list_size);
        build_chase_list(fast.data(), list_size, fast_draws);
        build_chase_list_with(plain.data(), list_size, [&] { return next_draw(plain_draws); });
        ASSERT_EQ(fast, plain) << list_size << " entries";
        EXPECT_TRUE(is_single_cycle(fast)) << list_size << " entries";
    }
}

namespace {

// A generator of its own for the comparisons below: every list size gets a
// fresh, differently seeded sequence, so that many shapes of partners occur.
DrawSource seeded_source(uint32_t seed)
{
    DrawSource source;
    init_draw_source(source);
    for (uint32_t i = 0; i < seed % 97; ++i)
        next_draw(source);
    source.r[seed % 31] ^= seed * 2654435761u;
    return source;
}

// Sizes that are no region of the table, around the edges of the windows
// used below, and a million and one.
const uint32_t kOddSizes[] = {2,   3,   4,   5,   6,   7,   8,   9,    17,   63,    64,     65,
                              100, 255, 256, 257, 511, 512, 513, 1000, 4097, 65537, 1000001};

}  // namespace

TEST(ChaseList, WindowedBuildIsThePlainPassBitForBit)
{
    // Small windows cross many window edges on small lists; few buckets make
    // a partner chosen twice in one window common; a short tail leaves
    // partners inside the window for the last windows.  Each build must
    // also leave the generator where the plain pass leaves it.
    const ChaseWindow windows[] = {
        {.steps = 64, .bucket_bits = 2, .tail = 1},
        {.steps = 7, .bucket_bits = 0, .tail = 1},
        {.steps = 1000, .bucket_bits = 6, .tail = 3},
        {.steps = 1 << 16, .bucket_bits = 14, .tail = 1000},
        {},
    };
    uint32_t seed = 1;
    for (const ChaseWindow& window : windows) {
        for (uint32_t list_size : kOddSizes) {
            DrawSource windowed_draws = seeded_source(seed);
            DrawSource plain_draws = windowed_draws;
            ++seed;
            std::vector<uint32_t> windowed(list_size), plain(list_size);
            build_chase_list_window(
                windowed.data(), list_size, [&] { return next_draw(windowed_draws); }, window);
            build_chase_list_with(plain.data(), list_size, [&] { return next_draw(plain_draws); });
            ASSERT_EQ(windowed, plain) << list_size << " entries, windows of " << window.steps;
            EXPECT_EQ(next_draw(windowed_draws), next_draw(plain_draws)) << list_size << " entries";
        }
    }
}

TEST(ChaseList, WindowedBuildOnDegenerateDraws)
{
    // Generators that pile the partners into one or two of the 15 or 16
    // buckets that windows of 64 steps have on lists of 1000 and 4160
    // entries, or that choose the same few partners again and again.
    const std::vector<std::vector<int>> generators = {{0},       {0, 0, 70},   {70, 300, 0},
                                                      {INT_MAX}, {1, 1, 1, 2}, {2, 7, 1, 8, 2, 8}};
    const ChaseWindow window{.steps = 64, .bucket_bits = 4, .tail = 1};
    for (const auto& values : generators) {
        for (uint32_t list_size : {70u, 1000u, 4160u}) {
            ScriptedDraws windowed_draws{values};
            ScriptedDraws plain_draws{values};
            std::vector<uint32_t> windowed(list_size), plain(list_size);
            build_chase_list_window(windowed.data(), list_size, windowed_draws, window);
            build_chase_list_with(plain.data(), list_size, plain_draws);
            ASSERT_EQ(windowed, plain) << list_size << " entries, first draw " << values[0];
            EXPECT_EQ(windowed_draws.taken, list_size - 2u);
        }
    }
}

TEST(ChaseList, BenchmarksBuildIsThePlainPassOnOddSizes)
{
    // The construction the benchmark uses, on sizes no region has.
    uint32_t seed = 1000;
    for (uint32_t list_size : kOddSizes) {
        DrawSource fast_draws = seeded_source(seed++);
        DrawSource plain_draws = fast_draws;
        std::vector<uint32_t> fast(list_size), plain(list_size);
        build_chase_list(fast.data(), list_size, fast_draws);
        build_chase_list_with(plain.data(), list_size, [&] { return next_draw(plain_draws); });
        ASSERT_EQ(fast, plain) << list_size << " entries";
        EXPECT_EQ(next_draw(fast_draws), next_draw(plain_draws)) << list_size << " entries";
    }
}

TEST(ChaseList, WindowedBuildOnScriptedPartners)
{
    // Scripted draws: with windows of 4 steps and one bucket, a list of 12
    // entries has its first window at steps 11 .. 8.  Draws of 0 make every
    // one of them name partner 0, below the window: the four exchanges
    // must meet A[0] in step order.  Then partners inside the windows
    // (11 .. 8, 7 .. 4), and partners just at and just below a window's
    // lowest step.
    ChaseWindow window{.steps = 4, .bucket_bits = 0, .tail = 1};
    struct Case {
        const char* what;
        std::vector<int> draws;
    };
    const Case cases[] = {
        {"one partner chosen by a whole window", {0, 0, 0, 0, 5, 4, 3, 2, 1, 0}},
        {"partners inside the window", {9, 8, 3, 3, 5, 4, 0, 2, 1, 0}},
        {"partners at the window's lower edge", {8, 7, 7, 6, 4, 4, 2, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        ScriptedDraws windowed_draws{c.draws};
        ScriptedDraws plain_draws{c.draws};
        std::vector<uint32_t> windowed(12), plain(12);
        build_chase_list_window(windowed.data(), 12, windowed_draws, window);
        build_chase_list_with(plain.data(), 12, plain_draws);
        EXPECT_EQ(windowed, plain) << c.what;
        EXPECT_EQ(windowed_draws.taken, 10u) << c.what;
        EXPECT_TRUE(is_single_cycle(windowed)) << c.what;
    }
}

namespace {

// What a fresh process draws and builds, as chase_list_digest prints it.
std::string fresh_digests(std::vector<std::string> args)
{
    args.insert(args.begin(), CHASE_LIST_DIGEST_BIN);
    ProcessResult run = run_process(args);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    return run.out;
}

std::string read_fixture(const std::string& name)
{
    std::ifstream in(std::string(TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<std::string> kDigestSizes = {"fast", "2", "2", "4", "600", "2048", "16384"};

}  // namespace

TEST(ChaseList, FreshProcessesBuildTheSameListsOnEveryPlatform)
{
    // Two runs build identical lists for every region, and the sequence runs
    // on from one region to the next.  The fixture was written on Linux by
    // the plain pass over glibc's unseeded rand() ("chase_list_digest plain
    // 2 2 4 600 2048 16384; chase_list_digest rand 10000000"): every
    // platform's lists and draws must be bit for bit those.
    std::string fixture = read_fixture("chase_list_digests.txt");
    ASSERT_FALSE(fixture.empty());
    std::string lists = fresh_digests(kDigestSizes);
    std::string draws = fresh_digests({"draws", "10000000"});
    EXPECT_EQ(fresh_digests(kDigestSizes), lists);
    EXPECT_EQ(lists + draws, fixture);

    // The two 2 KiB lists differ: the second continues the sequence.
    std::string line1 = lists.substr(0, lists.find('\n'));
    std::string rest = lists.substr(lists.find('\n') + 1);
    EXPECT_NE(line1, rest.substr(0, rest.find('\n')));
}

#ifdef __GLIBC__
TEST(ChaseList, TheGeneratorIsGlibcsUnseededRand)
{
    // Here the C library's own rand() is at hand: the first 10 million
    // values, and the lists of the plain pass over it, in fresh processes.
    EXPECT_EQ(fresh_digests({"draws", "10000000"}), fresh_digests({"rand", "10000000"}));
    std::vector<std::string> plain = kDigestSizes;
    plain[0] = "plain";
    EXPECT_EQ(fresh_digests(kDigestSizes), fresh_digests(plain));
}
#endif
