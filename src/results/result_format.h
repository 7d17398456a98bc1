// The texts of a result file, shared by latladder, which writes them, and
// the programs that read them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Each views a whole string literal: its data() is a C string.

// The first line.
constexpr std::string_view kResultHeader = "Region,Latency (ns)";
// A line standing before a region's line when its walk summed to zero.
constexpr std::string_view kZeroSumNotice = "sum == 0 (?)";
// After the last region: an empty line, then this, with no line end.
constexpr std::string_view kClosingPrompt = "Press the ENTER key to continue...";

// A latency as a result line writes it: %.5g ("1.5729", "184.49").
inline std::string latency_text(double ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", ns);
    return text;
}

// A region's line, without its line end: "2,1.5729", "1048576,184.49".
inline std::string result_line(int region_kb, double ns)
{
    return std::to_string(region_kb) + "," + latency_text(ns);
}
