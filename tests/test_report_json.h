// A strict JSON reader for the report tests: the whole grammar, strings
// checked as UTF-8 with no raw control characters, and the value kept.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Parses one JSON text into a tree of values, or reports the first error with its byte offset.
// read_json runs a reader over the text; value picks a parser by the first character, and object
// and array call it again for what they hold. All the parsers move one shared position, and once
// an error is recorded more() is false, so their loops end and the calls unwind. The tree is then
// only partly filled, which is why a test must check error before it trusts a value.
struct JsonValue {
    enum class Type { kNull, kBool, kNumber, kString, kArray, kObject } type = Type::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;                         // a string, decoded; a number as written
    std::vector<JsonValue> items;             // an array
    std::map<std::string, JsonValue> fields;  // an object
    std::vector<std::string> order;           // an object's field names, as written

    bool is_null() const { return type == Type::kNull; }
    const JsonValue& operator[](const std::string& name) const
    {
        // Static, so that the returned reference outlives the call. Being null and empty itself,
        // it lets a chain such as doc["series"][1]["name"] go on past an absent part without a
        // crash; the comparison at the end then fails instead.
        static const JsonValue missing;
        auto found = fields.find(name);
        return found == fields.end() ? missing : found->second;
    }
    const JsonValue& operator[](size_t index) const
    {
        static const JsonValue missing;
        return index < items.size() ? items[index] : missing;
    }
};

struct JsonRead {
    JsonValue value;
    std::string error;  // "" when the whole text is one valid JSON value
};

// Made for one read: the position and the error are not reset. It holds a view, so the text must
// outlive the reader.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    JsonRead read()
    {
        JsonRead result;
        space();
        result.value = value();
        space();
        // Anything but white space after the value is an error, which is also how "nullx" or "01"
        // at the top level is caught.
        if (error_.empty() && at_ != text_.size())
            fail("text after the value");
        result.error = error_;
        return result;
    }

private:
    // Keeps the first error only. Callers go on to report their own while the calls unwind, and
    // those later ones are dropped.
    void fail(const std::string& why)
    {
        if (error_.empty())
            error_ = "at byte " + std::to_string(at_) + ": " + why;
    }
    bool more() const { return error_.empty() && at_ < text_.size(); }
    // Gives '\0' at the end, which matches no token, so callers can compare without checking the
    // bound first.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    void space()
    {
        while (at_ < text_.size()
               && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Moves on only when the whole word matches; near the end substr is shorter and can't match.
    bool word(std::string_view w)
    {
        if (text_.substr(at_, w.size()) != w)
            return false;
        at_ += w.size();
        return true;
    }

    JsonValue value()
    {
        JsonValue v;
        if (!more()) {
            fail("a value is missing");
            return v;
        }
        char c = peek();
        if (c == '{')
            return object();
        if (c == '[')
            return array();
        if (c == '"') {
            v.type = JsonValue::Type::kString;
            v.text = string();
            return v;
        }
        // A new JsonValue is already null, so nothing is set. What follows the word is not checked
        // here: the caller finds it where it expects a comma, a bracket or the end.
        if (word("null"))
            return v;
        if (word("true") || word("false")) {
            v.type = JsonValue::Type::kBool;
            // Both words end in 'e'; the letter before it is 'u' in "true" and 's' in "false".
            v.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return v;
        }
        return number();
    }

    JsonValue object()
    {
        JsonValue v;
        v.type = JsonValue::Type::kObject;
        ++at_;
        space();
        // The empty object is handled before the loop, so that a '}' after a comma, as in
        // {"a":1,}, is an error and not an end.
        if (peek() == '}') {
            ++at_;
            return v;
        }
        while (more()) {
            space();
            if (peek() != '"') {
                fail("a field name is missing");
                break;
            }
            std::string name = string();
            space();
            if (peek() != ':') {
                fail("':' is missing");
                break;
            }
            ++at_;
            space();
            // Stricter than the JSON grammar, which allows repeated names: a writer that gives a
            // field twice would otherwise go unnoticed, as the map keeps one.
            if (v.fields.count(name) != 0)
                fail("field " + name + " twice");
            v.order.push_back(name);
            v.fields[name] = value();
            space();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() == '}') {
                ++at_;
                return v;
            }
            fail("',' or '}' is missing");
        }
        // Reached after an error inside the loop too, where this message is dropped; it is
        // reported when the text ends right after '{' or a comma.
        fail("the object is not closed");
        return v;
    }

    JsonValue array()
    {
        JsonValue v;
        v.type = JsonValue::Type::kArray;
        ++at_;
        space();
        if (peek() == ']') {
            ++at_;
            return v;
        }
        while (more()) {
            space();
            // After a comma a value must follow: in [1,] it meets ']' and fails with "not a
            // value".
            v.items.push_back(value());
            space();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() == ']') {
                ++at_;
                return v;
            }
            fail("',' or ']' is missing");
        }
        fail("the array is not closed");
        return v;
    }

    JsonValue number()
    {
        JsonValue v;
        v.type = JsonValue::Type::kNumber;
        size_t start = at_;
        auto digits = [this] {
            size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_;
            return at_ - from;
        };
        if (peek() == '-')
            ++at_;
        // A leading 0 stands alone, so "01" stops after the 0 and the caller fails on the 1.
        if (peek() == '0')
            ++at_;
        else if (digits() == 0)
            fail("not a value");
        if (peek() == '.') {
            ++at_;
            if (digits() == 0)
                fail("no digit after '.'");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-')
                ++at_;
            if (digits() == 0)
                fail("no digit in the exponent");
        }
        v.text = std::string(text_.substr(start, at_ - start));
        // A number too large for a double, such as 1e999, is still valid JSON and becomes infinity
        // here; text keeps the digits as written.
        v.number = std::strtod(v.text.c_str(), nullptr);
        return v;
    }

    static void append_utf8(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            // For example U+00E9: 0xC0 | 3 and 0x80 | 0x29 give the bytes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    uint32_t hex4()
    {
        if (at_ + 4 > text_.size()) {
            fail("a \\u escape is cut short");
            return 0;
        }
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[at_++];
            int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'       ? c - 'a' + 10
                : c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                             : -1;
            if (digit < 0)
                fail("a \\u escape is not hexadecimal");
            // A bad digit counts as 0 and the loop goes on; the error is already recorded, so the
            // code no longer matters.
            code = code * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
        }
        return code;
    }

    // One UTF-8 character of the string, checked as RFC 3629 has it.
    void utf8_character(std::string& out)
    {
        auto byte = static_cast<unsigned char>(text_[at_]);
        size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        uint32_t code = byte & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
        // 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 only codes past
        // U+10FFFF; stray continuation bytes are below 0xC2 as well.
        if (byte < 0xC2 || byte > 0xF4 || at_ + length > text_.size()) {
            fail("ill-formed UTF-8");
            return;
        }
        for (size_t i = 1; i < length; ++i) {
            auto next = static_cast<unsigned char>(text_[at_ + i]);
            if ((next & 0xC0) != 0x80) {
                fail("ill-formed UTF-8");
                return;
            }
            code = (code << 6) | (next & 0x3Fu);
        }
        uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        // Overlong forms decode to less than their length needs: 0xE0 0x80 0xAF gives 0x2F, below
        // 0x800.
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            fail("ill-formed UTF-8");
            return;
        }
        out.append(text_.substr(at_, length));
        at_ += length;
    }

    std::string string()
    {
        std::string out;
        ++at_;
        while (more()) {
            auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c < 0x20) {
                fail("a raw control character in a string");
                break;
            }
            if (c >= 0x80) {
                // On an error the position stays where it is, and it is more() turning false that
                // ends the loop.
                utf8_character(out);
                continue;
            }
            ++at_;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            char e = peek();
            // If the text ends after the backslash this goes one past the end; the default case
            // then records an error, and nothing more is read.
            ++at_;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t code = hex4();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // Without a second escape low is 0, which is outside the range and reported as
                    // a lone surrogate.
                    uint32_t low = word("\\u") ? hex4() : 0;
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("a lone surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    fail("a lone surrogate");
                }
                append_utf8(out, code);
                break;
            }
            default: fail("an unknown escape");
            }
        }
        fail("the string is not closed");
        return out;
    }

    std::string_view text_;
    size_t at_ = 0;
    std::string error_;
};

// The result holds its own strings, so a temporary can be passed as the text.
inline JsonRead read_json(std::string_view text)
{
    return JsonReader(text).read();
}
