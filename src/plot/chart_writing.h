// The chart written where -o OUT (or standard output) asks, in the kind
// chart_output chose for it.
#pragma once

#include <string>

#include "chart_kind.h"

// Writes the chart `svg` (as render_chart or render_fleet_chart write it) to
// `out`, or to standard output when it is empty, drawn as PNG where `output`
// says so; returns what went wrong, or an empty text.
std::string write_chart(const std::string& out, const ChartOutput& output, std::string svg);
