// How the chart tells its series apart: colour, marker shape and dashes.
#pragma once

#include <cstddef>

struct SeriesStyle {
    const char* colour;  // "#0072b2"
    int marker;          // which of the kMarkerShapes
    const char* dashes;  // a stroke-dasharray, "" for a solid line
};

constexpr int kMarkerShapes = 6;  // circle, square, triangle, diamond, triangle down, plus

// The first 8 series differ in colour; after them the marker changes every
// 8 series and the dashes every 48, so that the first kDistinctSeries look
// different from each other.
constexpr size_t kDistinctSeries = 240;
SeriesStyle series_style(size_t index);
