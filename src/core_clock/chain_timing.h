// Timing the add chain with the standard library's steady clock.
#pragma once

#include <cstdint>

#include "core_clock/clock_rate.h"

// One chain as it ran.
struct ChainRun {
    uint64_t adds;  // as counted by the chain itself
    double seconds;
};

// Runs and times run_add_chain(rounds).
ChainRun time_add_chain(uint64_t rounds);

// Keeps the core busy with chains of `rounds` rounds for `warm_up_seconds`,
// so that it leaves its idle clock, then times `chains` (>= 1) chains of
// `rounds` rounds and keeps the shortest.
ClockMeasurement measure_core_clock(uint64_t rounds, int chains, double warm_up_seconds);
