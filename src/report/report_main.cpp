// latladder-report: latladder result files as each level's latency.
#include <optional>
#include <string>
#include <vector>

#include "caches/cache_sizes.h"
#include "file_output/file_output.h"
#include "fleet_report.h"
#include "program/program_run.h"
#include "report_capacities.h"
#include "report_format.h"
#include "report_options.h"
#include "report_table.h"
#include "results/level_estimate.h"
#include "results/run_series.h"

#ifndef LATLADDER_VERSION
// This must be a string literal, because the version text is made by placing it between two other
// literals.
#define LATLADDER_VERSION "unknown"
#endif

namespace {

// Both --help and run_program use this text. The options themselves are parsed elsewhere, so a
// change to one has to be made in both places.
const char* const kUsage =
    "usage: latladder-report [options] FILE...\n"
    "Reports each cache level's and memory's load latency from latladder result files\n"
    "(FILE - is standard input).\n"
    "\n"
    "  -o OUT              write the report to OUT instead of standard output\n"
    "  --series NAME       the FILEs after it, up to the next --series, are runs of one\n"
    "                      series called NAME\n"
    "  --label NAME        the next FILE's name outside --series (once per FILE, in order;\n"
    "                      default: the file's name without folder and extension)\n"
    "  --caches            use this machine's cache capacities\n"
    "  --cache-sizes LIST  use these capacities, such as 32K,512K,32M\n"
    "                      (with neither, the capacities are found from the curve)\n"
    "  --ghz F             also give each latency in cycles at F GHz (0.1 to 20), for the\n"
    "                      series after it up to the next --ghz (the first also for\n"
    "                      those before it)\n"
    "  --huge-pages NAME   the series NAME was measured on huge pages (latladder-huge):\n"
    "                      paired with the series before it, the report gives what\n"
    "                      page walks add on 4 KiB pages\n"
    "  --regions           print the merged table of regions instead of the levels\n"
    "  --format FORMAT     text (the default), markdown, csv or json; with --regions\n"
    "                      also tidy: one row per series, run and region\n"
    "  --fleet             each FILE (or --series) is one machine of a fleet: the fleet's\n"
    "                      band per region, the machines outside it, each one's levels\n"
    "                      (with --regions, the band alone)\n"
    "  --fail-on-outliers  with --fleet: exit status 1 when a machine is named\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n";

// Takes the command from arguments to exit status: parse, load, build one table as text, write it.
// The text is complete before any output is opened, so a failure on the way leaves an existing
// output file as it was.
int report(const Program& program, const std::vector<std::string>& args)
{
    ReportCommand command = parse_report_command(args);
    switch (command.action) {
    case ReportAction::kUsageError: return usage_error(program, command.error);
    case ReportAction::kHelp: return print_text(program, kUsage);
    case ReportAction::kVersion: return print_text(program, "latladder-report " LATLADDER_VERSION "\n");
    case ReportAction::kReport: break;
    }
    // A fleet report takes the whole command and leaves here, so none of the checks and loading
    // below apply to it.
    if (command.fleet)
        return fleet_report(program, command);

    // This comes before loading and writing, because a report written over one of its own inputs
    // would destroy the measurements.
    if (std::string refused = output_is_an_input(command.out, command.series, "report"); !refused.empty())
        return failure(program, refused);
    // An empty optional ends the run with the failure status, and no message is added here.
    std::optional<std::vector<RunSeries>> loaded = load_all_series(program, command.series, false, "report");
    if (!loaded)
        return kFailureStatus;
    std::string text;
    // The tidy table needs the runs as they were read, so it is made from `loaded` before
    // distinct_regions reworks the series.
    if (command.format == ReportFormat::kTidy) {
        TidyTable tidy = format_tidy_table(*loaded);
        if (!tidy.error.empty())
            return failure(program, tidy.error);
        text = std::move(tidy.text);
        // Both writers return an error text, empty on success, and an empty command.out means
        // standard output.
        std::string error =
            command.out.empty() ? write_to_standard_output(text) : write_to_file(command.out, text);
        return error.empty() ? 0 : failure(program, error);
    }
    std::vector<RunSeries> series;
    series.reserve(loaded->size());
    // Each series is moved from, so `loaded` must not be read after this loop. The order stays the
    // same, which keeps the indices in huge_pairs and command.ghz valid for `series`.
    for (RunSeries& s : *loaded)
        series.push_back(distinct_regions(std::move(s)));
    std::vector<PairReport> pairs;
    pairs.reserve(command.huge_pairs.size());
    for (const HugePagePair& pair : command.huge_pairs)
        pairs.push_back({pair.small_pages, pair.huge_pages,
                         page_walks(series[pair.small_pages], series[pair.huge_pages])});

    if (command.regions) {
        text = format_region_table(region_table(series, pairs), command.format);
    } else {
        MachineCaches machine;
        // The machine is asked for its caches only when the option calls for them; for the other
        // sources report_capacities never looks at `machine`, so the default object will do.
        if (command.capacities == CapacitySource::kMachine)
            machine = machine_caches();
        ReportCapacities capacities = report_capacities(command, machine);
        if (!capacities.warning.empty())
            warn(program, capacities.warning);
        std::vector<SeriesReport> reports;
        reports.reserve(series.size());
        // The index ties a series to its clock, so command.ghz needs one entry per series. Reports
        // are pushed in series order, and the pair loop below relies on that.
        for (size_t i = 0; i < series.size(); ++i) {
            const RunSeries& s = series[i];
            reports.push_back({s.name, s.run_count, estimate_levels(ladder_of(s), capacities.sizes_kb),
                               command.ghz[i], s.runs, false});
        }
        // The flag starts as false and is set afterwards, when every report exists and can be
        // reached by the pair's index.
        for (const PairReport& pair : pairs)
            reports[pair.huge_pages].huge_pages = true;
        // The source passed on is the one report_capacities settled on, not the one asked for, so
        // a fallback to the curve shows in the table.
        text = format_level_table(level_table(reports, capacities.source, capacities.sizes_kb, pairs),
                                  command.format);
    }
    std::string error =
        command.out.empty() ? write_to_standard_output(text) : write_to_file(command.out, text);
    return error.empty() ? 0 : failure(program, error);
}

}  // namespace

int main(int argc, char* argv[])
{
    // run_program receives `report` as a callback along with the name and usage text, and its
    // result becomes the exit status.
    return run_program({"latladder-report", kUsage}, report, argc, argv);
}
