/*
 * Turns the capacity option into the sizes to estimate with and the source they really came from;
 * the overload for a whole command only repacks its two fields for the other one.
 */
#include "report_capacities.h"

#include <algorithm>

ReportCapacities report_capacities(const ReportCommand& command, const MachineCaches& machine)
{
    return report_capacities(SeriesCapacityOption{command.capacities, command.cache_sizes_kb}, machine);
}

ReportCapacities report_capacities(const SeriesCapacityOption& option, const MachineCaches& machine)
{
    ReportCapacities capacities;
    if (option.source == CapacitySource::kGiven) {
        capacities.source = CapacitySource::kGiven;
        capacities.sizes_kb = option.sizes_kb;
    }
    // Given sizes leave here just as the option holds them; only the machine's are sorted and made
    // distinct below.
    if (option.source != CapacitySource::kMachine)
        return capacities;
    std::vector<int64_t> sizes;
    if (machine.levels)
        for (const CacheLevel& level : *machine.levels)
            sizes.push_back(level.size_kb);
    // unique drops only equal neighbours, so the sort must come first: 512, 32, 32 becomes 32,
    // 512.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    if (sizes.empty()) {
        // The source is still kCurve here, so the result agrees with the warning.
        capacities.warning = (machine.levels ? std::string("this machine reports no data or unified cache")
                                             : machine.unavailable)
            + "; the capacities are found from the curve";
        return capacities;
    }
    capacities.source = CapacitySource::kMachine;
    capacities.sizes_kb = std::move(sizes);
    return capacities;
}
