// latladder-report's command line, read into plain data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/series_arguments.h"

enum class ReportAction { kReport, kHelp, kVersion, kUsageError };
enum class ReportFormat { kText, kMarkdown, kCsv, kJson };
enum class CapacitySource { kCurve, kMachine, kGiven };

struct ReportCommand {
    ReportAction action = ReportAction::kReport;
    std::string error;                                   // with kUsageError: "unknown option -x"
    std::string out;                                     // -o OUT; empty for standard output (also -o -)
    ReportFormat format = ReportFormat::kText;           // --format
    CapacitySource capacities = CapacitySource::kCurve;  // --caches, --cache-sizes, or neither
    std::vector<int64_t> cache_sizes_kb;                 // --cache-sizes, in order of size
    std::optional<double> ghz;                           // --ghz F
    bool regions = false;                                // --regions
    std::vector<SeriesFiles> series;                     // each FILE, or the FILEs after --series NAME, named
};

// Reads the arguments that follow the program's name, as scan_arguments
// does (command_line/argument_scan.h). Whichever of -h/--help, --version or
// a mistake comes first decides. Mistakes are those of scan_arguments; an
// empty OUT or series name; a --cache-sizes list that is not sizes; a --ghz
// that is not a finite number above 0; a --format other than text,
// markdown, csv and json; --caches with --cache-sizes; --regions with an
// option that only the level table uses; and those of finish_series.
ReportCommand parse_report_command(const std::vector<std::string>& args);
