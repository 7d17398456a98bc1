// The chase list: a block of 32-bit indices that forms one single cycle.
#pragma once

#include <cstdint>

#include "draws.h"

// Fills A[0 .. list_size) with the identity, then shuffles it from the top
// down into one cycle through every entry (Sattolo's pass).  At step `iter`
// the partner is draw() mod (iter - 1), so it always lies below iter - 1 and
// the result is a single cycle whatever the draws are.  The step iter = 1
// takes no draw, so a list takes exactly list_size - 2 draws.  `draw` returns
// a non-negative int, as rand() does.  list_size >= 2.
template <class Draw>
void build_chase_list_with(uint32_t* A, uint32_t list_size, Draw&& draw)
{
    for (uint32_t i = 0; i < list_size; ++i)
        A[i] = i;

    int32_t iter = static_cast<int32_t>(list_size);
    while (iter > 1) {
        --iter;
        int32_t j = 0;
        if (iter - 1 != 0)
            j = draw() % (iter - 1);
        uint32_t tmp = A[iter];
        A[iter] = A[j];
        A[j] = tmp;
    }
}

// The lists from this many entries up (512 MiB) are built on every
// processor the process may use (at most kMostThreads), the others on the
// calling thread.  Measured on three processors: at 512 MiB and 1 GiB the
// threads pay, at 256 MiB and below they cost as much as they save or more.
inline constexpr uint32_t kSpreadFrom = 1u << 27;
inline constexpr unsigned kMostThreads = 32;

// The same list as build_chase_list_with(A, list_size, next_draw(source)),
// built several times faster on blocks larger than the caches (drawn ahead,
// on the largest blocks a window at a time, on several threads).  Any
// helper thread has been joined when it returns.
void build_chase_list(uint32_t* A, uint32_t list_size, DrawSource& source);

// The chase list of the benchmark, drawn from the process's generator, which
// is never seeded: every run builds the same lists, region after region.
void build_chase_list(uint32_t* A, uint32_t list_size);
