// A loaded file, as latladder-loaded writes it: its steps' rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct LoadedRow {
    std::string mix;       // "idle", "read", "read-write"
    long delay;            // -1 for the idle step
    unsigned threads;      // load threads
    double bandwidth_gbs;  // what they drew during the walk
    double latency_ns;     // the chase's
    int line;              // in its file, from 1
};

struct LoadedFile {
    std::vector<LoadedRow> rows;
    std::string error;  // "loaded.csv:4: not a step's row (idle, read or read-write, then ...)", else empty
};

// Whether `text` is a loaded file: its first line is latladder-loaded's
// header.
bool is_loaded_text(std::string_view text);

// The rows of a loaded file's `text`; `name` as messages show the file.  A
// zero-sum notice is passed over; any other line that is no step's row, a
// file with no rows, or two rows of one step are errors.
LoadedFile parse_loaded_file(std::string_view text, const std::string& name);

// Each of `files` read and parsed, in turn: one run's rows each. A file that
// cannot be read, is no loaded file (as `first`, the command's first file,
// is) or does not parse gives the error, with no runs.
struct LoadedRuns {
    std::vector<std::vector<LoadedRow>> runs;
    std::string error;
};
LoadedRuns read_loaded_runs(const std::vector<std::string>& files, const std::string& first);
