/*
 * Places the legend to the right of the plot, from estimated text widths rather than a real
 * font's. legend_layout goes over all the names and fixes rows, name width and picture width;
 * legend_place turns an index into a position within that layout. Both use column_width, so places
 * and picture width agree.
 */
#include "legend_layout.h"

#include <algorithm>
#include <cmath>

#include "svg_chart.h"
#include "xml_text.h"

namespace {

constexpr double kFontSize = 13;
constexpr double kFirstRow = kPlotTop + 10;
constexpr double kLeft = kPlotRight + 16;  // the first column's left end
constexpr double kColumnGap = 16, kRightMargin = 12;
// One column of short names fills the picture of kChartWidth exactly.
constexpr double kShortestNameWidth = kChartWidth - kRightMargin - kLeft - kLegendNameOffset;
// Must stay at or above kShortestNameWidth, as std::clamp is undefined for crossed bounds.
constexpr double kLongestNameWidth = 240;

double column_width(const LegendLayout& layout)
{
    return kLegendNameOffset + layout.name_width + kColumnGap;
}

}  // namespace

double name_width_estimate(std::string_view name)
{
    double width = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        auto byte = static_cast<unsigned char>(name[at]);
        // Continuation bytes are 10xxxxxx, so a character counts once, at its lead byte: C3 A9
        // adds 8.84, E3 81 82 adds 13.
        if ((byte & 0xC0) == 0x80)
            continue;  // inside a character
        // From U+1100 on (a lead byte of E1 and up) most scripts are wide.
        width += kFontSize * (byte >= 0xE1 ? 1.0 : 0.68);
    }
    return width;
}

LegendLayout legend_layout(const std::vector<std::string>& names)
{
    LegendLayout layout{};
    layout.rows = static_cast<size_t>((kPlotBottom - kFirstRow) / kLegendRowHeight) + 1;
    double widest = 0;
    for (const std::string& name : names)
        widest = std::max(widest, name_width_estimate(xml_text(name)));
    layout.name_width = std::clamp(std::ceil(widest), kShortestNameWidth, kLongestNameWidth);
    // Rounds up: with 20 rows, 41 names give (41 + 19) / 20 = 3 columns; no names still give one.
    size_t columns = std::max<size_t>(1, (names.size() + layout.rows - 1) / layout.rows);
    double right = kLeft + static_cast<double>(columns) * column_width(layout) - kColumnGap + kRightMargin;
    layout.picture_width = std::max(kChartWidth, std::ceil(right));
    return layout;
}

LegendPlace legend_place(const LegendLayout& layout, size_t index)
{
    // Fills downwards first: with 20 rows, index 25 is column 1, row 5.
    size_t column = index / layout.rows, row = index % layout.rows;
    return {kLeft + static_cast<double>(column) * column_width(layout),
            kFirstRow + kLegendRowHeight * static_cast<double>(row)};
}
