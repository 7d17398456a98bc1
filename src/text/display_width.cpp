#include "display_width.h"

#include "unicode_ranges.h"
#include "utf8_text.h"

namespace {

using unicode_ranges::range_of;

constexpr uint32_t kJoiner = 0x200D;             // ZERO WIDTH JOINER
constexpr uint32_t kEmojiPresentation = 0xFE0F;  // VARIATION SELECTOR-16

}  // namespace

int character_width(uint32_t code)
{
    const unicode_ranges::WidthRange* range = range_of(unicode_ranges::kWidths, code);
    return range != nullptr ? range->width : 1;
}

size_t display_width(std::string_view text)
{
    size_t width = 0;
    uint32_t previous = 0;   // the character before; 0 at the start
    int previous_cells = 0;  // what it was counted as
    bool emoji = false;      // the characters before are an emoji that a joiner may extend
    bool joined = false;     // the character before is a joiner that extends one
    for_each_character(text, [&](std::string_view, uint32_t code) {
        int cells = character_width(code);
        if (code == kEmojiPresentation)
            // A character of one cell shown as an emoji takes two.
            cells = previous_cells == 1 && range_of(unicode_ranges::kEmojiPresentable, previous) ? 1 : 0;
        else if (range_of(unicode_ranges::kModifiers, code)
                 && range_of(unicode_ranges::kModifierBases, previous))
            // A skin tone makes one emoji with the one before it, of two cells.
            cells = previous_cells == 1 ? 1 : 0;
        else if (joined && range_of(unicode_ranges::kPictographic, code))
            cells = 0;  // joined into the emoji before it
        joined = emoji && code == kJoiner;
        emoji = range_of(unicode_ranges::kPictographic, code)
            || (emoji
                && (code == kJoiner || code == kEmojiPresentation
                    || range_of(unicode_ranges::kModifiers, code)));
        previous = code;
        previous_cells = cells;
        width += static_cast<size_t>(cells);
    });
    return width;
}
