// The clock that times a walk: the platform's monotonic counter.
#pragma once

#include <cstdint>

// A reading as the platform gives it, kept raw so that taking it costs the
// timed interval nothing but the call.
struct ClockReading {
    int64_t seconds;
    int64_t ticks;  // below or beside `seconds`, in the platform's own unit
};

// A reading in whole seconds and microseconds.
struct WholeTime {
    int64_t tv_sec;
    int64_t tv_usec;  // 0 .. 999999
};

ClockReading read_clock();

WholeTime to_whole_time(const ClockReading& reading);
