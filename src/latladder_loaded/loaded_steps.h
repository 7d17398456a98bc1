// The steps of a loaded run: one without load threads, then each mix at
// each delay, from none (full load) to one that leaves memory nearly idle.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "load_stream.h"

struct LoadStep {
    bool idle;       // no load threads at all
    LoadMix mix;     // with load threads: their traffic
    uint32_t delay;  // turns of the empty loop between chunks
};

// The delays, in turns of the load threads' empty loop (about a cycle
// each) after every 4 KiB chunk.  0 is full load.  Each delay about three
// times the one before, so that the bandwidth falls in even steps on a log
// scale; 30000 turns, some 10 µs after a chunk that takes well under one,
// leaves the memory nearly as idle as no load threads do.
inline constexpr uint32_t kLoadDelays[] = {0, 100, 300, 1000, 3000, 10000, 30000};

// The idle step, then reads at each delay, then reads and writes at each.
std::vector<LoadStep> loaded_steps();

// The mix as the file names it: "idle", "read", "read-write".
std::string_view step_mix_name(const LoadStep& step);
