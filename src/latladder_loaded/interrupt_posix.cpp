// POSIX: a handler that writes its line and ends the process, both
// async-signal-safe.
#include <signal.h>
#include <unistd.h>

#include "interrupt.h"

namespace {

constexpr char kInterrupted[] = "\nlatladder-loaded: interrupted; the rows written so far are kept\n";

void end_now(int)
{
    ssize_t written = write(STDERR_FILENO, kInterrupted, sizeof kInterrupted - 1);
    (void)written;
    _exit(130);
}

}  // namespace

void end_on_interrupt()
{
    struct sigaction action = {};
    action.sa_handler = end_now;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
