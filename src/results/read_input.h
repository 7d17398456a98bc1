// Reading an input file whole, up to a limit, as UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A result file is a few hundred bytes; anything past this is not one.
constexpr size_t kInputLimit = size_t{16} << 20;

struct InputText {
    std::string text;   // UTF-8, without a byte-order mark
    std::string error;  // "cannot read run.csv: Permission denied", empty when read
};

// The name a file goes by in messages: "<stdin>" for "-", else the name as
// given (a message escapes what it holds as it is written; a table or note
// shows it escaped so too, shown_name).
std::string input_name(const std::string& file);

// The bytes of a file as UTF-8 text: UTF-8 with or without a byte-order
// mark as it is (the mark left out), UTF-16 LE or BE with a mark (as
// Windows PowerShell's ">" writes) converted, a lone surrogate as U+FFFD and
// a last odd byte left out. Anything else that is no text is an error
// saying what it is: "run.png: not a result file: a PNG image", or "binary
// data (a NUL byte at offset 12)". Text longer than `limit` bytes as UTF-8
// is an error too. `name` is the file as messages show it.
InputText decode_input(std::string bytes, std::string_view name, size_t limit = kInputLimit);

// Reads `file` ("-" for standard input) whole and decodes it as above; it
// stops with an error once the text would hold more than `limit` bytes.
InputText read_input(const std::string& file, size_t limit = kInputLimit);
