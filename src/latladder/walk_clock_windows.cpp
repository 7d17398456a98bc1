// Windows's monotonic counter, QueryPerformanceCounter, in whole seconds and
// microseconds.
#include <windows.h>

#include "walk_clock.h"

ClockReading read_clock()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return {0, now.QuadPart};
}

WholeTime to_whole_time(const ClockReading& reading)
{
    // The counter's rate is fixed at boot; it is read here, after the walk.
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int64_t rate = frequency.QuadPart;
    int64_t seconds = reading.ticks / rate;
    int64_t rest = reading.ticks % rate;
    return {seconds, rest * 1000000 / rate};
}
