// What a report shows, as plain data: each series' levels, with cycles and
// ratios to the first series, or the merged table of regions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_options.h"
#include "results/level_estimate.h"
#include "results/run_series.h"

struct LevelRow {
    LevelEstimate level;
    double cycles;  // latency_ns x GHz; NaN without --ghz, or without a latency
    double ratio;   // latency_ns over the first series' at the level of that name; NaN when there is none
};

struct SeriesLevels {
    std::string name;
    size_t runs;
    std::vector<LevelRow> rows;  // the caches in order of size, then memory
};

struct LevelTable {
    CapacitySource capacities = CapacitySource::kCurve;  // where the capacities came from
    std::vector<int64_t> capacities_kb;                  // those given or this machine's; none from the curve
    std::optional<double> ghz;
    bool ratios = false;  // two or more series: each row has a ratio
    std::vector<SeriesLevels> series;
    // Lines under the table: where the capacities came from, what memory's
    // row holds, and each series' notes as "NAME: ...".
    std::vector<std::string> notes;
};

struct SeriesReport {
    std::string name;
    size_t runs;
    LevelReport report;
};

// The level table of `reports`, in order; the first is what the ratios
// compare with.
LevelTable level_table(const std::vector<SeriesReport>& reports, CapacitySource capacities,
                       const std::vector<int64_t>& capacities_kb, std::optional<double> ghz);

// `series` with one point per region: a region that its one run gave twice
// merged as two runs would be (several runs are merged so already).
RunSeries distinct_regions(RunSeries series);

// The series' medians, as estimate_levels takes them.
std::vector<LadderPoint> ladder_of(const RunSeries& series);

struct RegionCell {
    std::optional<SeriesPoint> point;  // nothing when the series lacks the region
    double ratio;                      // its median over the first series'; NaN for the first, or without
};

struct RegionRow {
    int64_t region_kb;
    std::vector<RegionCell> cells;  // one per series
};

struct RegionTable {
    std::vector<std::string> series;  // names, in order
    std::vector<size_t> runs;         // each series' runs
    std::vector<RegionRow> rows;      // every region of any series, smallest first
};

// The merged regions of `series`: per region, each series' median, lowest,
// highest and count, and the ratio of its median to the first series'.
// Each series has one point per region (distinct_regions).
RegionTable region_table(const std::vector<RunSeries>& series);
