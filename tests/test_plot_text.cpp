// Text in the chart, and the well-formedness check the fuzzer applies to it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "xml_check.h"
#include "plot/legend_layout.h"
#include "plot/xml_text.h"

namespace {

// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

}  // namespace

// Two kinds of bad input are treated differently. Bytes that are not UTF-8 become U+FFFD, so a
// reader sees that something was lost; characters that are well encoded but not wanted, such as
// controls, line ends, surrogates and U+FFFF, vanish without a trace.
TEST(PlotText, XmlTextIsValidUtf8WithOnlyTheCharactersXmlAllows)
{
    struct Case {
        const char* what;
        std::string in, out;
    };
    // The number of U+FFFD is part of the contract. A sequence with a possible lead byte gives one
    // for all its bytes, as E2 82 or the overlong E0 80 AF do; C0 and F5 can lead nothing, so they
    // and the continuation byte after them give one each. The NUL case passes its length, because
    // a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {"markup characters", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"controls and line ends", "a\x01\tb\nc\rd\x7f", "a\tbcd\x7f"},
        {"a NUL", std::string("a\0b", 3), "ab"},
        {"well-formed UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD"},
        {"highest code points allowed", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
         "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        {"a stray continuation byte", "a\x80z", "a" + kFffd + "z"},
        {"a Latin-1 name", "M\xFCller", "M" + kFffd + "ller"},
        {"a sequence cut short", "a\xE2\x82z", "a" + kFffd + "z"},
        {"a sequence cut at the end", "a\xF0\x9F\x98", "a" + kFffd},
        {"overlong forms", "\xC0\xAF|\xE0\x80\xAF|\xF0\x80\x80\xAF",
         kFffd + kFffd + "|" + kFffd + "|" + kFffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80|\xF5\x80", kFffd + "|" + kFffd + kFffd},
        {"encoded surrogates", "a\xED\xA0\x80\xED\xBF\xBFz", "az"},
        {"U+FFFE and U+FFFF", "a\xEF\xBF\xBE\xEF\xBF\xBFz", "az"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xml_text(c.in), c.out) << c.what;
        // The text goes into an attribute and into an element, since a quote does harm only in the
        // first and ]]> only in the second.
        std::string document = "<t a=\"" + xml_text(c.in) + "\">" + xml_text(c.in) + "</t>";
        EXPECT_EQ(check_xml(document).error, "") << c.what;
    }
}

TEST(PlotText, TheCheckRefusesWhatIsNotWellFormed)
{
    struct Case {
        const char* what;
        std::string document;
    };
    // Each document breaks a rule of well-formedness, and any error will do: the wording is not
    // fixed here.
    const std::vector<Case> cases = {
        {"nothing", ""},
        {"text only", "hello"},
        {"an unclosed element", "<a><b></b>"},
        {"crossed elements", "<a><b></a></b>"},
        {"two roots", "<a/><b/>"},
        {"text after the root", "<a/>x"},
        {"an unquoted attribute", "<a x=1/>"},
        {"an attribute twice", "<a x=\"1\" x=\"2\"/>"},
        {"attributes without space", "<a x=\"1\"y=\"2\"/>"},
        {"< in an attribute", "<a x=\"<\"/>"},
        {"a bare &", "<a>fish & chips</a>"},
        {"an unknown entity", "<a>&nbsp;</a>"},
        {"a reference to a forbidden character", "<a>&#1;</a>"},
        {"]]> in text", "<a>]]></a>"},
        {"invalid UTF-8", "<a>\xC3</a>"},
        {"an encoded surrogate", "<a>\xED\xA0\x80</a>"},
        {"U+FFFF", "<a>\xEF\xBF\xBF</a>"},
        {"a control character", "<a>\x01</a>"},
        {"-- in a comment", "<a><!-- a -- b --></a>"},
        {"a declaration without version", "<?xml encoding=\"UTF-8\"?><a/>"},
        {"a name starting with a digit", "<1a/>"},
    };
    for (const Case& c : cases)
        EXPECT_NE(check_xml(c.document).error, "") << c.what;

    // The counterpart to the refusals: a declaration, a comment, both quote styles, decimal and
    // hexadecimal references, a space inside an end tag and a newline after the root must all
    // pass.
    XmlCheck good = check_xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- chart -->\n"
                              "<svg a='1' b=\"&amp;&#x263A;&#65;\"><g class=\"series\"><use x=\"1\"/>"
                              "</g>&lt;caf\xC3\xA9&gt;<text>t</text ></svg>\n");
    EXPECT_EQ(good.error, "");
    // Elements are listed in the order they open: svg 0, g 1, use 2, text 3. `parent` is an index
    // into that list, so use has 1, while text has 0 because g is closed by then.
    ASSERT_EQ(good.elements.size(), 4u);
    EXPECT_EQ(good.elements[2].name, "use");
    EXPECT_EQ(good.elements[2].parent, 1);
    EXPECT_EQ(good.elements[1].attributes,
              (std::vector<std::pair<std::string, std::string>>{{"class", "series"}}));
    EXPECT_EQ(good.elements[3].parent, 0);
}

// Width goes by code point, not by byte: Thai and Hangul Jamo both take three bytes but differ in
// width, and two accented letters around a t are three characters in five bytes.
TEST(PlotText, LegendNamesAreAWholeEmWideFromU1100OnAndNarrowerBelow)
{
    // The legend's font is 13 units: most characters below U+1100 take
    // about 0.68 em, the wide scripts from there on a whole em.
    constexpr double kNarrow = 13 * 0.68, kWide = 13;
    struct Case {
        const char* what;
        std::string name;
        double width;
    };
    const std::vector<Case> cases = {
        {"nothing", "", 0},
        {"Latin", "zen3", 4 * kNarrow},
        {"accented Latin (two bytes each)", "\xC3\xA9t\xC3\xA9", 3 * kNarrow},
        {"Devanagari and Thai (three bytes, below U+1000)", "\xE0\xA4\x85\xE0\xB8\x81", 2 * kNarrow},
        {"Hangul Jamo at U+1100", "\xE1\x84\x80", kWide},
        {"CJK", "\xE4\xB8\xAD\xE6\x96\x87", 2 * kWide},
        {"an emoji (four bytes)", "\xF0\x9F\x98\x80", kWide},
        {"mixed", "L3 \xE4\xB8\xAD", 3 * kNarrow + kWide},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(name_width_estimate(c.name), c.width) << c.what;
}
