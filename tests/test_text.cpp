// Text made safe to show: escapes in messages, the cells a table gives
// each character, and UTF-16 cut without halving a character.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "report/text_grid.h"
#include "text/display_width.h"
#include "text/utf16_cut.h"
#include "text/utf8_text.h"

TEST(EscapedText, ControlCharactersAndTheBackslashAreEscaped)
{
    struct Case {
        std::string text;
        std::string escaped;
        std::string controls;  // escaped_controls: the backslash left as it is
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"run.csv", "run.csv", "run.csv"},
        {"a\nb", "a\\nb", "a\\nb"},
        {"a\\nb", "a\\\\nb", "a\\nb"},
        {"C:\\runs\\a.csv", "C:\\\\runs\\\\a.csv", "C:\\runs\\a.csv"},
        {"\r\t", "\\r\\t", "\\r\\t"},
        {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
        {"\x1b[2J", "\\x1b[2J", "\\x1b[2J"},
        {"\x1f \x7f", "\\x1f \\x7f", "\\x1f \\x7f"},
        // The C1 controls, U+0080 to U+009F, and the first character past them.
        {"\xC2\x80", "\\u0080", "\\u0080"},
        {"\xC2\x9B", "\\u009b", "\\u009b"},
        {"\xC2\x9F", "\\u009f", "\\u009f"},
        {"\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
        {"运行 🚀", "运行 🚀", "运行 🚀"},
        // Each byte of an ill-formed sequence or an encoded surrogate as
        // itself: two names with different stray bytes are told apart, and
        // from one with a U+FFFD in it.
        {"\xFF", "\\xff", "\\xff"},
        {"\xFE", "\\xfe", "\\xfe"},
        {"a\xC3(", "a\\xc3(", "a\\xc3("},
        {"\xE2\x82", "\\xe2\\x82", "\\xe2\\x82"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
        {fffd, fffd, fffd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escaped_text(c.text), c.escaped) << c.text;
        EXPECT_EQ(escaped_controls(c.text), c.controls) << c.text;
    }
}

TEST(EscapedText, WhatMakesTwoNamesLookAlikeOrReordersTheLineIsEscaped)
{
    struct Case {
        std::string text;
        std::string escaped;  // in messages, legends and hints: "ab" told apart from each
    };
    const std::vector<Case> cases = {
        // zero-width characters
        {"a\u200Bb", "a\\u200bb"},
        {"a\u200Cb", "a\\u200cb"},
        {"a\u200Db", "a\\u200db"},
        {"a\u2060b", "a\\u2060b"},
        {"a\uFEFFb", "a\\ufeffb"},
        {"a\u00ADb", "a\\u00adb"},  // the soft hyphen, hidden by many terminals
        {"a\u034Fb", "a\\u034fb"},  // the combining grapheme joiner
        {"a\uFE0Fb", "a\\ufe0fb"},  // a variation selector, which "a" has none of
        // the bidirectional controls: marks, embeddings, overrides, isolates
        {"a\u061Cb", "a\\u061cb"},
        {"a\u200Eb\u200F", "a\\u200eb\\u200f"},
        {"\u202Aa\u202Bb\u202C\u202Dc\u202Ed", "\\u202aa\\u202bb\\u202c\\u202dc\\u202ed"},
        {"\u2066a\u2067b\u2068c\u2069", "\\u2066a\\u2067b\\u2068c\\u2069"},
        {"a\u2028b\u2029", "a\\u2028b\\u2029"},  // the line and paragraph separators
        // past U+FFFF: tags, which draw nothing
        {"a\U000E0041b", "a\\U000e0041b"},
        // the characters beside them are as they are
        {"\u2010\u2027\u202F\u205F\u2070\uFE10", "\u2010\u2027\u202F\u205F\u2070\uFE10"},
        {"\u0915\u093F", "\u0915\u093F"},  // a Devanagari letter and its vowel sign
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escaped_text(c.text), c.escaped) << c.escaped;
        EXPECT_EQ(escaped_controls(c.text), c.escaped) << c.escaped;
    }
    EXPECT_NE(escaped_text("a\u200Bb"), escaped_text("ab"));
    // In a table's text that is no name, each is one U+FFFD, as a control
    // character is.
    EXPECT_EQ(printable_text("a\u202Eb\u200Bc\u2066d"), "a\uFFFDb\uFFFDc\uFFFDd");
    EXPECT_EQ(printable_text("\u0915\u093F \u3072"), "\u0915\u093F \u3072");
}

TEST(DisplayWidth, WideCharactersTakeTwoCellsAndMarksNone)
{
    struct Case {
        std::string text;
        size_t width;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"run.csv", 7},
        {"μέτρηση", 7},
        {"运行", 4},
        {"가나", 4},
        {"ｒｕｎ", 6},                // full-width Latin
        {"\uFFE0\uFFE6", 4},          // full-width signs
        {"\xEF\xBF\xBD", 1},          // U+FFFD
        {"\xF0\xA0\x80\x80", 2},      // U+20000, past the Basic Multilingual Plane
        {"\U0002B739\U0003134A", 4},  // in the ideographs' planes, assigned since Unicode 13 and 14
        {"\uFFA1\uFF61", 2},          // half-width hangul and punctuation
        // Kana: Hiragana, Katakana, their marks, half-width Katakana.
        {"ひらがな", 8},
        {"カタカナ", 8},
        {"ゟ\u30FF", 4},          // the digraphs at the ends of the blocks, U+309F and U+30FF
        {"ー゛", 4},              // the prolonged sound mark, a sound mark of its own
        {"\u304B\u3099", 2},      // ka and a combining voiced mark: ga
        {"\u31F0\U0001B001", 4},  // small Katakana, a historic Hiragana
        {"ｶﾀｶﾅ", 4},              // half-width
        // Combining marks: drawn on the character before them.
        {"e\xCC\x81", 1},                             // e and a combining acute accent
        {"a\u0308\u0301\u0323", 1},                   // three accents on one letter
        {"\u0928\u092E\u0938\u094D\u0924\u0947", 4},  // Devanagari namaste: a virama, a vowel sign
        {"\u0915\u093F", 2},                          // ki: its vowel sign is a spacing mark, drawn beside it
        {"\u05E9\u05C1\u05B8", 1},                    // Hebrew shin with its dot and a vowel point
        {"\u0E01\u0E34\u0E48", 1},                    // Thai: a consonant, a vowel above it, a tone mark
        {"x\u20DD", 1},                               // an enclosing circle
        {"\u1100\u1161\u11A8", 2},  // a hangul syllable of jamo: the vowel and final inside it
        {"a\xE2\x80\x8B"
         "b",
         2},                          // a zero-width space between
        {"a\u2060\uFEFF\u200Eb", 2},  // a word joiner, a BOM, a left-to-right mark
        {"\u00AD", 1},                // the soft hyphen, drawn as a hyphen
        // Emoji, alone and in sequences.
        {"run 🚀", 6},  // U+1F680
        {"🙂👍", 4},
        {"\u2764\uFE0F", 2},                                // a heart shown as an emoji
        {"\u2764", 1},                                      // a heart as text
        {"\u231A\uFE0F", 2},                                // a watch, an emoji already
        {"1\uFE0F\u20E3", 2},                               // the keycap 1
        {"\U0001F44D\U0001F3FD", 2},                        // thumbs up, a skin tone
        {"\u261D\U0001F3FD", 2},                            // a finger that is text alone, with a skin tone
        {"\U0001F3FD", 2},                                  // a skin tone alone
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},  // a family
        {"\U0001F441\uFE0F\u200D\U0001F5E8\uFE0F", 2},      // an eye in a speech bubble
        {"\U0001F469\U0001F3FD\u200D\U0001F4BB", 2},        // a woman with a skin tone at a computer
        {"a\u200D\U0001F4BB", 3},                           // a joiner after a letter joins nothing
        {"\U0001F1EF\U0001F1F5", 2},                        // a flag: two regional indicators
        {"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", 2},  // a flag of tags
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_width(c.text), c.width) << c.text;
    EXPECT_EQ(character_width(0x10FFFF), 1);
    EXPECT_EQ(character_width(0x1100), 2);
    EXPECT_EQ(character_width(0x115F), 2);
    EXPECT_EQ(character_width(0x1160), 0);
    EXPECT_EQ(character_width(0x4DBF), 2);
    EXPECT_EQ(character_width(0xA4C6), 2);  // the last Yi radical
    EXPECT_EQ(character_width(0xA4C7), 1);  // unassigned, past it
    EXPECT_EQ(character_width(0xA4D0), 1);
    EXPECT_EQ(character_width(0x3041), 2);
    EXPECT_EQ(character_width(0x3096), 2);
    EXPECT_EQ(character_width(0x3099), 0);
    EXPECT_EQ(character_width(0x30A0), 2);
    EXPECT_EQ(character_width(0x30FF), 2);
    EXPECT_EQ(character_width(0xFF65), 1);
    EXPECT_EQ(character_width(0xFF9F), 1);
}

TEST(DisplayWidth, TextTablesLineUpOnTheCellsATerminalShows)
{
    TextGrid grid{{{"series", false}, {"L1 ns", true}},
                  {{"运行", "1.5"},
                   {"run 🚀", "1.25"},
                   {"μέτρηση", "12"},
                   {"e\xCC\x81t\xC3\xA9", "3"},
                   {"ひらがな", "4"},  // eight cells: the widest
                   {"\u0928\u092E\u0938\u094D\u0924\u0947", "5"}}};
    EXPECT_EQ(grid_as_text(grid),
              "series    L1 ns\n"
              "运行        1.5\n"
              "run 🚀     1.25\n"
              "μέτρηση      12\n"
              "e\xCC\x81t\xC3\xA9           3\n"
              "ひらがな      4\n"
              "\u0928\u092E\u0938\u094D\u0924\u0947          5\n");
}

TEST(DisplayWidth, ControlCharactersInCellsShowAsOneReplacementEach)
{
    // Text that is no name (a reason, a level) reaches the table as it is:
    // each control character, DEL too, is one U+FFFD, one cell wide.
    const std::string fffd = "\xEF\xBF\xBD";
    TextGrid grid{{{"why", false}, {"n", true}}, {{"a\tb", "1"}, {"c\x7f", "22"}, {"\x1b[2J", "3"}}};
    const std::string text = "why    n\n"
                             "a"
        + fffd
        + "b    1\n"
          "c"
        + fffd + "    22\n" + fffd + "[2J   3\n";
    EXPECT_EQ(grid_as_text(grid), text);
    EXPECT_EQ(grid_as_csv(grid), "why,n\na" + fffd + "b,1\nc" + fffd + ",22\n" + fffd + "[2J,3\n");
}

TEST(Utf16Cut, APairIsNeverCutInTwo)
{
    // "a😀b": a, the pair D83D DE00, b.
    const std::u16string text = u"a\U0001F600b";
    std::u16string_view view = text;
    EXPECT_EQ(utf16_cut(view, 2), 1u);  // would end on the pair's first half
    EXPECT_EQ(utf16_cut(view, 3), 3u);
    EXPECT_EQ(utf16_cut(view, 4), 4u);
    EXPECT_EQ(utf16_cut(view, 9), 4u);
    // Pieces of 16,384 units, as the console is written, over emoji alone.
    std::u16string emoji;
    for (int i = 0; i < 20000; ++i)
        emoji += u"\U0001F680";
    std::u16string_view left = emoji;
    std::u16string joined;
    while (!left.empty()) {
        size_t cut = utf16_cut(left, 16384);
        ASSERT_GT(cut, 0u);
        auto last = static_cast<unsigned>(left[cut - 1]);
        EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "a piece ends on a pair's first half";
        joined += left.substr(0, cut);
        left.remove_prefix(cut);
    }
    EXPECT_EQ(joined, emoji);
}
