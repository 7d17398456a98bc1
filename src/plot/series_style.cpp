/*
 * Turns a series' index into its look, cycling through fixed tables of colours and dashes.
 */
#include "series_style.h"

#include <iterator>

namespace {

// Distinguishable on white and for the common colour-vision deficiencies.
constexpr const char* kPalette[] = {
    "#0072b2", "#d55e00", "#009e73", "#cc79a7", "#e69f00", "#56b4e9", "#000000", "#8c564b",
};

constexpr const char* kDashes[] = {"", "8,4", "2,3", "10,3,2,3", "4,6"};

static_assert(std::size(kPalette) * kMarkerShapes * std::size(kDashes) == kDistinctSeries);

}  // namespace

SeriesStyle series_style(size_t index)
{
    const size_t colours = std::size(kPalette), dashes = std::size(kDashes);
    const size_t colour = index % colours, round = index / colours;  // round: 0 for the first 8
    // Index 48 has colour 0 and marker (0 + 6) % 6 = 0, like index 0, but dashes (0 + 1) % 5 = 1
    // set it apart.
    return {kPalette[colour], static_cast<int>((colour + round) % kMarkerShapes),
            kDashes[(colour + round / kMarkerShapes) % dashes]};
}
