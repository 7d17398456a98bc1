// latladder-report's output on POSIX systems: a device that is full.
#include <string>

#include <gtest/gtest.h>

#include "run_process.h"

namespace {

const std::string kRealRun = std::string(TEST_DATA_DIR) + "/zen3-run.csv";

ProcessResult report(std::vector<std::string> args, const ProcessOptions& options = {})
{
    args.insert(args.begin(), REPORT_BIN);
    return run_process(args, options);
}

}  // namespace

TEST(ReportOutput, AReportThatCannotBeWrittenIsStatus2)
{
    ProcessResult to_device = report({"-o", "/dev/full", kRealRun});
    EXPECT_EQ(to_device.exit_status, 2);
    EXPECT_EQ(to_device.err, "latladder-report: cannot write /dev/full: No space left on device\n");

    ProcessOptions full_stdout;
    full_stdout.stdout_path = "/dev/full";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--format", "json", kRealRun},
                                                 {"--regions", kRealRun},
                                                 {"--help"},
                                                 {"--version"}}) {
        ProcessResult run = report(args, full_stdout);
        EXPECT_EQ(run.exit_status, 2) << args[0];
        EXPECT_EQ(run.err, "latladder-report: cannot write to standard output: No space left on device\n")
            << args[0];
    }
}
