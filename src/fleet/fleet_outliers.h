// The regions where a machine lies outside the fleet's band, and how that
// is said.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fleet_bands.h"
#include "fleet_levels.h"
#include "fleet_rule.h"

// A machine is outside the fleet at a region when its latency there lies
// further from the median than both kMadMultiple times the median absolute
// deviation and kLeastShare of the median (and so outside the 5th to 95th
// percentiles of the machines within those limits); it is outside at a
// stretch where it is so at kLeastAdjacent adjacent regions of the fleet
// or more, on the same side.

struct OutlierStretch {
    int64_t first_kb, last_kb;  // adjacent regions of the fleet, all outside on one side
    size_t regions;
    bool slower;
    // The region of the stretch that lies furthest from the fleet's median
    // (by their ratio), and the two latencies there.
    int64_t at_kb;
    double latency_ns, fleet_ns;
};

// Whether `latency_ns` lies outside `band` by the thresholds above.
bool outside_band(double latency_ns, const RegionBand& band);

// The stretches of `machine` outside `bands` (fleet_bands: smallest
// first), smallest first. A region the machine lacks, or one of
// `left_out_kb` (ascending: those its own levels left out as disturbed),
// ends a stretch.
std::vector<OutlierStretch> outlier_stretches(const std::vector<CurvePoint>& machine,
                                              const std::vector<RegionBand>& bands,
                                              const std::vector<int64_t>& left_out_kb = {});

// "64M-1G, 1.62x the fleet's median (243 ns against 150 ns at 1G)".
std::string stretch_text(const OutlierStretch& stretch);

// A latency as the fleet report gives it: three significant digits, no
// exponent ("1.27", "15.8", "243", "1530", "0.0415").
std::string fleet_ns_text(double ns);
