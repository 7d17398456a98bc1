// The sweep's machines through the report, and what it says of each
// checked against the model that drew it: every number stated against the
// level it names, every note's regions, numbers and causes against the
// ladder and the machine, the rows for caches the machine lacks, and two
// drawings of one machine against each other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine_sweep.h"
#include "report/report_table.h"
#include "results/run_series.h"

// The series of a case as latladder-report reads them: each run written as
// latladder writes it (%.5g) and read back, its runs merged.
std::vector<RunSeries> sweep_series(const SweepCase& c);

// The report's table of a case, as latladder-report makes it: with the
// machine's capacities given (`given`), or found from the curve; a pair's
// second series on huge pages.
LevelTable sweep_report(const SweepCase& c, const std::vector<RunSeries>& series, bool given);

// What was checked of one case and how much of it holds.
struct SweepTally {
    int machines = 0;
    // With the machine's capacities given: numbers stated, those more than
    // 10% from the level they name; notes and reasons, those that say what
    // the model does not.
    int numbers = 0, off = 0, notes = 0, untrue = 0;
    int allowed = 0, within_five = 0;  // levels whose regions' noise allows 5%; those stated within it
    // The same with capacities found from the curve, and the rows for a
    // cache the machine lacks.
    int found_numbers = 0, found_off = 0, found_notes = 0, found_untrue = 0;
    int phantoms = 0;
    int pairs = 0, stable = 0;       // drawn twice with other noise; the same stated levels
    std::vector<std::string> texts;  // what did not hold, one line each
    void add(const SweepTally& other);
};

// The checks of one table: `given` as it was made.
void sweep_check(const SweepCase& c, const std::vector<RunSeries>& series, const LevelTable& table,
                 bool given, SweepTally& tally);

// Whether two tables of one machine (drawn with other noise) state the
// same levels: the same rows, each with a number or not alike, the numbers
// within the runs' noise; "" when they do, else the first difference.
std::string sweep_unstable(const SweepCase& c, const LevelTable& a, const LevelTable& b);

// A whole case: both tables checked, and drawn again for their stability.
void sweep_case_tally(const SweepCase& c, SweepTally& tally);

// Whether a note or reason says what the model does not, "" when it is
// true: its regions the ladder's, its numbers the file's (or said to be
// the curve's), its causes the machine's. `series`: the series it is of
// (none for a note of the whole report, two for a pair's).
std::string sweep_untrue(const SweepCase& c, const std::vector<const RunSeries*>& of, const std::string& text,
                         bool given, const std::vector<int64_t>& found_kb);
