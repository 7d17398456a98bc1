// The fleet chart as a self-contained SVG 1.1 document: the fleet's median
// line and its 5th-95th percentile band, and each machine the fleet names
// as a line of its own, labelled; a few kilobytes whatever the fleet's size.
#pragma once

#include <string>
#include <vector>

#include "caches/cache_sizes.h"
#include "fleet/fleet_analysis.h"
#include "fleet/fleet_machines.h"

struct FleetChartOptions {
    std::string title;               // "" for "Memory latency across N machines"
    bool log_y = true;               // false: a linear axis from 0
    std::vector<CacheLevel> caches;  // dashed vertical lines, when given
};

// At most this many named machines are drawn (the first, in order); a line
// under the title says how many more there are.
constexpr size_t kMostNamedLines = 48;

// The band (a <polygon> in a <g class="fleet-band">) and the median (a
// <g class="fleet-median">: its line, and a marker at each region with the
// median, the percentiles and the count of machines as a tooltip), beneath
// each named machine's <g class="series">: its line, markers with its
// latency and the fleet's median as tooltips, and its name beside the
// region where it lies furthest from the fleet. A line under the title
// counts the machines, those named, and those that cannot be judged or
// were not read, which are not drawn. On a logarithmic axis a region whose
// percentile or latency is not above 0 is left out. `fleet` has a machine
// that can be judged.
std::string render_fleet_chart(const FleetInput& fleet, const FleetAnalysis& analysis,
                               const FleetChartOptions& options);
