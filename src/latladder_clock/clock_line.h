// What latladder-clock prints.
#pragma once

#include <string>

#include "latladder_clock/chain_timing.h"
#include "latladder_clock/clock_judgement.h"

// For a steady verdict: "3.21 GHz (best of 9 chains of 200000000 dependent
// adds; they and 90 chains of 1000000 agree within 0.4%)", the rate to two
// decimals, without a line end.
std::string clock_line(const ClockSamples& samples, const ClockVerdict& verdict);

// For a verdict that is not steady: why no rate is given, what each length
// found, and what to do, in lines of which the last has no line end.
std::string unsteady_message(const ClockSamples& samples, const ClockVerdict& verdict);

// The chains disagreed: no rate is given.
constexpr int kUnsteadyStatus = 3;

// What latladder-clock makes of a measurement: status 0 and the line for
// standard output, or kUnsteadyStatus and the message for standard error.
struct ClockOutcome {
    int status = 0;
    std::string line;     // with status 0, ending in a line end
    std::string message;  // otherwise, to follow "latladder-clock: "
};
ClockOutcome clock_outcome(const ClockSamples& samples);
