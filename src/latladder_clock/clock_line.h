// What latladder-clock prints.
#pragma once

#include <string>

#include "latladder_clock/chain_timing.h"
#include "latladder_clock/clock_judgement.h"
#include "latladder_clock/clock_mobility.h"

// For a steady verdict: "3.21 GHz (best of 9 chains of 200000000 dependent
// adds; in this run they and 90 chains of 1000000 agree within 0.4%)", the
// rate to two decimals, without a line end: the agreement is that of this
// run's chains, not of the clock at another moment.
std::string clock_line(const ClockSamples& samples, const ClockVerdict& verdict);

// For a verdict that is not steady: why no rate is given, what each length
// found, and what to do, in lines of which the last has no line end.
std::string unsteady_message(const ClockSamples& samples, const ClockVerdict& verdict);

// Where the clock can move: why, that a reading at another moment may
// differ, and how to check, in lines of which the last has no line end; ""
// where it cannot.
std::string mobility_note(const ClockMobility& mobility);

// The chains disagreed: no rate is given.
constexpr int kUnsteadyStatus = 3;

// What latladder-clock makes of a measurement on a core of `mobility`:
// status 0, the line for standard output and the mobility note for standard
// error after it; or kUnsteadyStatus and the message for standard error.
struct ClockOutcome {
    int status = 0;
    std::string line;     // with status 0, ending in a line end
    std::string note;     // with status 0, to follow "latladder-clock: ", or ""
    std::string message;  // otherwise, to follow "latladder-clock: "
};
ClockOutcome clock_outcome(const ClockSamples& samples, const ClockMobility& mobility);
