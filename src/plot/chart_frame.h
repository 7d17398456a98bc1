// The parts of an SVG chart that every chart draws alike: its numbers, lines
// and texts, the grid with its ticks and axis titles, and the cache lines.
#pragma once

#include <string>
#include <vector>

#include "caches/cache_sizes.h"
#include "chart_scales.h"

// A coordinate as the charts write it: two decimals.
std::string svg_number(double value);

// A line from (x1, y1) to (x2, y2) with the attributes `style`.
void svg_line(std::string& svg, double x1, double y1, double x2, double y2, const std::string& style);

// A text at (x, y) with `attributes`, its content escaped for XML.
void svg_text(std::string& svg, double x, double y, const std::string& attributes,
              const std::string& content);

// The grid and ticks (every power of two along x, round values along y,
// and on a log axis 2 and 5 times each, fainter), the plot's frame and the
// two axis titles.
void chart_frame(std::string& svg, const Scales& scales);

// The frame of a plot running from `top` to `bottom` across the chart's
// width, the x axis' title under it and `y_title` (a fixed text, written
// as it is) along its left side.
void chart_box(std::string& svg, double top, double bottom, const std::string& y_title);

// A dashed line and its label for each cache size inside the x axis.
void chart_cache_lines(std::string& svg, const std::vector<CacheLevel>& caches, const Scales& scales);
