/*
 * Sizes, allocates and frees the buffers that the load threads stream over. The caller owns what
 * obtain_load_buffers returns and hands it back to release_load_buffers once no thread uses it.
 */
#include "load_buffers.h"

#include <algorithm>
#include <cstdlib>

#include "latladder/block_pages.h"

uint64_t default_buffer_kb(const MachineCaches& caches)
{
    int64_t largest = 0;
    if (caches.levels)
        for (const CacheLevel& level : *caches.levels)
            largest = std::max(largest, level.size_kb);
    if (largest <= 0)
        return kFallbackBufferKb;
    // Whole chunks: the size rounded up to 4 KiB.
    uint64_t kb = kBufferCacheMultiple * static_cast<uint64_t>(largest);
    // For a 32768 KiB cache this gives 131072 KiB.
    return (kb + 3) / 4 * 4;
}

std::vector<LoadBuffer> obtain_load_buffers(unsigned count, uint64_t kb)
{
    std::vector<LoadBuffer> buffers;
    size_t bytes = static_cast<size_t>(kb) * 1024;
    for (unsigned i = 0; i < count; ++i) {
        auto* words = static_cast<uint64_t*>(std::malloc(bytes));
        if (words == nullptr) {
            // Frees the buffers already obtained, so a failure part way leaves nothing allocated.
            release_load_buffers(buffers);
            return {};
        }
        fault_in_block(words, bytes);
        // The count is in 64-bit words, 512 for each 4 KiB. stream_load reads its first chunk
        // before it looks at the count, so `kb` must be at least 4.
        buffers.push_back({words, bytes / sizeof(uint64_t)});
    }
    return buffers;
}

void release_load_buffers(const std::vector<LoadBuffer>& buffers)
{
    for (const LoadBuffer& buffer : buffers)
        std::free(buffer.words);
}
