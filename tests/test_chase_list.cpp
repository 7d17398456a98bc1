#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chase_cycle.h"
#include "chase_list.h"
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
    for (uint32_t size_kb : {2u, 12u, 600u, 4096u}) {
        std::vector<uint32_t> A(size_kb * 256);
        build_chase_list(A.data(), static_cast<uint32_t>(A.size()));
        EXPECT_TRUE(is_single_cycle(A)) << size_kb << " KiB";
        EXPECT_FALSE(has_fixed_point(A)) << size_kb << " KiB";
    }
}

TEST(ChaseList, TakesListSizeMinusTwoDrawsFromTheGenerator)
{
    // The generator's next value shows how many draws the build took.
    std::srand(1);
    for (int i = 0; i < 510; ++i)
        std::rand();
    int after_510 = std::rand();

    std::srand(1);
    std::vector<uint32_t> A(512);
    build_chase_list(A.data(), 512);
    EXPECT_EQ(std::rand(), after_510);
}

TEST(ChaseList, EveryFreshProcessBuildsTheSameLists)
{
    // The generator is never seeded: two runs build identical lists for
    // every region, and the sequence runs on from one region to the next.
    const std::vector<std::string> argv = {CHASE_LIST_DIGEST_BIN, "2", "2", "4", "600", "2048"};
    ProcessResult first = run_process(argv);
    ProcessResult second = run_process(argv);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    ASSERT_EQ(second.exit_status, 0) << second.err;
    EXPECT_EQ(first.out, second.out);

    // The two 2 KiB lists differ: the second one continues the sequence.
    std::string line1 = first.out.substr(0, first.out.find('\n'));
    std::string rest = first.out.substr(first.out.find('\n') + 1);
    std::string line2 = rest.substr(0, rest.find('\n'));
    EXPECT_NE(line1, line2);
}
