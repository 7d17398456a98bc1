// latladder-huge runs latladder's region test: the same steps, the same
// notice, the same table.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "huge_pages/huge_block.h"
#include "huge_pages_here.h"
#include "latladder/region_test.h"
#include "latladder_huge/huge_region_test.h"
#include "run_process.h"

TEST(HugeRegionTest, BelowOneHugePageItIsLatladdersTest)
{
    // No loads: only A[0] is read, the notice is written and the latency is
    // 0/0 or t/0, exactly as latladder's own test does it.
    using RegionTest = float (*)(uint32_t, uint64_t);
    // Both functions go through one pointer type and the same expectations, so a difference in
    // notice or result shows up as a failure of one of them.
    const RegionTest region_tests[] = {RunTest, RunHugeTest};
    for (RegionTest region_test : region_tests) {
        testing::internal::CaptureStdout();
        float latency = region_test(2, 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "sum == 0 (?)\n");
        EXPECT_TRUE(std::isnan(latency) || std::isinf(latency)) << latency;

        testing::internal::CaptureStdout();
        // With loads to do the sum is no longer 0, so no notice is printed, and dividing by 2000
        // instead of 0 gives a finite latency.
        latency = region_test(4, 2000);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(std::isfinite(latency) && latency >= 0) << latency;
    }
}

TEST(HugeRegionTest, OnHugePagesTheSameSteps)
{
    if (!huge_pages_expected_here())
        GTEST_SKIP() << "no huge pages here";
    // One whole huge page is the smallest region that has to lie on huge pages; anything below it
    // comes from the heap.
    auto page_kib = static_cast<uint32_t>(huge_page_size() / 1024);
    testing::internal::CaptureStdout();
    float latency = RunHugeTest(page_kib, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "sum == 0 (?)\n");
    EXPECT_TRUE(std::isnan(latency) || std::isinf(latency)) << latency;

    testing::internal::CaptureStdout();
    latency = RunHugeTest(page_kib * 2, 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(std::isfinite(latency) && latency >= 0) << latency;
}

namespace {

// The regions of a table, each line checked for its form.
std::vector<std::string> table_regions(const std::string& out)
{
    const std::string prompt = "\n\nPress the ENTER key to continue...";
    EXPECT_TRUE(out.starts_with("Region,Latency (ns)\n")) << out;
    EXPECT_TRUE(out.ends_with(prompt)) << out;
    // The added 1 keeps the first newline of the prompt, which ends the last row. A second one
    // would leave an empty line, and that would fail the comma check below.
    std::istringstream lines(out.substr(0, out.size() - prompt.size() + 1));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> regions;
    while (std::getline(lines, line)) {
        // The notice shares standard output with the table and may stand between rows, so it is
        // passed over rather than taken for a malformed row.
        if (line == "sum == 0 (?)")
            continue;
        size_t comma = line.find(',');
        EXPECT_NE(comma, std::string::npos) << line;
        std::string field = line.substr(comma + 1);
        char again[64];
        // Printing the parsed number again must give the same text. A field of 1.2346 comes back
        // unchanged, while 1.23456 would come back as 1.2346 and fail.
        std::snprintf(again, sizeof again, "%.5g", std::strtod(field.c_str(), nullptr));
        EXPECT_EQ(field, again) << "not written with %.5g: " << line;
        regions.push_back(line.substr(0, comma));
    }
    return regions;
}

}  // namespace

TEST(HugeRegionTest, ASmallLadderOnHugePagesGivesLatladdersTable)
{
    std::string page_kib = std::to_string(huge_page_size() / 1024);
    // Multiplies before halving, so the result stays whole: 2048 KiB pages give 3072. This size
    // needs a second huge page that it fills halfway.
    std::string page_and_a_half_kib = std::to_string(huge_page_size() / 1024 * 3 / 2);
    ProcessOptions options;
    options.env = {{"LATLADDER_TEST_SIZES", "2,8," + page_kib + "," + page_and_a_half_kib}};
    ProcessResult huge = run_process({SMALL_HUGE_LADDER_BIN}, options);
    // The program runs before the skip is decided. Status 2 is excused where no huge pages are
    // expected; where they are, it fails the assertion below, and a run that succeeds is checked
    // in either case.
    if (!huge_pages_expected_here() && huge.exit_status == 2)
        GTEST_SKIP() << "no huge pages here: " << huge.err;
    ASSERT_EQ(huge.exit_status, 0) << huge.err;
    EXPECT_EQ(huge.err, "");
    ProcessResult plain = run_process({SMALL_LADDER_BIN}, options);
    ASSERT_EQ(plain.exit_status, 0) << plain.err;

    const std::vector<std::string> regions = {"2", "8", page_kib, page_and_a_half_kib};
    // The region columns must match exactly. The latencies differ from run to run, so they are
    // checked for their form and not compared.
    EXPECT_EQ(table_regions(huge.out), regions);
    EXPECT_EQ(table_regions(plain.out), regions);
}

TEST(HugeRegionTest, AnOptionIsRefusedAsLatladderRefusesIt)
{
    ProcessResult run = run_process({SMALL_HUGE_LADDER_BIN, "-q"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "Unknown option 'q' provided.\n");
    EXPECT_EQ(run.err, "");
}

#ifndef _WIN32
TEST(HugeRegionTest, ItsMessagesBeginWithItsOwnName)
{
    // The driver's messages too, which it shares with latladder.
    ProcessOptions to_full;
    // Linux fails writes to /dev/full with "No space left on device", which gives a predictable
    // output error to look for.
    to_full.stdout_path = "/dev/full";
    ProcessResult refused = run_process({SMALL_HUGE_LADDER_BIN, "-q"}, to_full);
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, "latladder-huge: cannot write to standard output: No space left on device\n");
    to_full.env = {{"LATLADDER_TEST_SIZES", "2"}};
    ProcessResult run = run_process({SMALL_HUGE_LADDER_BIN}, to_full);
    EXPECT_EQ(run.exit_status, 2);
    // Just the prefix is checked, because on a machine without huge pages the refusal may come
    // before the failed write. Both messages must carry the program's own name.
    EXPECT_TRUE(run.err.starts_with("latladder-huge: ")) << run.err;
}
#endif
