// The cache capacities a report estimates with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "caches/cache_sizes.h"
#include "report_options.h"

struct ReportCapacities {
    CapacitySource source = CapacitySource::kCurve;  // kCurve also when this machine's could not be had
    std::vector<int64_t> sizes_kb;                   // distinct, smallest first; none for kCurve
    std::string warning;                             // why this machine's were not used, else ""
};

// --cache-sizes as given; for --caches, `machine`'s data and unified
// caches (machine_caches()), or none and a warning when it has none; else
// none, to find them from the curve.
ReportCapacities report_capacities(const ReportCommand& command, const MachineCaches& machine);

// The same for one series' option.
ReportCapacities report_capacities(const SeriesCapacityOption& option, const MachineCaches& machine);
