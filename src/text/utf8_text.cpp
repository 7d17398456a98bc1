/*
 * Turns text that may hold ill-formed UTF-8 into text fit to show, by putting U+FFFD in place of
 * what cannot be shown or by writing it as an escape. The replacing functions walk the text with
 * for_each_character. The escaping ones share one helper over for_each_sequence, which still hands
 * over the raw bytes of an ill-formed sequence. Both walks pass an encoded surrogate as
 * well-formed, so the callbacks test for it themselves.
 */
#include "utf8_text.h"

#include <cstdio>

#include "unicode_ranges.h"

bool shown_escaped(uint32_t code)
{
    return unicode_ranges::range_of(unicode_ranges::kEscaped, code) != nullptr;
}

std::string valid_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&out](std::string_view sequence, uint32_t code) {
        out += is_surrogate(code) ? kReplacement : sequence;
    });
    return out;
}

std::string printable_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&out](std::string_view sequence, uint32_t code) {
        out += shown_escaped(code) || is_surrogate(code) ? kReplacement : sequence;
    });
    return out;
}

namespace {

std::string escaped(std::string_view text, bool backslash)
{
    std::string out;
    out.reserve(text.size());
    for_each_sequence(text, [&out, backslash](std::string_view sequence, uint32_t code, bool well_formed) {
        char escape[16];
        // This test comes first because an ill-formed sequence arrives with the code U+FFFD, and
        // would otherwise be copied through as raw bytes. The encoded surrogate ED A0 80 comes out
        // as "\xed\xa0\x80".
        if (!well_formed || is_surrogate(code)) {
            for (char byte : sequence)
                out += (std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(byte)),
                        escape);
        } else if (code == '\\' && backslash)
            out += "\\\\";
        else if (code == '\n')
            out += "\\n";
        else if (code == '\r')
            out += "\\r";
        else if (code == '\t')
            out += "\\t";
        else if (code < 0x20 || code == 0x7F)
            out += (std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(code)), escape);
        else if (shown_escaped(code))
            out += (std::snprintf(escape, sizeof escape, code <= 0xFFFF ? "\\u%04x" : "\\U%08x",
                                  static_cast<unsigned>(code)),
                    escape);
        else
            out += sequence;
    });
    return out;
}

}  // namespace

std::string escaped_text(std::string_view text)
{
    return escaped(text, true);
}

std::string escaped_controls(std::string_view text)
{
    return escaped(text, false);
}
