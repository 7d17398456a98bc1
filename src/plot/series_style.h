// How the chart tells its series apart: colour, marker shape and dashes.
#pragma once

#include <cstddef>

struct SeriesStyle {
    const char* colour;  // "#0072b2"
    int marker;          // which of the kMarkerShapes
    const char* dashes;  // a stroke-dasharray, "" for a solid line
};

constexpr int kMarkerShapes = 6;  // circle, square, triangle, diamond, triangle down, plus

// Told apart without colour too: the first 8 series differ in colour, the
// first 6 in marker shape and the first 5 in dashes as well (the first
// solid), so that each reads apart in greyscale; after them each round of 8
// colours moves the markers on by one and every 6 rounds the dashes, so
// that the first kDistinctSeries look different from each other.
constexpr size_t kDistinctSeries = 240;
SeriesStyle series_style(size_t index);
