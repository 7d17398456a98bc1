// Checks on the shape of a chase list, for the tests.
#pragma once

#include <cstdint>
#include <vector>

// True when following A from entry 0 visits every entry once and returns to
// 0 after exactly A.size() steps.
inline bool is_single_cycle(const std::vector<uint32_t>& A)
{
    std::vector<bool> seen(A.size(), false);
    uint32_t at = 0;
    for (size_t step = 0; step < A.size(); ++step) {
        if (at >= A.size() || seen[at])
            return false;
        seen[at] = true;
        at = A[at];
    }
    return at == 0;
}

inline bool has_fixed_point(const std::vector<uint32_t>& A)
{
    for (size_t k = 0; k < A.size(); ++k)
        if (A[k] == k)
            return true;
    return false;
}
