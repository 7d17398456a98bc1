// latladder-plot as a user runs it, where Windows differs from others: its
// devices and the cache sizes it reports.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "run_process.h"

namespace {

using PlotOutputWindows = PlotFolder;

}  // namespace

TEST_F(PlotOutputWindows, TheNullDeviceIsWrittenToAndNoFileIsMade)
{
    ProcessOptions in_folder;
    // Relative names resolve against this folder, so a program that took NUL for a plain file name
    // would leave a file where is_empty sees it.
    in_folder.working_directory = folder_.string();
    // Windows device names ignore case, so both spellings must reach the device.
    for (const char* device : {"NUL", "nul"}) {
        ProcessResult run = plot({"-o", device, kRealRun}, in_folder);
        EXPECT_EQ(run.exit_status, 0) << device << ": " << run.err;
        EXPECT_EQ(run.err, "") << device;
        EXPECT_TRUE(std::filesystem::is_empty(folder_)) << device << ": a file was made";
    }
}

TEST_F(PlotOutputWindows, CachesAreThoseWindowsReports)
{
    ProcessResult run = plot({"--caches", kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(">L1 "), std::string::npos) << "no first-level cache marked";
    // The space in ">L1 " already tells it from "L1d"; this search rules out a second label of
    // that form.
    EXPECT_EQ(run.out.find(">L1d "), std::string::npos) << "labelled unlike --cache-sizes";
}
