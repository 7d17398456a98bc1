// The line core_clock prints.
#pragma once

#include <string>

#include "core_clock/clock_rate.h"

// "3.12 GHz (best of 9 chains of 200000000 dependent adds)": the rate of
// the shortest chain to two decimals, without a line end.
std::string clock_line(const ClockMeasurement& measurement);
