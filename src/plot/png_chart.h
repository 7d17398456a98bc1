// The chart as a PNG image: the SVG that render_chart writes, drawn by
// librsvg (png_chart_rsvg.cpp) where the build has it; a build without it
// (png_chart_none.cpp) draws none.
#pragma once

#include <string>

// Whether this build draws PNG images.
bool png_charts_drawn();

struct PngImage {
    std::string bytes;  // the PNG file
    std::string error;  // why there is none, when bytes is empty
};

// The chart `svg` drawn as PNG, one pixel for each unit of the SVG's width
// and height.
PngImage png_chart(const std::string& svg);
