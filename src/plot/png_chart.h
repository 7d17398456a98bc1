// The chart as a PNG image: the SVG that render_chart writes, drawn by
// librsvg (png_chart_rsvg.cpp) where the build has it; a build without it
// (png_chart_none.cpp) draws none.
#pragma once

#include <string>

// Whether this build draws PNG images.
bool png_charts_drawn();

// Why a build draws no PNG, as its configuration found: librsvg not there,
// PNG switched off (-DLATLADDER_PNG=OFF), or a cross build, which takes
// none of the build machine's libraries.
enum class PngAbsence { kDrawn, kNotFound, kSwitchedOff, kCrossBuild };
PngAbsence png_absence();

struct PngImage {
    std::string bytes;  // the PNG file
    std::string error;  // why there is none, when bytes is empty
};

// The chart `svg` drawn as PNG, one pixel for each unit of the SVG's width
// and height.
PngImage png_chart(const std::string& svg);
