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

// draw mod (iter - 1) for the steps hi, hi - 1, ...: in double precision,
// which the compiler can do on several lanes at once, and made exact.  The
// draw is below 2^31, so the quotient is off by at most one.
inline void partners_of(int32_t* values, int32_t count, int32_t hi)
{
    for (int32_t k = 0; k < count; ++k) {
        int32_t draw = values[k];
        int32_t modulus = hi - k - 1;
        auto quotient = static_cast<int32_t>(static_cast<double>(draw) / static_cast<double>(modulus));
        auto rest = static_cast<int32_t>(static_cast<uint32_t>(draw)
                                         - static_cast<uint32_t>(quotient) * static_cast<uint32_t>(modulus));
        rest += rest < 0 ? modulus : 0;
        rest -= rest >= modulus ? modulus : 0;
        values[k] = rest;
    }
}

// The same list as build_chase_list_window(A, list_size, draw, window), the
// draws taken from `draws` (a type like SourceDraws: at, take, skip) by
// number, built by up to `threads` threads.  Each window goes in five
// phases, the threads meeting between them:
//   1. each thread draws its stretch of the window's steps from its own
//      cursor and counts the partners below the window by bucket;
//   2. one thread makes the exchanges inside the window, in step order;
//   3. each thread puts its put-off exchanges in its own part of the
//      scratch space, by bucket, in step order, with the value A[iter]
//      now holds: only phase 2 and the step itself touch A[iter];
//   4. the buckets are swept, each thread a run of whole buckets, each
//      bucket the threads' parts in step order: buckets are address ranges
//      of their own, so no entry below the window is touched by two
//      threads, and a partner chosen twice meets its exchanges in step
//      order;
//   5. each thread gives its own steps what their partners held.
// The fill before the windows is shared out as well; the last steps, whose
// partners lie in a block small enough for the caches, run on the calling
// thread.  Returns the cursor past the list's last draw.  Uses 12 bytes of
// scratch per step of a window, and 4 per bucket and thread.
// list_size >= 2.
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
    // partners[k]: the partner of step hi - k.  sorted[x]: partner << 32 |
    // step; each thread's part where its stretch of partners is, the
    // put-off exchanges by bucket, then those inside the window.
    std::unique_ptr<int32_t[]> partners(new int32_t[scratch]);
    std::unique_ptr<uint64_t[]> sorted(new uint64_t[scratch]);
    // ends[t * slots + b]: where thread t's part of bucket b ends in its part.
    std::unique_ptr<uint32_t[]> ends(new uint32_t[span > 0 ? threads * slots : 0]);
    std::vector<uint32_t> put_off(threads), inside(threads);
    SpinBarrier barrier;
    Cursor end{};

    auto body = [&](unsigned t, unsigned T) {
        // The fill, a slice each.
        uint64_t first = uint64_t{list_size} * t / T, last = uint64_t{list_size} * (t + 1) / T;
        for (auto i = static_cast<uint32_t>(first); i < last; ++i)
            A[i] = i;
        barrier.arrive_and_wait(T);

        const int32_t stretch = (span + static_cast<int32_t>(T) - 1) / static_cast<int32_t>(T);
        uint32_t* my_ends = ends.get() + t * slots;
        Cursor cursor = draws.at(uint64_t{t} * static_cast<uint32_t>(stretch));
        std::vector<uint64_t*> staged[2];  // the sweep's entries, a few buckets at a time
        constexpr uint32_t kPutOff = 0x80000000u;
        int32_t hi = top;
        while (hi > tail) {
            int32_t count = std::min(span, hi - tail);
            int32_t lo = hi - count + 1;
            auto below = static_cast<uint32_t>(lo);  // partners 0 .. lo - 1
            int shift = std::max(0, static_cast<int>(std::bit_width(below - 1)) - bucket_bits);
            uint32_t buckets = ((below - 1) >> shift) + 1;
            auto part = [&](unsigned u) { return std::min(static_cast<int32_t>(u) * stretch, count); };
            int32_t k0 = part(t), k1 = part(t + 1);

            // 1. This thread's steps: their partners, counted by bucket, and
            // their exchanges put in their places.
            int32_t* mine = partners.get() + k0;
            uint64_t* my_sorted = sorted.get() + k0;
            Draws::take(cursor, mine, static_cast<uint32_t>(k1 - k0));
            partners_of(mine, k1 - k0, hi - k0);
            if (hi - count > tail)
                Draws::skip(cursor, static_cast<uint64_t>(count - (k1 - k0)));
            std::fill(my_ends, my_ends + buckets, 0u);
            for (int32_t k = k0; k < k1; ++k) {
                auto j = static_cast<uint32_t>(partners[k]);
                if (j < below)
                    ++my_ends[j >> shift];
            }
            uint32_t place = 0;
            for (uint32_t b = 0; b < buckets; ++b) {
                uint32_t c = my_ends[b];
                my_ends[b] = place;
                place += c;
            }
            put_off[t] = place;
            uint32_t n_inside = 0;
            for (int32_t k = k0; k < k1; ++k) {
                auto j = static_cast<uint32_t>(partners[k]);
                if (j >= below)
                    my_sorted[place + n_inside++] = (uint64_t{j} << 32) | static_cast<uint32_t>(hi - k);
            }
            inside[t] = n_inside;
            barrier.arrive_and_wait(T);

            // 2. The exchanges inside the window, in step order.
            if (t == 0) {
                for (unsigned u = 0; u < T; ++u) {
                    const uint64_t* theirs = sorted.get() + part(u) + put_off[u];
                    for (uint32_t n = 0; n < inside[u]; ++n) {
                        auto j = static_cast<uint32_t>(theirs[n] >> 32);
                        auto iter = static_cast<uint32_t>(theirs[n]);
                        uint32_t tmp = A[iter];
                        A[iter] = A[j];
                        A[j] = tmp;
                    }
                }
            }
            barrier.arrive_and_wait(T);

            // 3. This thread's put-off exchanges in their places, with the
            // value each step gives its partner; the step keeps the place.
            for (int32_t k = k0; k < k1; ++k) {
                auto j = static_cast<uint32_t>(partners[k]);
                if (j < below) {
                    uint32_t x = my_ends[j >> shift]++;
                    my_sorted[x] = (uint64_t{j} << 32) | A[hi - k];
                    partners[k] = static_cast<int32_t>(x | kPutOff);
                }
            }
            barrier.arrive_and_wait(T);

            // 4. The sweep over this thread's buckets, a few buckets at a time:
            // their entries are listed in sweep order, and while those of
            // the buckets before are done, each exchange prefetches the
            // partner of one entry of the next few buckets.  Each partner
            // takes its value and leaves what it held.
            uint32_t b0 = static_cast<uint32_t>(uint64_t{buckets} * t / T);
            uint32_t b1 = static_cast<uint32_t>(uint64_t{buckets} * (t + 1) / T);
            auto list = [&](uint32_t from, uint32_t to, std::vector<uint64_t*>& staged) {
                staged.clear();
                for (uint32_t b = from; b < to; ++b) {
                    for (unsigned u = 0; u < T; ++u) {
                        const uint32_t* their_ends = ends.get() + u * slots;
                        uint64_t* theirs = sorted.get() + part(u);
                        for (uint32_t x = b == 0 ? 0 : their_ends[b - 1]; x < their_ends[b]; ++x)
                            staged.push_back(theirs + x);
                    }
                }
            };
            auto prefetch = [A](const uint64_t* entry) { __builtin_prefetch(&A[*entry >> 32], 1); };
            constexpr uint32_t kChunk = 16;  // buckets, some 256 entries
            list(b0, std::min(b0 + kChunk, b1), staged[0]);
            for (uint64_t* entry : staged[0])
                prefetch(entry);
            for (uint32_t b = b0, current = 0; b < b1; b += kChunk, current = 1 - current) {
                uint32_t next = std::min(b + kChunk, b1);
                const std::vector<uint64_t*>& now = staged[current];
                std::vector<uint64_t*>& later = staged[1 - current];
                list(next, std::min(next + kChunk, b1), later);
                size_t n = 0;
                for (; n < now.size(); ++n) {
                    if (n < later.size())
                        prefetch(later[n]);
                    uint64_t* entry = now[n];
                    auto j = static_cast<uint32_t>(*entry >> 32);
                    uint32_t held = A[j];
                    A[j] = static_cast<uint32_t>(*entry);
                    *entry = held;
                }
                for (; n < later.size(); ++n)
                    prefetch(later[n]);
            }
            barrier.arrive_and_wait(T);

            // 5. What the partners held goes to this thread's steps.
            for (int32_t k = k0; k < k1; ++k) {
                auto mark = static_cast<uint32_t>(partners[k]);
                if (mark & kPutOff)
                    A[hi - k] = static_cast<uint32_t>(my_sorted[mark & ~kPutOff]);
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
    // A thread that fails (the sweep's lists can run out of memory) lets
    // the others go from the barrier, and run_on_threads throws its failure
    // once all are joined.
    auto task = [&](unsigned t, unsigned T) { barrier.abandon_on_failure([&] { body(t, T); }); };
    run_on_threads(threads, task);
    return end;
}
