// What a load thread does: stream over a buffer of its own, a chunk at a
// time, with a delay between chunks, counting the bytes it moves.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// The traffic of the load threads.
enum class LoadMix {
    reads,         // each line read
    reads_writes,  // each line read and written back, one to one
};

// The bytes a load thread has moved so far, on a cache line of its own so
// that the threads' counts do not share one.  Written by its thread alone,
// read by the chase's.
struct alignas(64) LoadCount {
    std::atomic<uint64_t> bytes{0};
};

// A buffer of `words` 64-bit words, a whole number of chunks.
struct LoadBuffer {
    uint64_t* words;
    size_t count;
};

// Streams over `buffer` from its start, round and round, until `stop`:
// each chunk of kLoadChunkBytes is read (with LoadMix::reads_writes also
// written back, by plain stores, in place), then its bytes are added to
// `count` (reads and writes both counted), then `delay` turns of an empty
// loop are spun.  Returns what the reads summed to, so that none is left
// out.
uint64_t stream_load(LoadBuffer buffer, LoadMix mix, uint32_t delay, LoadCount& count,
                     const std::atomic<bool>& stop);

// The bytes of one chunk: 4 KiB, one page of 64 lines, long enough that
// the count and the stop flag cost nothing beside it, short enough that a
// delay between chunks spreads the load evenly over the walk.
inline constexpr size_t kLoadChunkBytes = 4096;
