// Text from labels and file names made safe to show, shared by the chart
// and the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

constexpr bool is_utf8_continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

constexpr bool is_surrogate(uint32_t code)
{
    return code >= 0xD800 && code <= 0xDFFF;
}

// The length of the UTF-8 sequence that `lead` starts, its payload bits and
// the smallest code point it may encode; length 0 for a byte that starts none.
struct Utf8Lead {
    size_t length;
    uint32_t bits;
    uint32_t smallest;
};

constexpr Utf8Lead utf8_lead(unsigned char byte)
{
    if (byte < 0x80)
        return {1, byte, 0};
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, byte & 0x1Fu, 0x80};
    if (byte >= 0xE0 && byte <= 0xEF)
        return {3, byte & 0x0Fu, 0x800};
    if (byte >= 0xF0 && byte <= 0xF4)
        return {4, byte & 0x07u, 0x10000};
    return {0, 0, 0};
}

// Calls `emit(sequence, code point)` for each character of `text`, and
// `emit(bytes, code, true)` for each character of the UTF-8 `text`, and
// `emit(bytes, 0xFFFD, false)` for each ill-formed sequence (a stray or
// missing continuation byte, an overlong form, a lead byte beyond
// U+10FFFF), `bytes` what it spans. An encoded surrogate comes as itself,
// for the caller to judge.
template <typename Emit>
void for_each_sequence(std::string_view text, Emit emit)
{
    size_t at = 0;
    while (at < text.size()) {
        Utf8Lead sequence = utf8_lead(static_cast<unsigned char>(text[at]));
        if (sequence.length == 0) {
            emit(text.substr(at, 1), 0xFFFDu, false);
            ++at;
            continue;
        }
        size_t end = at + 1;
        uint32_t code = sequence.bits;
        while (end < text.size() && end - at < sequence.length && is_utf8_continuation(text[end]))
            code = (code << 6) | (static_cast<unsigned char>(text[end++]) & 0x3Fu);
        if (end - at != sequence.length || code < sequence.smallest || code > 0x10FFFF)
            emit(text.substr(at, end - at), 0xFFFDu, false);
        else
            emit(text.substr(at, end - at), code, true);
        at = end;
    }
}

// `emit(sequence, code)` for each character of the UTF-8 `text`, and
// `emit(kReplacement, 0xFFFD)` for each ill-formed sequence.
template <typename Emit>
void for_each_character(std::string_view text, Emit emit)
{
    for_each_sequence(text, [&emit](std::string_view bytes, uint32_t code, bool well_formed) {
        emit(well_formed ? bytes : kReplacement, code);
    });
}

// `text` with each ill-formed UTF-8 sequence (a stray or missing
// continuation byte, an overlong form, an encoded surrogate, a lead byte
// beyond U+10FFFF) as U+FFFD.
std::string valid_utf8(std::string_view text);

// Whether a name is shown with `code` written as an escape: a control
// character (U+0000 to U+001F, U+007F to U+009F), a format character (the
// zero-width ones, U+200B to U+200D, U+2060, U+FEFF; the bidirectional
// controls, U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), a
// line or paragraph separator or another default ignorable code point (a
// variation selector, a hangul filler): characters that make two names look
// alike or reorder the rest of the line (unicode_ranges.h, kEscaped).
bool shown_escaped(uint32_t code);

// valid_utf8(text), and each character shown_escaped as U+FFFD too: text
// that a terminal or table shows as it is.
std::string printable_text(std::string_view text);

// `text` with each control character written as an escape, each byte of an
// ill-formed UTF-8 sequence or an encoded surrogate as "\xff", and the
// backslash as "\\", for messages: a file name with a line end or an escape
// sequence in it can neither forge a line nor work on the terminal, and two
// different names are never shown alike (a name holding a line end and one
// holding a backslash and an "n"; two names each with a different stray
// byte; "ab" and one with a zero-width space or a bidirectional control in
// it). "\n", "\r", "\t", else "\x1b" for U+0000 to U+001F and U+007F,
// "\u0085" for U+0080 to U+009F and every other character shown_escaped,
// "\U000e0041" past U+FFFF.
std::string escaped_text(std::string_view text);

// escaped_text(text) with the backslash left as it is: for Windows, where
// no file name holds a control character and the backslash stands between
// folders.
std::string escaped_controls(std::string_view text);
