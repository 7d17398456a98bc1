// Axis ticks and labels for the latency chart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Round tick values from 0 to at least `max` (1, 2, 2.5 or 5 times a power of ten
// apart, about seven of them); the last tick is the top of the axis.
std::vector<double> linear_ticks(double max);

// Powers of ten from the one at or below `min` (> 0) to the one at or above
// `max`: every decade, or every few decades on a wide axis (a dozen ticks at most).
std::vector<double> decade_ticks(double min, double max);

// A tick value as a label: "0", "20", "2.5", "0.1", "1000".
std::string tick_label(double value);
