// How many cells of a terminal text takes, for tables that line up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The cells one character takes: 2 for the wide and full-width characters
// of East Asian scripts and for emoji shown as pictures, 0 for combining
// marks, joiners, variation selectors and other characters drawn on the one
// before them, else 1 (Unicode's East Asian Width, as terminals apply it).
int character_width(uint32_t code);

// The cells valid UTF-8 `text` takes: the sum of its characters' widths.
size_t display_width(std::string_view text);
