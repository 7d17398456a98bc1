// What a report shows, as plain data: each series' levels, with cycles and
// ratios to the first series, or the merged table of regions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "page_walks.h"
#include "report_options.h"
#include "level_model/level_estimate.h"
#include "results/run_series.h"

struct LevelRow {
    LevelEstimate level;  // latency_ns NaN, and missing saying why, when there is no latency
    double cycles;        // latency_ns x the series' GHz; NaN without --ghz, or without a latency
    double ratio;  // latency_ns over the first series' at the level of that name; NaN when there is none
};

struct SeriesLevels {
    std::string name;
    size_t runs;
    std::optional<double> ghz;   // the clock its cycles are at
    bool huge_pages = false;     // measured on huge pages (--huge-pages)
    std::vector<LevelRow> rows;  // the caches in order of size, then memory
};

// What page walks add on the 4 KiB pages of a pair: its rows are
// "page walks" and "page walks at 1G", with no ratio.
struct PairLevels {
    std::string name;                     // "SMALL vs HUGE"
    std::string small_pages, huge_pages;  // the two series' names
    std::optional<double> ghz;            // the 4 KiB series' clock
    std::vector<LevelRow> rows;
};

struct LevelTable {
    CapacitySource capacities = CapacitySource::kCurve;  // where the capacities came from
    std::vector<int64_t> capacities_kb;                  // those given or this machine's; none from the curve
    bool cycles = false;                                 // --ghz was given: each row has cycles
    std::optional<double> ghz;                           // the clock of every series, when they share one
    bool ratios = false;                                 // two or more series: each row has a ratio
    std::vector<SeriesLevels> series;
    std::vector<PairLevels> pairs;
    // Lines under the table: where the capacities came from, the clocks
    // when the series have different ones, each series' notes as
    // "NAME: ...", the pairs' and what memory's row holds.
    std::vector<std::string> notes;
};

struct SeriesReport {
    std::string name;
    size_t runs;
    LevelReport report;
    std::optional<double> ghz;         // --ghz for this series
    std::vector<SeriesRun> run_files;  // each run as read; none when that is not known
    bool huge_pages = false;
    // The capacities this series was estimated with, where series may
    // differ in them; none to take the table's.
    std::optional<SeriesCapacityOption> capacities{};
    // The huge-page series whose capacities this one took (a pair's); "" if none.
    std::string capacities_from{};
    // Where no series is marked on huge pages: the series (an index of the
    // reports) whose run on huge pages this one looks like (huge_page_twin.h).
    std::optional<size_t> huge_twin_of{};
};

struct PairReport {
    size_t small_pages, huge_pages;  // indices of the two series
    PageWalks walks;
};

// How a table gives the names of series and files: as people read them, and
// CSV (shown_name: escaped as messages are, so that two names never look
// alike), or as they are (JSON, whose strings escape what they must).
enum class TableNames { kShown, kAsGiven };

// The level table of `reports`, in order; the first is what the ratios
// compare with. The reports' levels are moved into the table (a fleet's
// are not held twice). `pairs` name series of `reports`. The commands the notes
// suggest start from `programs`, the folder the report was run from as
// typed ("build/"; "" for one found on PATH). Its names, in its rows and
// in its notes, are given as `names` says: shown here, once, and written
// out as they are.
LevelTable level_table(std::vector<SeriesReport> reports, CapacitySource capacities,
                       const std::vector<int64_t>& capacities_kb, const std::vector<PairReport>& pairs = {},
                       const std::string& programs = "", TableNames names = TableNames::kShown);

// Why `level` has no latency ("" when it has one): the estimate's reason,
// or, where it gives none, that no region falls in the level.
std::string missing_latency(const LevelEstimate& level);

// A note for each run of `series` that is cut off: it stops before 1 GiB or
// lacks latladder's closing prompt ("NAME: run.csv is cut off: ..."), NAME
// as it is and the files' names as `names` says.
std::vector<std::string> cut_off_notes(const std::string& name, const std::vector<SeriesRun>& runs,
                                       TableNames names = TableNames::kShown);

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
    std::vector<RegionCell> cells;   // one per series
    std::vector<double> page_walks;  // one per pair: what page walks add; NaN where that is no cost
};

struct RegionTable {
    std::vector<std::string> series;  // names, in order
    std::vector<size_t> runs;         // each series' runs
    std::vector<std::string> pairs;   // "SMALL vs HUGE", in order
    std::vector<RegionRow> rows;      // every region of any series, smallest first
};

// The merged regions of `series`: per region, each series' median, lowest,
// highest and count, the ratio of its median to the first series', and
// each pair's page-walk cost. Each series has one point per region
// (distinct_regions).
RegionTable region_table(const std::vector<RunSeries>& series, const std::vector<PairReport>& pairs = {});
