// Timing the add chain with the standard library's steady clock.
#pragma once

#include <cstdint>
#include <vector>

// One chain as it ran.
struct ChainRun {
    uint64_t adds;  // as counted by the chain itself
    double seconds;
};

// Runs and times run_add_chain(rounds).
ChainRun time_add_chain(uint64_t rounds);

// The chains of one length, as they ran.
struct ChainTimes {
    uint64_t adds_per_chain = 0;  // as counted by the chains themselves
    std::vector<double> seconds;  // one for each chain, in the order they ran
};

// A measurement: chains of two lengths, taken in turn.  The long ones span
// many of the scheduler's time slices; the short ones fit inside one.  On a
// core of its own both give the clock; on a core shared with another
// process the long ones are stretched by the other's turns, while the
// shortest of the short ones still ran alone.
struct ClockSamples {
    ChainTimes long_chains;
    ChainTimes short_chains;
};

struct ClockSchedule {
    uint64_t long_rounds = 0;       // run_add_chain's rounds for a long chain
    uint64_t short_rounds = 0;      // and for a short one
    int long_chains = 0;            // >= 1
    int short_chains_per_long = 0;  // >= 1: after each long chain
    double warm_up_seconds = 0;     // of short chains first, so the core leaves its idle clock
};

// Warms up, then runs the schedule's chains: a long one, its short ones, the
// next long one, and so on, so that both lengths see the same clocks.
ClockSamples measure_clock(const ClockSchedule& schedule);
