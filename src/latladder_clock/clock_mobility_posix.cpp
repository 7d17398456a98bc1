// POSIX: the core this thread runs on from the scheduler, its mobility from
// Linux's files; elsewhere nothing is known.
#include <sched.h>

#include "latladder_clock/clock_mobility.h"

ClockMobility this_core_mobility()
{
#ifdef __linux__
    int cpu = sched_getcpu();
    return read_clock_mobility("", cpu < 0 ? 0u : static_cast<unsigned>(cpu));
#else
    return {};
#endif
}
