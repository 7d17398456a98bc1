// The chase list built a window of steps at a time, with the exchanges that
// reach below the window sorted by address, over any generator.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

// How the windowed build cuts the pass.  The defaults are the fastest
// measured on a 1 GiB block; the tests use small windows to cross many
// window edges on small lists.
struct ChaseWindow {
    int32_t steps = 1 << 18;  // steps per window
    int bucket_bits = 14;     // at most 2^bucket_bits address buckets
    int32_t tail = 1 << 20;   // the steps iter <= tail run one by one
};

// The same list as build_chase_list_with(A, list_size, draw), built a
// window of steps at a time, top down.  Step iter exchanges A[iter] with
// A[j], j = draw() mod (iter - 1).  A window holds the steps hi down to lo;
// the partners that fall inside it (j >= lo) are exchanged at once, in
// order.  Those below it are put off to the end of the window and then done
// in order of address, bucket by bucket, so that the random touches of the
// block become a sweep.  That is the same list because:
//   - after its own step a position is never touched by a later step (their
//     partners lie below them), so a put-off exchange still finds in
//     A[iter] the value its step left there;
//   - below lo only the put-off exchanges touch the block, and those that
//     name the same partner keep their order (the buckets are filled in
//     step order), so the second one finds what the first left there.
// The draws are taken exactly as the plain pass takes them.  Uses 12 bytes
// of scratch per step of a window.  list_size >= 2.
template <class Draw>
void build_chase_list_window(uint32_t* A, uint32_t list_size, Draw&& draw, const ChaseWindow& window = {})
{
    for (uint32_t i = 0; i < list_size; ++i)
        A[i] = i;

    int32_t hi = static_cast<int32_t>(list_size) - 1;  // the next step
    int32_t tail = std::max(window.tail, 1);
    if (hi > tail) {
        int32_t steps = std::max(window.steps, 1);
        int bucket_bits = std::clamp(window.bucket_bits, 0, 24);
        // partners[k]: the partner of step hi - k, and once it is put off,
        // the place of its exchange in `sorted` with the top bit set.
        std::unique_ptr<int32_t[]> partners(new int32_t[static_cast<size_t>(steps)]);
        // sorted[x]: partner << 32 | the value of A[iter] to give it, and
        // after the sweep the value the partner held.
        std::unique_ptr<uint64_t[]> sorted(new uint64_t[static_cast<size_t>(steps)]);
        std::unique_ptr<uint32_t[]> starts(new uint32_t[(size_t{1} << bucket_bits) + 1]);
        constexpr uint32_t kPutOff = 0x80000000u;
        constexpr uint32_t kAhead = 256;  // sweep entries prefetched ahead

        while (hi > tail) {
            int32_t count = std::min(steps, hi - tail);
            int32_t lo = hi - count + 1;
            auto below = static_cast<uint32_t>(lo);  // partners 0 .. lo - 1
            int shift = std::max(0, static_cast<int>(std::bit_width(below - 1)) - bucket_bits);
            uint32_t buckets = ((below - 1) >> shift) + 1;
            std::fill(starts.get(), starts.get() + buckets + 1, 0u);

            // The steps in order; the exchanges inside the window at once.
            for (int32_t k = 0; k < count; ++k) {
                int32_t iter = hi - k;
                int32_t j = draw() % (iter - 1);
                partners[k] = j;
                if (j >= lo) {
                    uint32_t tmp = A[iter];
                    A[iter] = A[j];
                    A[j] = tmp;
                } else {
                    ++starts[(static_cast<uint32_t>(j) >> shift) + 1];
                }
            }

            // The put-off exchanges by bucket, each bucket in step order.
            for (uint32_t b = 1; b <= buckets; ++b)
                starts[b] += starts[b - 1];
            for (int32_t k = 0; k < count; ++k) {
                auto j = static_cast<uint32_t>(partners[k]);
                if (j < below) {
                    uint32_t x = starts[j >> shift]++;
                    sorted[x] = (uint64_t{j} << 32) | A[hi - k];
                    partners[k] = static_cast<int32_t>(x | kPutOff);
                }
            }

            // The sweep: each partner takes its value and gives up its own.
            uint32_t put_off = starts[buckets - 1];
            for (uint32_t x = 0; x < put_off; ++x) {
                if (x + kAhead < put_off)
                    __builtin_prefetch(&A[sorted[x + kAhead] >> 32], 1);
                uint64_t exchange = sorted[x];
                auto j = static_cast<uint32_t>(exchange >> 32);
                uint32_t held = A[j];
                A[j] = static_cast<uint32_t>(exchange);
                sorted[x] = held;
            }

            // What the partners held goes to the window's own positions.
            for (int32_t k = 0; k < count; ++k) {
                auto mark = static_cast<uint32_t>(partners[k]);
                if (mark & kPutOff)
                    A[hi - k] = static_cast<uint32_t>(sorted[mark & ~kPutOff]);
            }
            hi = lo - 1;
        }
    }

    // The last steps, whose partners lie in a block small enough for the
    // caches, one by one; the step iter = 1 takes no draw.
    for (int32_t iter = hi; iter >= 1; --iter) {
        int32_t j = iter - 1 != 0 ? draw() % (iter - 1) : 0;
        uint32_t tmp = A[iter];
        A[iter] = A[j];
        A[j] = tmp;
    }
}
