/*
 * Builds the pieces of a JSON document as strings, which callers join themselves. Nothing here
 * checks that the joined whole is valid.
 */
#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/utf8_text.h"

std::string json_string(std::string_view text)
{
    // Repaired first, so the loop can copy bytes above ASCII unchanged.
    std::string valid = valid_utf8(text);
    std::string out;
    out.reserve(valid.size() + 2);
    out += '"';
    for (char c : valid) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // char may be signed; without the cast the bytes of "é" would be negative and be
            // escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string json_number(double value, int significant)
{
    if (!std::isfinite(value))
        return "null";
    char text[32];
    if (significant > 0) {
        // %g writes what JSON reads: no leading zeros, no bare point.
        std::snprintf(text, sizeof text, "%.*g", significant, value);
        return text;
    }
    // to_chars writes no terminating zero, so the string is built from the end it returns.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : "null";
}

// The first bracket is not indented, as it follows a field's name, and no line end follows the
// last.
std::string json_array(const std::vector<std::string>& items, const std::string& indent)
{
    if (items.empty())
        return "[]";
    std::string out = "[\n";
    for (size_t i = 0; i < items.size(); ++i)
        out += indent + "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return out + indent + "]";
}
