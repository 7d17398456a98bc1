// The measured loop: a walk along the chase list, one dependent load a step.
#pragma once

#include <cstdint>

struct ChaseWalk {
    uint32_t current;  // the index last loaded
    uint32_t sum;      // all loaded values, modulo 2^32
};

// Reads A[0], then performs `loads` dependent loads, each at the index the
// previous one returned.  Each step is one load, one 32-bit add and the loop
// count; the sum is returned so that no load can be left out.
inline ChaseWalk walk_chase_list(const uint32_t* A, uint64_t loads)
{
    uint32_t current = A[0];
    uint32_t sum = 0;
    for (uint64_t i = 0; i < loads; ++i) {
        current = A[current];
        sum += current;
    }
    return {current, sum};
}
