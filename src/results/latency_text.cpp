/*
 * Fills the fixed buffer that view() and size() read: "1.5729" has 6 characters, so the last byte
 * holds 9, the room left.
 */
#include "latency_text.h"

#include <ostream>
#include <stdexcept>

void LatencyText::set(std::string_view text)
{
    if (text.size() > kLongest)
        throw std::length_error("a latency text longer than " + std::to_string(kLongest) + " characters");
    std::memset(chars_, 0, sizeof chars_);
    std::memcpy(chars_, text.data(), text.size());
    chars_[kLongest] = static_cast<char>(kLongest - text.size());
}

std::ostream& operator<<(std::ostream& out, const LatencyText& text)
{
    return out << text.view();
}
