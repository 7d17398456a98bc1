// Cutting UTF-16 text into pieces for calls that take a limited length.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the longest start of `text` of at most `most` units (most
// >= 2) that does not end between the two halves of a surrogate pair: `most`,
// or one less where the unit at most - 1 starts a pair.
template <class Unit>
constexpr size_t utf16_cut(std::basic_string_view<Unit> text, size_t most)
{
    if (text.size() <= most)
        return text.size();
    auto last = static_cast<unsigned>(text[most - 1]);
    return last >= 0xD800 && last <= 0xDBFF ? most - 1 : most;
}
