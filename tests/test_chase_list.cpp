#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chase_cycle.h"
#include "latladder/chase_list.h"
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
