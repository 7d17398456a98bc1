/*
 * Turns a measurement into text, working out the rate on the way.
 */
#include "core_clock/clock_line.h"

#include <cinttypes>
#include <cstdio>

std::string clock_line(const ClockMeasurement& measurement)
{
    char line[128];
    // snprintf cuts anything past 127 characters, keeping the terminating zero.
    std::snprintf(line, sizeof line, "%.2f GHz (best of %d chains of %" PRIu64 " dependent adds)",
                  gigahertz(measurement.adds_per_chain, measurement.best_seconds), measurement.chains,
                  measurement.adds_per_chain);
    return line;
}
