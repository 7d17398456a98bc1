/*
 * Turns a named file or standard input into UTF-8 text of at most limit bytes, or into an error
 * that names the input. read_input collects the raw bytes, stopping early once they are too many,
 * and hands them to decode_input, which tells the encoding by the leading bytes and applies the
 * exact limit to the decoded text. Both report failure through the error of InputText, with the
 * text left empty.
 */
#include "read_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "named_file.h"
#include "text/path_text.h"
#include "standard_input.h"
#include "text/utf8_text.h"

namespace {

std::string size_text(size_t bytes)
{
    constexpr size_t kMiB = size_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

std::string too_large(std::string_view name, size_t limit)
{
    return std::string(name) + ": larger than " + size_text(limit) + ", not a latladder result file";
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// The UTF-32 little-endian mark begins with the UTF-16 one, so it is ruled out here and left to
// kind_of_binary. Its length is given because the literal holds NULs, at which a plain string_view
// would end.
bool is_utf16(std::string_view bytes)
{
    return (bytes.starts_with(kUtf16LeMark) && !bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)))
        || bytes.starts_with(kUtf16BeMark);
}

// What a file that is no text is, by the bytes it starts with; empty when
// none of these. A start that text could have as well counts only with a
// NUL byte in the file.
std::string_view kind_of_binary(std::string_view bytes)
{
    struct Magic {
        std::string_view start;
        std::string_view kind;
        bool with_nul;
    };
    // Starts that contain NULs carry an explicit length. The ELF literal is split because its E
    // would otherwise be read as another digit of the hex escape.
    static constexpr Magic kMagic[] = {
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32 text (save it as UTF-8)", false},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32 text (save it as UTF-8)", false},
        {"\x89PNG\r\n\x1A\n", "a PNG image", false},
        {"\x1F\x8B", "gzip data (unpack it first)", false},
        {"PK\x03\x04", "a zip archive (or an .xlsx or .docx document)", false},
        {"PK\x05\x06", "a zip archive (or an .xlsx or .docx document)", false},
        {"%PDF-", "a PDF document", false},
        {"\x7F"
         "ELF",
         "an ELF program", false},
        {"MZ", "a Windows program", true},
        {"\xFF\xD8\xFF", "a JPEG image", false},
        {"GIF87a", "a GIF image", false},
        {"GIF89a", "a GIF image", false},
    };
    for (const Magic& magic : kMagic)
        if (bytes.starts_with(magic.start) && (!magic.with_nul || bytes.find('\0') != std::string_view::npos))
            return magic.kind;
    return {};
}

// 0x20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, that is E2 82 AC.
// Surrogates must not get here; utf16_to_utf8 combines or replaces them beforehand.
void append_utf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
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

// UTF-16 units after the mark as UTF-8; false once the text passes `limit`.
bool utf16_to_utf8(std::string_view units, bool big_endian, size_t limit, std::string& out)
{
    auto unit = [&units, big_endian](size_t i) {
        // Where char is signed, a byte of 0x80 or more would spread its sign over the upper bits
        // without this cast.
        auto first = static_cast<unsigned char>(units[2 * i]);
        auto second = static_cast<unsigned char>(units[2 * i + 1]);
        return static_cast<uint32_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    };
    size_t count = units.size() / 2;  // a last odd byte is a character cut off
    out.reserve(std::min(count, limit));
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = unit(i);
        // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and ++i consumes the second
        // half. A half without its partner becomes U+FFFD, the replacement character.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00
            && unit(i + 1) <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(++i) - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        append_utf8(out, code);
        if (out.size() > limit)
            return false;
    }
    return true;
}

}  // namespace

std::string input_name(const std::string& file)
{
    return file == "-" ? "<stdin>" : file;
}

InputText decode_input(std::string bytes, std::string_view name, size_t limit)
{
    InputText input;
    auto refuse = [&input, name](std::string_view kind) {
        input.error = std::string(name) + ": not a result file: " + std::string(kind);
        return input;
    };
    std::string_view view(bytes);
    // UTF-16 goes first: its ASCII characters hold NUL bytes, for which the test further down
    // would refuse the file as binary.
    if (is_utf16(view)) {
        bool big_endian = view.starts_with(kUtf16BeMark);
        if (!utf16_to_utf8(view.substr(2), big_endian, limit, input.text)) {
            input.text.clear();
            input.error = too_large(name, limit);
        }
        return input;
    }
    if (std::string_view kind = kind_of_binary(view); !kind.empty())
        return refuse(kind);
    if (size_t nul = view.find('\0'); nul != std::string_view::npos)
        return refuse("binary data (a NUL byte at offset " + std::to_string(nul) + ")");
    // The mark comes off before the size is compared, so it does not count towards the limit. view
    // must not be used after this, as the erase changes the bytes under it.
    if (view.starts_with(kUtf8Mark))
        bytes.erase(0, kUtf8Mark.size());
    if (bytes.size() > limit)
        input.error = too_large(name, limit);
    else
        input.text = std::move(bytes);
    return input;
}

InputText read_input(const std::string& file, size_t limit)
{
    InputText input;
    std::string shown = input_name(file);
    FILE* in = file == "-" ? standard_input_as_bytes() : open_to_read(file);
    if (in == nullptr) {
        input.error = "cannot read " + shown + ": " + std::strerror(errno);
        return input;
    }
    // UTF-16 takes two bytes for each character of a result file, and a
    // mark; UTF-8 may carry a mark of three bytes.
    size_t utf16_limit = 2 * limit + 2;
    std::string bytes;
    std::error_code ignored;
    // This is a hint: if the size cannot be told, the string grows as it is read. The cap keeps a
    // very large file from reserving its whole size.
    if (file != "-")
        if (uintmax_t size = std::filesystem::file_size(path_of(file), ignored); !ignored)
            bytes.reserve(static_cast<size_t>(std::min<uintmax_t>(size, utf16_limit)));
    char buffer[65536];
    for (;;) {
        size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n == 0) {
            if (std::ferror(in))
                input.error = "cannot read " + shown + ": " + std::strerror(errno);
            break;
        }
        bytes.append(buffer, n);
        // Room for a mark is granted even to input without one, so decode_input still has to test
        // the limit itself. The excess held before stopping is at most one buffer.
        if (bytes.size() > (is_utf16(bytes) ? utf16_limit : limit + kUtf8Mark.size())) {
            bytes.clear();
            input.error = too_large(shown, limit);
            break;
        }
        // The end of input is not asked for again: on a terminal it is one
        // Ctrl-D, and a second read would wait for another.
        if (std::feof(in))
            break;
    }
    // Standard input belongs to the whole process, so it is left open.
    if (in != stdin)
        std::fclose(in);
    // After a read error the bytes so far are dropped, not decoded as a shorter file.
    if (!input.error.empty())
        return input;
    return decode_input(std::move(bytes), shown, limit);
}
