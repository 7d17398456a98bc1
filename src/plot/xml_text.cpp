/*
 * Builds the escaped text character by character: ASCII goes through a switch that replaces or
 * drops it, the rest is copied as its UTF-8 sequence unless XML forbids it.
 */
#include "xml_text.h"

#include <cstdint>

#include "text/utf8_text.h"

namespace {

void append_ascii(std::string& out, char c)
{
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    default:
        // Line ends are dropped without a space in their place: "a\nb" becomes "ab".
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            out += c;
    }
}

}  // namespace

std::string xml_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for_each_character(text, [&out](std::string_view sequence, uint32_t code) {
        if (code < 0x80)
            append_ascii(out, sequence[0]);
        else if (!is_surrogate(code) && code != 0xFFFE && code != 0xFFFF)
            out += sequence;
    });
    return out;
}
