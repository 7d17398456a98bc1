// png_chart.h for a build without librsvg: no PNG is drawn.
#include "png_chart.h"

bool png_charts_drawn()
{
    return false;
}

PngImage png_chart(const std::string&)
{
    return {"", "this latladder-plot was built without librsvg, and draws no PNG"};
}
