// The windowed chase list built on several threads, with the draws of each
// window computed in independent stretches.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "chase_list_window.h"
#include "draws.h"
#include "threads.h"

// The process's generator as draws by number: a cursor at any draw of a
// list is a jump from where the list starts, and moving a cursor on by the
// same distance window after window costs one jump made once.
struct SourceDraws {
    DrawSource start;  // before the list's first draw

    struct Cursor {
        DrawSource source;
        uint64_t skip_distance = 0;  // the distance `skip_jump` was made for
        DrawJump skip_jump{};
    };

    Cursor at(uint64_t first) const
    {
        Cursor cursor{start};
        if (first > 0)
            jump_draws(cursor.source, make_draw_jump(first));
        return cursor;
    }
    static void take(Cursor& cursor, int32_t* out, uint32_t count) { next_draws(cursor.source, out, count); }
    static void skip(Cursor& cursor, uint64_t distance)
    {
        if (distance == 0)
            return;
        if (distance != cursor.skip_distance) {
            cursor.skip_jump = make_draw_jump(distance);
            cursor.skip_distance = distance;
        }
        jump_draws(cursor.source, cursor.skip_jump);
    }
};

// The same list as build_chase_list_window(A, list_size, draw, window), the
// draws taken from `draws` (a type like SourceDraws: at, take, skip) by
// number, built by up to `threads` threads.  Each window goes in phases, the
// threads meeting between them:
//   1. each thread draws its stretch of the window's steps from its own
//      cursor and counts the put-off partners by bucket;
//   2. one thread makes the exchanges inside the window, in step order, while
//      the others add up the buckets;
//   3. the counts become places: bucket by bucket, each thread's part after
//      those of the threads before it, so that each bucket is in step order;
//   4. each thread puts its put-off exchanges in their places;
//   5. the buckets are swept, each thread a run of whole buckets: buckets
//      are address ranges of their own, so no entry is touched by two;
//   6. each thread gives its steps what their partners held.
// The fill before the windows is shared out as well; the last steps, whose
// partners lie in a block small enough for the caches, run on the calling
// thread.  Returns the cursor past the list's last draw.  list_size >= 2.
template <class Draws>
typename Draws::Cursor build_chase_list_spread(uint32_t* A, uint32_t list_size, const Draws& draws,
                                               unsigned threads, const ChaseWindow& window = {})
{
    using Cursor = typename Draws::Cursor;
    const int32_t top = static_cast<int32_t>(list_size) - 1;  // the first step
    const int32_t tail = std::max(window.tail, 1);
    const int32_t span = top > tail ? std::min(std::max(window.steps, 1), top - tail) : 0;
    const int bucket_bits = std::clamp(window.bucket_bits, 0, 24);
    const size_t slots = size_t{1} << bucket_bits;
    threads = std::max(threads, 1u);

    auto scratch = static_cast<size_t>(span);
    std::unique_ptr<int32_t[]> partners(new int32_t[scratch]);
    std::unique_ptr<int32_t[]> inside(new int32_t[scratch]);  // steps whose partner is in the window
    std::unique_ptr<uint64_t[]> sorted(new uint64_t[scratch]);
    std::unique_ptr<uint32_t[]> counts(new uint32_t[span > 0 ? threads * slots : 0]);
    std::vector<uint32_t> inside_count(threads), range_sum(threads);
    SpinBarrier barrier;
    Cursor end{};

    auto task = [&](unsigned t, unsigned T) {
        // The fill, a slice each.
        uint64_t first = uint64_t{list_size} * t / T, last = uint64_t{list_size} * (t + 1) / T;
        for (auto i = static_cast<uint32_t>(first); i < last; ++i)
            A[i] = i;
        barrier.arrive_and_wait(T);

        constexpr uint32_t kPutOff = 0x80000000u;
        constexpr uint32_t kAhead = 256;  // sweep entries prefetched ahead
        const int32_t stretch = (span + static_cast<int32_t>(T) - 1) / static_cast<int32_t>(T);
        uint32_t* my_counts = counts.get() + t * slots;
        Cursor cursor = draws.at(uint64_t{t} * static_cast<uint32_t>(stretch));
        int32_t hi = top;
        while (hi > tail) {
            int32_t count = std::min(span, hi - tail);
            int32_t lo = hi - count + 1;
            auto below = static_cast<uint32_t>(lo);  // partners 0 .. lo - 1
            int shift = std::max(0, static_cast<int>(std::bit_width(below - 1)) - bucket_bits);
            uint32_t buckets = ((below - 1) >> shift) + 1;
            int32_t k0 = std::min(static_cast<int32_t>(t) * stretch, count);
            int32_t k1 = std::min(k0 + stretch, count);

            // 1. The draws of this thread's steps, and its counts.
            std::fill(my_counts, my_counts + buckets, 0u);
            Draws::take(cursor, partners.get() + k0, static_cast<uint32_t>(k1 - k0));
            uint32_t n_inside = 0;
            for (int32_t k = k0; k < k1; ++k) {
                int32_t j = partners[k] % (hi - k - 1);
                partners[k] = j;
                if (j >= lo)
                    inside[k0 + n_inside++] = k;
                else
                    ++my_counts[static_cast<uint32_t>(j) >> shift];
            }
            inside_count[t] = n_inside;
            if (hi - count > tail)
                Draws::skip(cursor, static_cast<uint64_t>(count - (k1 - k0)));
            barrier.arrive_and_wait(T);

            // 2. The exchanges inside the window; each thread's buckets added up.
            uint32_t b0 = static_cast<uint32_t>(uint64_t{buckets} * t / T);
            uint32_t b1 = static_cast<uint32_t>(uint64_t{buckets} * (t + 1) / T);
            uint32_t sum = 0;
            for (uint32_t b = b0; b < b1; ++b)
                for (unsigned u = 0; u < T; ++u)
                    sum += counts[u * slots + b];
            range_sum[t] = sum;
            if (t == 0) {
                for (unsigned u = 0; u < T; ++u) {
                    const int32_t* steps = inside.get() + std::min(static_cast<int32_t>(u) * stretch, count);
                    for (uint32_t n = 0; n < inside_count[u]; ++n) {
                        int32_t iter = hi - steps[n];
                        int32_t j = partners[steps[n]];
                        uint32_t tmp = A[iter];
                        A[iter] = A[j];
                        A[j] = tmp;
                    }
                }
            }
            barrier.arrive_and_wait(T);

            // 3. The places: bucket by bucket, thread by thread.
            uint32_t place = 0, put_off = 0;
            for (unsigned u = 0; u < T; ++u) {
                place += u < t ? range_sum[u] : 0;
                put_off += range_sum[u];
            }
            for (uint32_t b = b0; b < b1; ++b) {
                for (unsigned u = 0; u < T; ++u) {
                    uint32_t c = counts[u * slots + b];
                    counts[u * slots + b] = place;
                    place += c;
                }
            }
            barrier.arrive_and_wait(T);

            // 4. This thread's put-off exchanges in their places.
            for (int32_t k = k0; k < k1; ++k) {
                auto j = static_cast<uint32_t>(partners[k]);
                if (j < below) {
                    uint32_t x = my_counts[j >> shift]++;
                    sorted[x] = (uint64_t{j} << 32) | A[hi - k];
                    partners[k] = static_cast<int32_t>(x | kPutOff);
                }
            }
            barrier.arrive_and_wait(T);

            // 5. The sweep over whole buckets.  The last thread's places now
            // end each bucket: the runs start where a bucket ends.
            const uint32_t* ends = counts.get() + (T - 1) * slots;
            auto run_start = [&](unsigned u) -> uint32_t {
                if (u == 0)
                    return 0;
                if (u == T)
                    return put_off;
                auto target = static_cast<uint32_t>(uint64_t{put_off} * u / T);
                return *std::lower_bound(ends, ends + buckets, target);
            };
            uint32_t x0 = run_start(t), x1 = run_start(t + 1);
            for (uint32_t x = x0; x < x1; ++x) {
                if (x + kAhead < x1)
                    __builtin_prefetch(&A[sorted[x + kAhead] >> 32], 1);
                uint64_t exchange = sorted[x];
                auto j = static_cast<uint32_t>(exchange >> 32);
                uint32_t held = A[j];
                A[j] = static_cast<uint32_t>(exchange);
                sorted[x] = held;
            }
            barrier.arrive_and_wait(T);

            // 6. What the partners held goes to this thread's steps.
            for (int32_t k = k0; k < k1; ++k) {
                auto mark = static_cast<uint32_t>(partners[k]);
                if (mark & kPutOff)
                    A[hi - k] = static_cast<uint32_t>(sorted[mark & ~kPutOff]);
            }
            hi = lo - 1;
        }
        if (t != 0)
            return;

        // The last steps one by one; the step iter = 1 takes no draw.
        end = draws.at(static_cast<uint64_t>(top - hi));
        int32_t drawn[4096];
        for (int32_t iter = hi; iter >= 2;) {
            int32_t n = std::min(4096, iter - 1);
            Draws::take(end, drawn, static_cast<uint32_t>(n));
            for (int32_t q = 0; q < n; ++q, --iter) {
                int32_t j = drawn[q] % (iter - 1);
                uint32_t tmp = A[iter];
                A[iter] = A[j];
                A[j] = tmp;
            }
        }
        uint32_t tmp = A[1];
        A[1] = A[0];
        A[0] = tmp;
    };
    run_on_threads(threads, task);
    return end;
}
