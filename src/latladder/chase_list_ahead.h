// The chase list built a block of draws ahead, over any generator.
#pragma once

#include <algorithm>
#include <cstdint>

// The plain pass spends its time waiting: each exchange touches a random
// entry of a block far larger than the caches and the TLB, one miss at a
// time.  The partners do not depend on the list, only on the draws, so here
// they are drawn one block of steps ahead and the entries they name are
// prefetched; the exchanges of the block before then find them in the cache.
// The exchanges still run one by one, top down, with the plain partners
// draw() mod (iter - 1) taken in the plain order, so the list is the same as
// build_chase_list_with(A, list_size, draw).  list_size >= 2.
//
// kBlock is how many steps are drawn ahead.  256 is measured best on large
// blocks (1 GiB: about a tenth faster than 64; 128 and 512 about the same as
// 256; bench/chase_list_bench.cpp has both); in the caches it makes no
// difference.
template <int32_t kBlock = 256, class Draw>
void build_chase_list_ahead(uint32_t* A, uint32_t list_size, Draw&& draw)
{

    // Draws the partners of the steps first, first - 1, ... down to step 2
    // (at most kBlock of them), prefetches the entries they name, and
    // returns how many steps it drew for.
    auto draw_partners = [&](int32_t first, int32_t* partners) {
        int32_t count = std::min(kBlock, first - 1);
        for (int32_t k = 0; k < count; ++k) {
            int32_t iter = first - k;
            partners[k] = draw() % (iter - 1);
            __builtin_prefetch(&A[partners[k]], 1);
        }
        return count;
    };

    for (uint32_t i = 0; i < list_size; ++i)
        A[i] = i;

    int32_t partners[2][kBlock];
    int32_t iter = static_cast<int32_t>(list_size) - 1;  // the next step
    int32_t current = 0;
    int32_t count = draw_partners(iter, partners[current]);
    while (count > 0) {
        int32_t next_count = draw_partners(iter - count, partners[1 - current]);
        for (int32_t k = 0; k < count; ++k, --iter) {
            int32_t j = partners[current][k];
            uint32_t tmp = A[iter];
            A[iter] = A[j];
            A[j] = tmp;
        }
        current = 1 - current;
        count = next_count;
    }

    // The last step, iter = 1, takes no draw: its partner is always 0.
    uint32_t tmp = A[1];
    A[1] = A[0];
    A[0] = tmp;
}
