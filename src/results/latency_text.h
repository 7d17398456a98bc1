// A latency as a result file wrote it ("1.5729", "1.2346e+05"), held in the
// point itself: 16 bytes, where a std::string takes 32 (and an allocation
// past 15 characters). A 16 MiB file has up to four million points, and a
// series point holds three of these.
//
// It converts to and from std::string and std::string_view implicitly, so
// that it reads as the string it stands for.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

class LatencyText {
public:
    // latladder writes at most 10 characters (%.5g of a float).
    static constexpr size_t kLongest = 15;

    LatencyText() { set({}); }
    // Throws std::length_error for a text longer than kLongest.
    LatencyText(std::string_view text) { set(text); }
    LatencyText(const std::string& text) { set(text); }
    LatencyText(const char* text) { set(text); }

    std::string_view view() const { return {chars_, size()}; }
    size_t size() const { return kLongest - static_cast<unsigned char>(chars_[kLongest]); }
    bool empty() const { return size() == 0; }
    const char* c_str() const { return chars_; }

    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }

    friend bool operator==(const LatencyText& a, std::string_view b) { return a.view() == b; }
    friend std::string operator+(std::string a, const LatencyText& b) { return a.append(b.view()); }
    friend std::string operator+(const char* a, const LatencyText& b)
    {
        return std::string(a).append(b.view());
    }
    friend std::string operator+(const LatencyText& a, std::string_view b)
    {
        return std::string(a.view()).append(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const LatencyText& text);

private:
    void set(std::string_view text);

    // The characters, then NUL bytes; the last byte is the room left, so
    // that it is the NUL after a text of kLongest characters.
    char chars_[kLongest + 1];
};
