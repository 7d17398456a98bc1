// Where the legend goes: to the right of the plot, in as many columns as
// the series need, the picture as wide as they make it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct LegendLayout {
    double picture_width;  // kChartWidth, or more for many series or long names
    double name_width;     // the room for a name; a longer one is squeezed into it
    size_t rows;           // entries in a column
};

// The legend entry's place: the left end of its sample line, at its height.
struct LegendPlace {
    double x, y;
};

LegendLayout legend_layout(const std::vector<std::string>& names);
LegendPlace legend_place(const LegendLayout& layout, size_t index);

// About how wide `name` (valid UTF-8) is in the legend's 13-unit font:
// generous for Latin text, a whole em for each character from U+1100 on.
double name_width_estimate(std::string_view name);

// Legend entries are this far apart; the sample line is this long and the
// name starts this far right of its left end.
constexpr double kLegendRowHeight = 22, kLegendSampleLength = 24, kLegendNameOffset = 32;
