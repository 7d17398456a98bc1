// latladder-report's command line, read into plain data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/series_arguments.h"
#include "huge_pages.h"

enum class ReportAction { kReport, kHelp, kVersion, kUsageError };
enum class ReportFormat { kText, kMarkdown, kCsv, kJson, kTidy };
enum class CapacitySource { kCurve, kMachine, kGiven };

// The capacities one series is estimated with: --caches, --cache-sizes
// LIST, or neither (found from the curve).
struct SeriesCapacityOption {
    CapacitySource source = CapacitySource::kCurve;
    std::vector<int64_t> sizes_kb;  // with kGiven, in order of size
    bool operator==(const SeriesCapacityOption&) const = default;
};

struct ReportCommand {
    ReportAction action = ReportAction::kReport;
    std::string error;                                   // with kUsageError: "unknown option -x"
    std::string out;                                     // -o OUT; empty for standard output (also -o -)
    ReportFormat format = ReportFormat::kText;           // --format
    CapacitySource capacities = CapacitySource::kCurve;  // --caches, --cache-sizes, or neither
    std::vector<int64_t> cache_sizes_kb;                 // --cache-sizes, in order of size
    bool regions = false;                                // --regions
    std::vector<SeriesFiles> series;                     // each FILE, or the FILEs after --series NAME, named
    // Per series: the --ghz before it, or, before the first --ghz, that one;
    // all empty without --ghz.
    std::vector<std::optional<double>> ghz;
    std::vector<HugePagePair> huge_pairs;  // from --huge-pages NAME
    std::vector<size_t> huge_pages;        // each series --huge-pages NAME marks, paired or not, in order
    // Per series, as --ghz: the --caches or --cache-sizes before it, or,
    // before the first, that one; `capacities` and `cache_sizes_kb` are
    // the first one's.
    std::vector<SeriesCapacityOption> series_capacities;
    bool fleet = false;                 // --fleet: each series one machine of a fleet
    bool fail_on_outliers = false;      // --fail-on-outliers: exit status 1 when a machine is named slower
    bool fail_on_any_outliers = false;  // --fail-on-any-outliers: also when one is named faster
};

// The lowest and the highest clock rate --ghz takes, in GHz.
constexpr double kLowestGhz = 0.1;
constexpr double kHighestGhz = 20;

// Reads the arguments that follow the program's name, as scan_arguments
// does (command_line/argument_scan.h). Whichever of -h/--help, --version or
// a mistake comes first decides. Mistakes are those of scan_arguments; an
// empty OUT or series name; a --cache-sizes list that is not sizes; a --ghz
// that is not a number from kLowestGhz to kHighestGhz; a --format other than
// text, markdown, csv, json and tidy; tidy without --regions; a --caches or
// --cache-sizes that applies to no series; --regions with an option that only
// the level table uses; those of finish_series; and those of pair_huge_pages.
// With --fleet the machines are named as fleet_names.h says, and --ghz,
// --huge-pages and tidy are refused; --fail-on-outliers and
// --fail-on-any-outliers need --fleet. --files-from LIST adds the files LIST
// names, one a line, where it stands (read_file_list).
ReportCommand parse_report_command(const std::vector<std::string>& args);
