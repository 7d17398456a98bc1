// The program with its standard streams held open as pipes: the closing wait
// seen while it lasts, and a reader that goes away.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "exec_program.h"

namespace {

struct Child {
    pid_t pid = -1;
    int to_stdin = -1;     // the write end of its standard input
    int from_stdout = -1;  // the read end of its standard output
};

// Starts `program` with both streams as pipes; standard error is inherited.
Child start(const char* program)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return {};
    Child child;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        signal(SIGPIPE, SIG_DFL);
        exec_program({program});
    }
    close(in[0]);
    close(out[1]);
    child.to_stdin = in[1];
    child.from_stdout = out[0];
    return child;
}

// Reads standard output until it ends with `tail`, at its end, or after
// `limit`; returns what was read.
std::string read_until(int fd, const std::string& tail, std::chrono::seconds limit)
{
    std::string text;
    auto give_up = std::chrono::steady_clock::now() + limit;
    while (!text.ends_with(tail) && std::chrono::steady_clock::now() < give_up) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// Reads what is left of standard output, up to its end.
std::string read_rest(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// Waits up to `limit` for the child to end; its wait status, or -1 if it is
// still running.
int wait_for(pid_t pid, std::chrono::milliseconds limit)
{
    auto give_up = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < give_up);
    return -1;
}

}  // namespace

TEST(ClosingWait, TheProgramWaitsAfterThePromptUntilOneCharacterComes)
{
    Child child = start(SMALL_LADDER_BIN);
    ASSERT_GT(child.pid, 0);
    std::string out =
        read_until(child.from_stdout, "\nPress the ENTER key to continue...", std::chrono::seconds(60));
    ASSERT_TRUE(out.starts_with("Region,Latency (ns)\n2,")) << out;
    ASSERT_TRUE(out.ends_with("\n\nPress the ENTER key to continue...")) << out;

    // The prompt is out and standard input is open but empty: it waits.
    if (int status = wait_for(child.pid, std::chrono::milliseconds(500)); status != -1) {
        close(child.to_stdin);
        close(child.from_stdout);
        FAIL() << "it ended without waiting, wait status " << status;
    }

    ASSERT_EQ(write(child.to_stdin, "y", 1), 1);
    int status = wait_for(child.pid, std::chrono::seconds(30));
    if (status == -1)
        kill(child.pid, SIGKILL), waitpid(child.pid, nullptr, 0);
    ASSERT_NE(status, -1) << "one character did not end the wait";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_rest(child.from_stdout), "") << "nothing after the prompt";
    close(child.to_stdin);
    close(child.from_stdout);
}

TEST(ClosingWait, AReaderThatGoesAwayEndsTheRunWithSigpipe)
{
    // As any Unix filter: `latladder | head -1` ends it by SIGPIPE when
    // head exits, with no message.
    Child child = start(LATLADDER_BIN);
    ASSERT_GT(child.pid, 0);
    close(child.from_stdout);
    int status = wait_for(child.pid, std::chrono::seconds(60));
    if (status == -1)
        kill(child.pid, SIGKILL), waitpid(child.pid, nullptr, 0);
    ASSERT_NE(status, -1) << "it went on writing to a pipe no one reads";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    close(child.to_stdin);
}
