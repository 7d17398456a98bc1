// latladder-plot as a user runs it, where Windows differs from others: its
// devices and the cache sizes it reports.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.h"

namespace fs = std::filesystem;

namespace {

const std::string kRealRun = std::string(TEST_DATA_DIR) + "/zen3-run.csv";

}  // namespace

TEST(PlotOutputWindows, TheNullDeviceIsWrittenToAndNoFileIsMade)
{
    fs::path folder = fs::temp_directory_path() / "latladder-plot-windows";
    fs::create_directories(folder);
    ProcessOptions in_folder;
    in_folder.working_directory = folder.string();
    for (const char* device : {"NUL", "nul"}) {
        ProcessResult run = run_process({PLOT_BIN, "-o", device, kRealRun}, in_folder);
        EXPECT_EQ(run.exit_status, 0) << device << ": " << run.err;
        EXPECT_EQ(run.err, "") << device;
        EXPECT_TRUE(fs::is_empty(folder)) << device << ": a file was made";
    }
    fs::remove_all(folder);
}

TEST(PlotOutputWindows, CachesAreThoseWindowsReports)
{
    ProcessResult run = run_process({PLOT_BIN, "--caches", kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(">L1d "), std::string::npos) << "no first-level data cache marked";
}
