// The monotonic clock of POSIX systems: a stepped wall clock cannot make a
// walk's time negative or inflated.
#include <ctime>

#include "walk_clock.h"

ClockReading read_clock()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return {now.tv_sec, now.tv_nsec};
}

WholeTime to_whole_time(const ClockReading& reading)
{
    return {reading.seconds, reading.ticks / 1000};
}
