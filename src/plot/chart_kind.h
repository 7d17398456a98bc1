// What latladder-plot writes to -o OUT: SVG or PNG, by OUT's name.
#pragma once

#include <string>

#include "png_chart.h"

enum class ChartKind { kSvg, kPng };

struct ChartOutput {
    ChartKind kind = ChartKind::kSvg;
    std::string refused;  // why OUT cannot be written, and what to give instead; empty when it can
};

// The kind of chart for `out` (empty for standard output): that of the
// name's extension, .svg or .png in any case; SVG for a name without one
// (/dev/stdout, NUL) and for a device or FIFO of any other name. Refused:
// any other extension, and .png by a build that draws none (`png`: the
// message says why, and how to convert the SVG instead).
ChartOutput chart_output(const std::string& out, PngAbsence png);

// The refusal to write an SVG chart to a terminal.
inline constexpr const char* kTerminalRefusal =
    "no chart written to the terminal: give -o FILE (-o run.svg, -o run.png) or redirect standard output "
    "(> run.svg)";
