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
        {"ｒｕｎ", 6},  // full-width Latin
        {"run 🚀", 6},   // U+1F680
        {"🙂👍", 4},
        {"e\xCC\x81", 1},  // e and a combining acute accent
        {"a\xE2\x80\x8B"
         "b",
         2},                              // a zero-width space between
        {"\xE2\x9D\xA4\xEF\xB8\x8F", 1},  // a heart (one cell) and variation selector 16
        {"\xF0\xA0\x80\x80", 2},          // U+20000, past the Basic Multilingual Plane
        {"\xEF\xBF\xBD", 1},              // U+FFFD
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_width(c.text), c.width) << c.text;
    EXPECT_EQ(character_width(0x10FFFF), 1);
    EXPECT_EQ(character_width(0x1100), 2);
    EXPECT_EQ(character_width(0x115F), 2);
    EXPECT_EQ(character_width(0x1160), 0);
    EXPECT_EQ(character_width(0x4DBF), 2);
    EXPECT_EQ(character_width(0xA4CF), 2);
    EXPECT_EQ(character_width(0xA4D0), 1);
}

TEST(DisplayWidth, TextTablesLineUpOnTheCellsATerminalShows)
{
    TextGrid grid{{{"series", false}, {"L1 ns", true}},
                  {{"运行", "1.5"}, {"run 🚀", "1.25"}, {"μέτρηση", "12"}, {"e\xCC\x81t\xC3\xA9", "3"}}};
    EXPECT_EQ(grid_as_text(grid),
              "series   L1 ns\n"
              "运行       1.5\n"
              "run 🚀    1.25\n"
              "μέτρηση     12\n"
              "e\xCC\x81t\xC3\xA9          3\n");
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
