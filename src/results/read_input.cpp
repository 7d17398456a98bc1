#include "read_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "standard_input.h"

namespace {

std::string size_text(size_t bytes)
{
    constexpr size_t kMiB = size_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

std::string input_name(const std::string& file)
{
    return file == "-" ? "<stdin>" : file;
}

InputText read_input(const std::string& file, size_t limit)
{
    InputText input;
    FILE* in = file == "-" ? standard_input_as_bytes() : std::fopen(file.c_str(), "rb");
    if (in == nullptr) {
        input.error = "cannot read " + input_name(file) + ": " + std::strerror(errno);
        return input;
    }
    char buffer[65536];
    while (input.error.empty()) {
        size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n == 0) {
            if (std::ferror(in))
                input.error = "cannot read " + input_name(file) + ": " + std::strerror(errno);
            break;
        }
        if (n > limit - input.text.size())
            input.error =
                input_name(file) + ": larger than " + size_text(limit) + ", not a latladder result file";
        else
            input.text.append(buffer, n);
    }
    if (in != stdin)
        std::fclose(in);
    if (!input.error.empty())
        input.text.clear();
    return input;
}
