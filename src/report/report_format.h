// A report's tables written out: aligned text, Markdown, CSV or JSON.
#pragma once

#include <string>
#include <vector>

#include "report_options.h"
#include "report_table.h"

// The level table, with its notes as lines under it (text, Markdown) or a
// "notes" array (JSON); CSV leaves the notes out.
std::string format_level_table(const LevelTable& table, ReportFormat format);

// The same appended to `out`, each row written as it is made: a fleet's
// table is most of its report, and is not held as cells too.
void append_level_table(std::string& out, const LevelTable& table, ReportFormat format);

// The region table alone, with no notes.
std::string format_region_table(const RegionTable& table, ReportFormat format);

struct TidyTable {
    std::string text;
    std::string error;  // "" or the series whose runs are not known
};

// Each run of each series as it was read, one row per region: CSV with the
// header series,run,region_kb,latency_ns, runs numbered from 1 in
// command-line order, latencies with the fewest digits that read back as
// the same double. A one-run series with no runs known gives its points;
// one of several runs with none known is an error, not medians as runs.
TidyTable format_tidy_table(const std::vector<RunSeries>& series);
