// Whether a measurement's chains agree on one clock rate.
#pragma once

#include "latladder_clock/chain_timing.h"

// How far the chains may disagree and still give one clock: 5%.  On a core
// of its own the two lengths agree to a percent or two, and so do the median
// chains with the shortest; a core shared half and half with another
// process puts the two lengths 50% apart.
constexpr double kClockTolerance = 0.05;

struct ClockVerdict {
    double ghz = 0;                    // the rate of the shortest long chain: the figure given
    double short_ghz = 0;              // the rate of the shortest short chain
    double length_gap = 0;             // 1 - the lower of the two rates over the higher
    double long_spread = 0;            // median_spread of the long chains
    double short_spread = 0;           // and of the short ones
    bool lengths_disagree = false;     // length_gap > kClockTolerance
    bool long_chains_spread = false;   // long_spread > kClockTolerance
    bool short_chains_spread = false;  // short_spread > kClockTolerance

    bool steady() const { return !lengths_disagree && !long_chains_spread && !short_chains_spread; }
    // The largest of the three disagreements.
    double worst() const;
};

// Judges `samples` (each length with at least one chain, every time > 0).
ClockVerdict judge_clock(const ClockSamples& samples);
