// The load threads' buffers: one per thread, each several times the last
// cache.
#pragma once

#include <cstdint>
#include <vector>

#include "caches/cache_sizes.h"
#include "load_stream.h"

// Each load buffer is this many times the largest cache the system names,
// so that even one load thread alone finds at most a quarter of its buffer
// in that cache and nearly all its loads go to memory; with every thread
// streaming a buffer of its own, the caches hold far less still.
inline constexpr uint64_t kBufferCacheMultiple = 4;
// Where the system names no cache: 128 MiB, four times a 32 MiB L3, the
// largest most machines have per socket.
inline constexpr uint64_t kFallbackBufferKb = uint64_t{128} * 1024;

// The size of each load buffer in KiB for a machine with these caches.
uint64_t default_buffer_kb(const MachineCaches& caches);

// `count` buffers of `kb` KiB each, their pages faulted in, or an empty list
// when the memory cannot be had.
std::vector<LoadBuffer> obtain_load_buffers(unsigned count, uint64_t kb);
void release_load_buffers(const std::vector<LoadBuffer>& buffers);
