// The region test's steps, whatever its blocks' source: obtain, build, vouch
// for the block, walk, release, notice.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chase_cycle.h"
#include "latladder/region_test.h"

namespace {

// A source that writes down what it is asked to do, and what the block
// holds at each step.
struct RecordingBlocks {
    struct Block {
        uint32_t* entries;
        std::vector<uint32_t>* storage;
    };
    static inline std::vector<std::string> steps;

    static Block obtain(uint32_t size_kb)
    {
        steps.push_back("obtain " + std::to_string(size_kb));
        auto* storage = new std::vector<uint32_t>(size_t{size_kb} * 256, 0);
        return {storage->data(), storage};
    }
    static void vouch(const Block& block)
    {
        steps.push_back(is_single_cycle(*block.storage) ? "vouch for a built list"
                                                        : "vouch for an unbuilt list");
    }
    static void release(const Block& block)
    {
        steps.push_back("release");
        std::fputs("released\n", stdout);
        delete block.storage;
    }
};

}  // namespace

TEST(RegionTestSteps, TheSourceIsAskedInOrderAndTheNoticeComesLast)
{
    struct Case {
        uint32_t size_kb;
        uint64_t iterations;
        const char* out;
    };
    const Case cases[] = {
        {2, 0, "released\nsum == 0 (?)\n"},
        {4, 100, "released\n"},
    };
    for (const Case& c : cases) {
        RecordingBlocks::steps.clear();
        testing::internal::CaptureStdout();
        float latency = run_region_test<RecordingBlocks>(c.size_kb, c.iterations);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.size_kb;
        const std::vector<std::string> steps = {"obtain " + std::to_string(c.size_kb),
                                                "vouch for a built list", "release"};
        EXPECT_EQ(RecordingBlocks::steps, steps) << c.size_kb;
        EXPECT_EQ(std::isfinite(latency), c.iterations > 0) << latency;
    }
}
