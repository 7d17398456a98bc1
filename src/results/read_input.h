// Reading an input file whole, up to a limit.
#pragma once

#include <cstddef>
#include <string>

// A result file is a few hundred bytes; anything past this is not one.
constexpr size_t kInputLimit = size_t{16} << 20;

struct InputText {
    std::string text;
    std::string error;  // "cannot read run.csv: Permission denied", empty when read
};

// The name a file goes by in messages: "<stdin>" for "-".
std::string input_name(const std::string& file);

// Reads `file` ("-" for standard input) whole, and stops with an error once
// it holds more than `limit` bytes.
InputText read_input(const std::string& file, size_t limit = kInputLimit);
