// Runs of one machine merged into one series: per region, the median of
// the runs and their spread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "result_file.h"

struct SeriesPoint {
    int64_t region_kb;
    double median_ns, lowest_ns, highest_ns;
    size_t runs;  // how many runs have this region
    // As the files wrote them; the median of an even count, the mean of the
    // middle two, as %.5g.
    LatencyText median_text, lowest_text, highest_text;
};

// One run of a series as its file gave it.
struct RunPoint {
    int64_t region_kb;
    double latency_ns;
};
struct SeriesRun {
    std::string file;              // as given on the command line; "-" for standard input
    std::vector<RunPoint> points;  // in file order
    bool closed = false;           // the run reached its end (ParsedResults::closed)
};

struct RunSeries {
    std::string name;
    size_t run_count = 0;             // the runs merged
    std::vector<SeriesPoint> points;  // see merge_runs
    std::vector<SeriesRun> runs;      // each run as read, in command-line order (load_series fills it)
};

// One run is its points as they are, in file order. Several runs give one
// point per region, in order of region size (table order for latladder's
// files); a region missing from some runs uses those that have it, and a
// region a run gives twice counts twice.
RunSeries merge_runs(std::string name, const std::vector<std::vector<ResultPoint>>& runs);

struct LoadedSeries {
    RunSeries series;
    std::vector<std::string> warnings;  // "NAME:LINE: ..." for each result left out
    std::string error;                  // the first file that could not be read or parsed
};

// Reads, parses and merges the files of one series; `positive_only` leaves
// out latencies of 0 (for a logarithmic axis), with a warning. A file given
// again, by the same name or another name of the same regular file, counts
// once, with a warning ("zen3: run.csv is given twice; counted once"). The
// series' runs are the files as read (latencies of 0 kept). A series left
// with no point is the caller's to refuse.
LoadedSeries load_series(const std::string& name, const std::vector<std::string>& files, bool positive_only);
