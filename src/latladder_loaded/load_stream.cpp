#include "load_stream.h"

namespace {

constexpr size_t kChunkWords = kLoadChunkBytes / sizeof(uint64_t);

// Four sums, so that the adds do not wait on one another and the loads
// stream at the memory's pace.
uint64_t read_chunk(const uint64_t* words)
{
    uint64_t a = 0, b = 0, c = 0, d = 0;
    for (size_t i = 0; i < kChunkWords; i += 4) {
        a += words[i];
        b += words[i + 1];
        c += words[i + 2];
        d += words[i + 3];
    }
    return a + b + c + d;
}

// Each word read and written back one more: the line is read once and
// written back once when the cache gives it up, so memory sees one read and
// one write per line.
uint64_t update_chunk(uint64_t* words)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < kChunkWords; ++i) {
        uint64_t value = words[i];
        sum += value;
        words[i] = value + 1;
    }
    return sum;
}

// `turns` turns of a loop the compiler keeps, each about one cycle.
void spin(uint32_t turns)
{
    for (uint32_t i = 0; i < turns; ++i)
        asm volatile("");
}

}  // namespace

uint64_t stream_load(LoadBuffer buffer, LoadMix mix, uint32_t delay, LoadCount& count,
                     const std::atomic<bool>& stop)
{
    uint64_t sum = 0;
    uint64_t moved = count.bytes.load(std::memory_order_relaxed);
    uint64_t chunk_bytes = mix == LoadMix::reads ? kLoadChunkBytes : 2 * kLoadChunkBytes;
    size_t at = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        uint64_t* words = buffer.words + at;
        sum += mix == LoadMix::reads ? read_chunk(words) : update_chunk(words);
        moved += chunk_bytes;
        count.bytes.store(moved, std::memory_order_relaxed);
        at += kChunkWords;
        if (at + kChunkWords > buffer.count)
            at = 0;
        spin(delay);
    }
    return sum;
}
