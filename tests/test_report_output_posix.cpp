// latladder-report's output on POSIX systems: a device that is full, and a
// terminal for its input and output.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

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

TEST(ReportOutput, ATerminalAsStandardInputOfDashIsReadToItsEndAndIsNoInputFile)
{
    // One terminal for both: no file that the output could overwrite, so
    // no refusal; its lines are read up to the end of input (Ctrl-D).
    int terminal = -1, device = -1;
    char name[256] = {};
    if (openpty(&terminal, &device, name, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    // Neither end is the report's but by the name of the terminal.
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    fcntl(device, F_SETFD, FD_CLOEXEC);
    termios mode{};
    ASSERT_EQ(tcgetattr(device, &mode), 0);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(device, TCSANOW, &mode), 0);
    const std::string typed =
        "Region,Latency (ns)\n2,1.5\n4,1.6\n8,4\n" + std::string(1, static_cast<char>(mode.c_cc[VEOF]));
    ASSERT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    ProcessOptions on_terminal;
    on_terminal.stdin_path = name;
    on_terminal.stdout_path = name;
    // A report that waits for more after the end of input would wait for
    // ever: after a while this hangs the terminal up instead, and the
    // report fails.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!ended.wait_for(held, std::chrono::seconds(20), [&] { return done; })) {
            close(terminal);
            terminal = -1;
        }
    });
    ProcessResult run = report({"--regions", "-"}, on_terminal);
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    ended.notify_one();
    guard.join();
    std::string shown;
    if (terminal >= 0) {
        fcntl(terminal, F_SETFL, fcntl(terminal, F_GETFL) | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<size_t>(n));
        close(terminal);
    }
    close(device);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(shown.find("region  stdin median"), std::string::npos) << shown;
    EXPECT_NE(shown.find("    8K"), std::string::npos) << shown;
}
