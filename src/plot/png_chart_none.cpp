// png_chart.h for a build without librsvg: no PNG is drawn.
#include "png_chart.h"

bool png_charts_drawn()
{
    return false;
}

// LATLADDER_PNG_ABSENCE, from the build's configuration: 1 librsvg not
// found, 2 switched off, 3 a cross build. A reading of this file outside
// such a build (a linter's) takes the first.
#ifndef LATLADDER_PNG_ABSENCE
#define LATLADDER_PNG_ABSENCE 1
#endif
PngAbsence png_absence()
{
    switch (LATLADDER_PNG_ABSENCE) {
    case 2: return PngAbsence::kSwitchedOff;
    case 3: return PngAbsence::kCrossBuild;
    default: return PngAbsence::kNotFound;
    }
}

PngImage png_chart(const std::string&)
{
    return {"", "this latladder-plot was built without librsvg, and draws no PNG"};
}
