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

// Between the decade ticks of an axis of at most four decades, one apart
// (decade_ticks), 2 and 5 times each: 2, 5, 20, 50 for 1 .. 100; none on a
// wider axis, or when the ticks are more than a decade apart.
std::vector<double> minor_log_ticks(const std::vector<double>& decades);

// A tick value as a label: "0", "20", "2.5", "0.1", "1000".
std::string tick_label(double value);
