// The fleet's band per region: the median of its machines, their median
// absolute deviation, and the 5th and 95th percentiles of those within
// the band's limits.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// A machine's latency at a region: the median of its runs there.
struct CurvePoint {
    int64_t region_kb;
    double median_ns;
};

// A spread of values over a kind's machines: their median, its median
// absolute deviation (not scaled), and the 5th and 95th percentiles of the
// values within its limit (spread_limit): those outside it, the machines
// the spread judges, do not widen it for each other.
struct Spread {
    size_t count = 0;  // how many values
    double median = NAN, mad = NAN, p5 = NAN, p95 = NAN;
    double least_share = 0;  // of the median, the least distance outside
};

// How far from the median a value lies outside: kMadMultiple times the
// MAD, and least_share of the median (fleet_rule.h).
double spread_limit(const Spread& spread);

// The spread of `values` (NaN ones left out); all NaN where none is left.
Spread spread_of(std::vector<double> values, double least_share);

// Whether `value` lies further from the spread's median than its limit.
bool outside_spread(double value, const Spread& spread);

struct RegionBand {
    int64_t region_kb;
    size_t machines;  // how many machines have the region
    double median_ns;
    double mad_ns;  // the median of |latency - median_ns|, not scaled
    double p5_ns, p95_ns;
};

// The spread a band stands for (least share kLeastShare).
Spread band_spread(const RegionBand& band);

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
