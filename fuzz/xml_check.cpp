/*
 * Checks a document and records its elements on the way. check_xml hands a Reader to document,
 * which first vets the characters of the whole text and then walks the grammar by recursive
 * descent, with element and content calling each other for nesting. The functions share the
 * Reader: a reading step expects `at` on its construct and moves it past that on success; on
 * failure it leaves a message in result.error and returns false, which callers pass straight up.
 * Elements found before a failure stay in the result.
 */
#include "xml_check.h"

#include <cstdint>

namespace {

// The code point at `at` in valid UTF-8, and its length; length 0 when the
// bytes there are no well-formed sequence.
struct Decoded {
    uint32_t code;
    size_t length;
};

// The lead byte tells the length and gives the top bits; each continuation byte adds six more. For
// E2 82 AC the length is 3 and the code grows from 2 to 0x82 to 0x20AC. `at` must lie inside the
// text.
Decoded decode(std::string_view text, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2
        : lead >= 0xE0 && lead <= 0xEF           ? 3
        : lead >= 0xF0 && lead <= 0xF4           ? 4
                                                 : 0;
    if (length == 0 || at + length > text.size())
        return {0, 0};
    uint32_t code = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {0, 0};
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // The least code that needs each length, indexed by length: E0 80 80 would give 0, below
    // 0x800, and is refused as overlong. Surrogates pass here and are left to is_xml_char.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF)
        return {0, 0};
    return {code, length};
}

// XML 1.0's Char production.
bool is_xml_char(uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

bool is_name_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool is_name_char(char c)
{
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the reading is, and what it found.
struct Reader {
    std::string_view text;
    size_t at = 0;
    XmlCheck result;
};

// Keeps the first message if called again, and returns false so that a caller can report and leave
// in one statement. The position reported is `at` as it stands, so it must be set first.
bool failed(Reader& r, const std::string& what)
{
    if (r.result.error.empty())
        r.result.error = "byte " + std::to_string(r.at) + ": " + what;
    return false;
}

// `at` may equal the text's size, where nothing matches; beyond it substr would throw.
bool looking_at(const Reader& r, std::string_view s)
{
    return r.text.substr(r.at).starts_with(s);
}

void skip_space(Reader& r)
{
    while (r.at < r.text.size() && is_space(r.text[r.at]))
        ++r.at;
}

// Leaves `at` untouched on success. Later steps may then compare single bytes, since in valid
// UTF-8 an ASCII byte is not part of a longer sequence.
bool valid_characters(Reader& r)
{
    for (size_t i = 0; i < r.text.size();) {
        Decoded d = decode(r.text, i);
        if (d.length == 0 || !is_xml_char(d.code)) {
            r.at = i;
            return failed(r, d.length == 0 ? "not UTF-8" : "a character XML does not allow");
        }
        i += d.length;
    }
    return true;
}

bool declaration(Reader& r)
{
    size_t end = r.text.find("?>");
    if (end == std::string_view::npos)
        return failed(r, "unterminated XML declaration");
    if (r.text.substr(0, end).find("version=\"1.0\"") == std::string_view::npos)
        return failed(r, "XML declaration without version=\"1.0\"");
    r.at = end + 2;
    return true;
}

bool comment(Reader& r)
{
    // The search starts after the opening dashes, so <!--> does not close itself. The first --
    // found must be the end: "a --->" is refused because the three characters there are "---".
    size_t end = r.text.find("--", r.at + 4);
    if (end == std::string_view::npos || r.text.substr(end, 3) != "-->")
        return failed(r, "a comment with -- inside or no end");
    r.at = end + 3;
    return true;
}

// Space and comments, outside the root element.
bool misc(Reader& r)
{
    for (;;) {
        skip_space(r);
        if (!looking_at(r, "<!--"))
            return true;
        if (!comment(r))
            return false;
    }
}

bool name(Reader& r, std::string& into)
{
    if (r.at >= r.text.size() || !is_name_start(r.text[r.at]))
        return failed(r, "expected a name");
    size_t start = r.at;
    while (r.at < r.text.size() && is_name_char(r.text[r.at]))
        ++r.at;
    into = r.text.substr(start, r.at - start);
    return true;
}

int digit_value(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// At '&': a predefined entity or a character reference, and ';'.
bool reference(Reader& r)
{
    size_t end = r.text.find(';', r.at);
    if (end == std::string_view::npos)
        return failed(r, "& without ;");
    std::string_view body = r.text.substr(r.at + 1, end - r.at - 1);
    bool ok = body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos";
    if (!ok && body.size() > 1 && body[0] == '#') {
        // &#x41; has the body "#x41", the digits "41" and the code 65. A capital X is not taken as
        // hex and fails as a digit.
        bool hex = body[1] == 'x';
        std::string_view digits = body.substr(hex ? 2 : 1);
        uint32_t code = 0;
        // Eight digits fit 32 bits even in hex (FFFFFFFF); with more, `ok` is already false and
        // the code no longer matters.
        ok = !digits.empty() && digits.size() <= 8;
        for (char c : digits) {
            int value = digit_value(c, hex);
            ok = ok && value >= 0;
            code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value < 0 ? 0 : value);
        }
        ok = ok && is_xml_char(code);
    }
    if (!ok)
        return failed(r, "an unknown reference");
    r.at = end + 1;
    return true;
}

// Copies the raw text between the quotes, so &amp; stays five characters in `into`. The other kind
// of quote may stand inside.
bool attribute_value(Reader& r, std::string& into)
{
    if (r.at >= r.text.size() || (r.text[r.at] != '"' && r.text[r.at] != '\''))
        return failed(r, "an attribute value without quotes");
    char quote = r.text[r.at++];
    size_t start = r.at;
    while (r.at < r.text.size() && r.text[r.at] != quote) {
        if (r.text[r.at] == '<')
            return failed(r, "< in an attribute value");
        if (r.text[r.at] == '&') {
            if (!reference(r))
                return false;
            // reference has already moved past the ';'.
            continue;
        }
        ++r.at;
    }
    if (r.at >= r.text.size())
        return failed(r, "an attribute value without its end");
    into = r.text.substr(start, r.at - start);
    ++r.at;
    return true;
}

bool element(Reader& r, int parent);

// At "</": the end tag of `open`.
bool end_tag(Reader& r, const std::string& open)
{
    r.at += 2;
    std::string close;
    if (!name(r, close))
        return false;
    skip_space(r);
    if (close != open)
        return failed(r, "</" + close + "> closes <" + open + ">");
    if (!looking_at(r, ">"))
        return failed(r, "expected >");
    ++r.at;
    return true;
}

// Up to and with the end tag of element `index`, named `open`.
bool content(Reader& r, int index, const std::string& open)
{
    while (r.at < r.text.size()) {
        char c = r.text[r.at];
        if (c == '&') {
            if (!reference(r))
                return false;
        } else if (c != '<') {
            if (c == ']' && looking_at(r, "]]>"))
                return failed(r, "]]> in character data");
            ++r.at;
        } else if (looking_at(r, "</")) {
            return end_tag(r, open);
        } else if (looking_at(r, "<!--")) {
            if (!comment(r))
                return false;
        } else if (looking_at(r, "<!") || looking_at(r, "<?")) {
            return failed(r, "markup this check does not take");
        } else if (!element(r, index)) {
            return false;
        }
    }
    return failed(r, "<" + open + "> is not closed");
}

// At '<': an element with its attributes and content.
bool element(Reader& r, int parent)
{
    ++r.at;
    XmlElement element{{}, {}, parent};
    if (!name(r, element.name))
        return false;
    for (;;) {
        // Noted before the space is skipped: <a b="1"c="2"> is refused, while <a/> needs none.
        bool spaced = r.at < r.text.size() && is_space(r.text[r.at]);
        skip_space(r);
        if (looking_at(r, "/>") || looking_at(r, ">"))
            break;
        if (!spaced)
            return failed(r, "attributes need space between them");
        std::pair<std::string, std::string> attribute;
        if (!name(r, attribute.first))
            return false;
        skip_space(r);
        if (!looking_at(r, "="))
            return failed(r, "expected =");
        ++r.at;
        skip_space(r);
        if (!attribute_value(r, attribute.second))
            return false;
        for (const auto& [other, value] : element.attributes)
            if (other == attribute.first)
                return failed(r, "attribute " + other + " twice");
        element.attributes.push_back(std::move(attribute));
    }
    // The element is stored before its content is read, so a parent precedes its children and its
    // index is known to them: in <a><b/></a>, a is 0 with parent -1 and b is 1 with parent 0.
    int index = static_cast<int>(r.result.elements.size());
    // A separate copy, since `element` is moved from next and a reference into the vector could
    // dangle once children are added.
    std::string element_name = element.name;
    r.result.elements.push_back(std::move(element));
    if (looking_at(r, "/>")) {
        r.at += 2;
        return true;
    }
    ++r.at;  // '>'
    return content(r, index, element_name);
}

bool document(Reader& r)
{
    if (!valid_characters(r))
        return false;
    // Tested before misc, so a declaration counts at byte 0 alone; after a space, element meets
    // the '?' and fails with "expected a name".
    if (looking_at(r, "<?xml") && !declaration(r))
        return false;
    if (!misc(r))
        return false;
    if (!looking_at(r, "<"))
        return failed(r, "no root element");
    if (!element(r, -1) || !misc(r))
        return false;
    // misc stops at the first thing that is neither space nor comment, such as a second root.
    if (r.at != r.text.size())
        return failed(r, "content after the root element");
    return true;
}

}  // namespace

XmlCheck check_xml(std::string_view text)
{
    Reader reader{text, 0, {}};
    // The return value can be dropped: a failure has also set result.error.
    document(reader);
    return reader.result;
}
