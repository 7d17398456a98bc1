#include "xml_text.h"

#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence that `lead` starts, its payload bits and
// the smallest code point it may encode; 0 for a byte that starts none.
struct Lead {
    int length;
    uint32_t bits;
    uint32_t smallest;
};

Lead lead(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, byte & 0x1Fu, 0x80};
    if (byte >= 0xE0 && byte <= 0xEF)
        return {3, byte & 0x0Fu, 0x800};
    if (byte >= 0xF0 && byte <= 0xF4)
        return {4, byte & 0x07u, 0x10000};
    return {0, 0, 0};
}

bool is_continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

void append_ascii(std::string& out, char c)
{
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
            out += c;
    }
}

}  // namespace

std::string xml_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            append_ascii(out, text[at++]);
            continue;
        }
        Lead sequence = lead(byte);
        if (sequence.length == 0) {
            out += kReplacement;
            ++at;
            continue;
        }
        size_t end = at + 1;
        uint32_t code = sequence.bits;
        while (end < text.size() && end - at < static_cast<size_t>(sequence.length)
               && is_continuation(text[end]))
            code = (code << 6) | (static_cast<unsigned char>(text[end++]) & 0x3Fu);
        bool whole = end - at == static_cast<size_t>(sequence.length);
        if (!whole || code < sequence.smallest || code > 0x10FFFF) {
            out += kReplacement;
        } else if (!(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF) {
            out.append(text.substr(at, end - at));
        }
        at = end;
    }
    return out;
}
