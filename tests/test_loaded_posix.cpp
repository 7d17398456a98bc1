// latladder-loaded on one core, and interrupted: a refusal, and the rows
// written before Ctrl-C kept as a whole file.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "exec_program.h"
#include "latladder_loaded/loaded_cores.h"
#include "loaded_row_form.h"
#include "run_process.h"

namespace {

// A file that cannot be opened reads as empty text, so the polling loop below may start before the
// child has created it.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(LoadedOneCore, IsRefusedWithWhatToDo)
{
    // The child inherits the mask of the thread that starts it.
    cpu_set_t all;
    // The full mask is saved first, so that the pinning can be undone.
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    ASSERT_TRUE(pin_to_core(affinity_cores().front()));
    ProcessResult run =
        run_process({LATLADDER_LOADED_BIN, "--region", "64K", "--loads", "1000", "--buffer", "64K"});
    // Restored before the checks: a failed one must not leave this process, and the tests that
    // follow in it, on one core.
    sched_setaffinity(0, sizeof all, &all);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "latladder-loaded: needs two usable cores at least, one to chase and one to load; this process "
              "may use 1 "
              "(core "
                  + std::to_string(affinity_cores().front()) + "): give it more (taskset -c 0-7, say)\n");
}

TEST(LoadedInterrupt, CtrlCEndsTheRunAndKeepsTheRowsWrittenWhole)
{
    if (affinity_cores().size() < 2)
        GTEST_SKIP() << "one usable core: the run is refused";
    // The process id keeps test processes running side by side out of each other's file.
    std::string path = testing::TempDir() + "loaded-interrupted-" + std::to_string(getpid()) + ".csv";
    pid_t child = fork();
    if (child == 0) {
        int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child's standard output becomes the file and its progress is thrown away. Both
        // redirections outlast the exec.
        dup2(out, 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        // Some 40 ms a step at 64 KiB: 15 steps take over half a second.
        exec_program({LATLADDER_LOADED_BIN, "--region", "64K", "--loads", "10000000", "--buffer", "64K",
                      "--warm-up-ms", "0"});
    }
    // A failed fork returns -1, and kill with -1 would signal every process this user may signal,
    // so the test must stop here.
    ASSERT_GT(child, 0);
    // Interrupted once the idle row and one loaded row are out.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Three newlines are the header, the idle row and one loaded row. The text starts out empty,
    // so there is at least one wait and one read, and the deadline ends a run that never writes.
    for (std::string text;
         std::count(text.begin(), text.end(), '\n') < 3 && std::chrono::steady_clock::now() < give_up;
         text = read_file(path))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The program has to catch the signal and exit by itself; dying of SIGINT would fail here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    // 130 is the shell's convention for an end by SIGINT, 128 + 2.
    EXPECT_EQ(WEXITSTATUS(status), 130);

    std::string text = read_file(path);
    // Removed as soon as it is read, before an assertion can return early and leave it behind.
    std::remove(path.c_str());
    ASSERT_FALSE(text.empty());
    // A final newline shows that the last row was not cut short.
    EXPECT_EQ(text.back(), '\n');
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Mix,Delay,Load threads,Bandwidth (GB/s),Latency (ns)");
    int rows = 0;
    while (std::getline(in, line)) {
        EXPECT_TRUE(loaded_row_form(line).ok) << line;
        ++rows;
    }
    EXPECT_GE(rows, 2);
    // Fewer than the full 15 rows shows that the signal ended the run and that it did not simply
    // finish.
    EXPECT_LT(rows, 15);
}
