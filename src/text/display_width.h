// How many cells of a terminal text takes, for tables that line up, by the
// Unicode Character Database's own tables (unicode_ranges.h, which names
// its version; make_unicode_ranges.py makes it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The cells one character takes on its own: 2 for East Asian Width W and F
// (the wide and full-width characters of East Asian scripts, kana and
// hangul syllables among them, and the emoji shown as pictures), 0 for the
// nonspacing and enclosing marks, the zero-width format characters and the
// hangul vowels and finals (drawn on or into the character before them),
// else 1.
int character_width(uint32_t code);

// The cells valid UTF-8 `text` takes: the sum of its characters' widths,
// each emoji sequence two cells as a whole: a character of one cell and
// U+FE0F (an emoji presentation sequence, a keycap), an emoji and its skin
// tone, emoji joined by U+200D.
size_t display_width(std::string_view text);
