// The fleet's band per region: the median of its machines, their median
// absolute deviation, and the 5th and 95th percentiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A machine's latency at a region: the median of its runs there.
struct CurvePoint {
    int64_t region_kb;
    double median_ns;
};

struct RegionBand {
    int64_t region_kb;
    size_t machines;  // how many machines have the region
    double median_ns;
    double mad_ns;  // the median of |latency - median_ns|, not scaled
    double p5_ns, p95_ns;
};

// The median of `values` (not empty): of an even count, the mean of the
// middle two.
double median_of(std::vector<double> values);

// The `share` (0 to 1) percentile of `sorted` (ascending, not empty),
// between the two nearest values as a straight line (the method of R's
// default and numpy's "linear").
double percentile_of(const std::vector<double>& sorted, double share);

// Per region any machine has, smallest first: the band over the machines
// that have it, each machine counted by its median there.
// A machine's regions in `left_out_kb` (one ascending list per machine, or
// none at all) are left out.
std::vector<RegionBand> fleet_bands(const std::vector<const std::vector<CurvePoint>*>& machines,
                                    const std::vector<const std::vector<int64_t>*>& left_out_kb = {});
