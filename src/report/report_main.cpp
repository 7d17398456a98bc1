// latladder-report: latladder result files as each level's latency.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "caches/cache_sizes.h"
#include "file_output/file_output.h"
#include "fleet_report.h"
#include "huge_page_twin.h"
#include "loaded_report.h"
#include "program/program_run.h"
#include "page_walks_report.h"
#include "report_capacities.h"
#include "report_format.h"
#include "report_options.h"
#include "report_table.h"
#include "level_model/level_estimate.h"
#include "results/run_series.h"

#ifndef LATLADDER_VERSION
// Must be a string literal, as the version text is made by joining it to the literals beside it.
#define LATLADDER_VERSION "unknown"
#endif

namespace {

// The clock range is spelled out here and again in the parser's message, so a change to kLowestGhz
// or kHighestGhz needs both texts edited.
const char* const kUsage =
    "usage: latladder-report [options] FILE...\n"
    "Reports each cache level's and memory's load latency from latladder result files\n"
    "(FILE - is standard input), or latladder-loaded files as each machine's idle\n"
    "latency, peak bandwidth and knee.\n"
    "\n"
    "  -o OUT              write the report to OUT instead of standard output\n"
    "  --series NAME       the FILEs after it, up to the next --series, are runs of one\n"
    "                      series called NAME\n"
    "  --label NAME        the next FILE's name outside --series (once per FILE, in order;\n"
    "                      default: the file's name without folder and extension)\n"
    "  --caches            use this machine's cache capacities\n"
    "  --cache-sizes LIST  use these capacities, such as 32K,512K,32M\n"
    "                      (each for the series after it up to the next of either, the\n"
    "                      first also for those before it; with neither, the\n"
    "                      capacities are found from the curve)\n"
    "  --ghz F             also give each latency in cycles at F GHz (0.1 to 20), for the\n"
    "                      series after it up to the next --ghz (the first also for\n"
    "                      those before it)\n"
    "  --huge-pages NAME   the series NAME was measured on huge pages (latladder-huge),\n"
    "                      so no page walks are named for it; paired with the series\n"
    "                      before it, the report gives what page walks add on 4 KiB pages\n"
    "  --regions           print the merged table of regions instead of the levels\n"
    "  --format FORMAT     text (the default), markdown, csv or json; with --regions\n"
    "                      also tidy: one row per series, run and region\n"
    "  --fleet             each FILE (or --series) is one machine of a fleet: the fleet's\n"
    "                      band per region, the machines outside it, each one's levels\n"
    "                      (with --regions, the band alone)\n"
    "  --fail-on-outliers  with --fleet: exit status 1 when a machine is named slower\n"
    "  --fail-on-any-outliers\n"
    "                      with --fleet: exit status 1 when a machine is named slower\n"
    "                      or faster\n"
    "  --files-from LIST   also the FILEs LIST names, one a line, where it stands (LIST -\n"
    "                      is standard input): any number of them\n"
    "  -h, --help          show this help and exit\n"
    "  --version           show the version and exit\n";

// Carries out one command and returns the exit status. Help, version and usage errors end first,
// then loaded files and fleets go to their own reports; what is left is the tidy, region or level
// table. Each of these is built whole in `text` before it is written, so a failure on the way
// returns before this function writes any of the report.
int report(const Program& program, const std::vector<std::string>& args)
{
    ReportCommand command = parse_report_command(args);
    switch (command.action) {
    case ReportAction::kUsageError: return usage_error(program, command.error);
    case ReportAction::kHelp: return print_text(program, kUsage);
    case ReportAction::kVersion: return print_text(program, "latladder-report " LATLADDER_VERSION "\n");
    case ReportAction::kReport: break;
    }
    // A value means the command has been dealt with and is the exit status; an empty result lets
    // the work go on below.
    if (std::optional<int> status = loaded_report(program, command))
        return *status;
    if (command.fleet)
        return fleet_report(program, command);

    // Comes before the inputs are read and long before the output is written: a report written
    // over one of its own FILEs would destroy the measurements.
    if (std::string refused = output_is_an_input(command.out, command.series, "report"); !refused.empty())
        return failure(program, refused);
    std::optional<std::vector<RunSeries>> loaded = load_all_series(program, command.series, false, "report");
    if (!loaded)
        return kFailureStatus;
    std::string text;
    // Tidy rows are the runs as they were read, so this branch comes before distinct_regions takes
    // the series over. It also needs no capacities or pairs, and ends here.
    if (command.format == ReportFormat::kTidy) {
        TidyTable tidy = format_tidy_table(*loaded);
        if (!tidy.error.empty())
            return failure(program, tidy.error);
        text = std::move(tidy.text);
        // An empty `out` means standard output. Both writers answer with an error text, and an
        // empty one means success and status 0.
        std::string error =
            command.out.empty() ? write_to_standard_output(text) : write_to_file(command.out, text);
        return error.empty() ? 0 : failure(program, error);
    }
    std::vector<RunSeries> series;
    series.reserve(loaded->size());
    // Each series is moved out, so `loaded` must not be used after this loop; `series` keeps the
    // same order, on which the indexes below depend.
    for (RunSeries& s : *loaded)
        series.push_back(distinct_regions(std::move(s)));
    MachineCaches machine;
    // This machine's caches are looked up once, and just when some series asks for them; otherwise
    // `machine` stays as constructed.
    bool machine_wanted = false;
    for (const SeriesCapacityOption& option : command.series_capacities)
        machine_wanted = machine_wanted || option.source == CapacitySource::kMachine;
    if (machine_wanted)
        machine = machine_caches();
    // The capacities for the report as a whole, which the level table is given; those each series
    // is estimated with are worked out separately below.
    ReportCapacities capacities = report_capacities(command, machine);
    if (!capacities.warning.empty())
        warn(program, capacities.warning);
    // One entry per series, in command-line order: each[i], each_kb[i], command.ghz[i] and
    // series[i] belong together. each_kb repeats the sizes as plain lists because pair_reports
    // takes them so.
    std::vector<ReportCapacities> each;
    std::vector<std::vector<int64_t>> each_kb;
    for (const SeriesCapacityOption& option : command.series_capacities) {
        each.push_back(report_capacities(option, machine));
        each_kb.push_back(each.back().sizes_kb);
    }
    std::vector<PairReport> pairs = pair_reports(series, command.huge_pairs, each_kb);

    if (command.regions) {
        // A refused pair costs a warning, not the report: the table is still made.
        for (const PairReport& pair : pairs)
            if (!pair.walks.refused.empty())
                warn(program, pair_refusal_note(series, pair) + "; no page-walk column");
        text = format_region_table(region_table(series, pairs), command.format);
    } else {
        // Stays parallel to `series`, since the pairs and the twin below refer to reports by
        // series index.
        std::vector<SeriesReport> reports;
        reports.reserve(series.size());
        for (size_t i = 0; i < series.size(); ++i) {
            // command.huge_pages holds series indexes, hence the search for i. The runs are copied
            // into the report, because `series` is needed again for the pairs and the twin.
            const RunSeries& s = series[i];
            // A series marked on huge pages is so whether it pairs or not.
            bool huge = std::find(command.huge_pages.begin(), command.huge_pages.end(), i)
                != command.huge_pages.end();
            reports.push_back({s.name, s.run_count,
                               estimate_levels(ladder_of(s), each[i].sizes_kb, LevelOptions{huge, false}),
                               command.ghz[i], s.runs, huge,
                               SeriesCapacityOption{each[i].source, each[i].sizes_kb}, ""});
        }
        // In a pair, the capacities are those the huge-page series shows,
        // for both: on 4 KiB pages a step may be the TLB's reach. A pair
        // refused is no one machine: each keeps its own.
        for (const PairReport& pair : pairs) {
            if (!pair.walks.refused.empty())
                continue;
            // Levels without a capacity are skipped: capacities of 48, 2048 and 0 give the list
            // 48, 2048.
            std::vector<int64_t> shown;
            for (const LevelEstimate& level : reports[pair.huge_pages].report.levels)
                if (level.capacity_kb > 0)
                    shown.push_back(level.capacity_kb);
            // With no capacity to hand over, the small-page series keeps the estimate made from
            // its own options.
            if (shown.empty())
                continue;
            SeriesReport& small = reports[pair.small_pages];
            // Replaces the estimate from the loop above, and so has to run after it, once the
            // huge-page report exists. Only the levels change; the report's name, rate and runs
            // stay.
            small.report =
                estimate_levels(ladder_of(series[pair.small_pages]), shown, LevelOptions{false, true});
            small.capacities_from = reports[pair.huge_pages].name;
        }
        // Covers refused pairs too: the mark says which pages a series ran on, and does not depend
        // on whether the pair could be compared.
        for (const PairReport& pair : pairs)
            reports[pair.huge_pages].huge_pages = true;
        // Two series and no mark: one may be the other's run on huge pages.
        if (command.huge_pages.empty() && reports.size() == 2) {
            // The levels are copied out in the order of `series`, so the indexes in the twin fit
            // `reports` as well. The result is stored as a hint, the index of the other series,
            // and no estimate is redone.
            std::vector<LevelReport> levels;
            levels.reserve(reports.size());
            for (const SeriesReport& r : reports)
                levels.push_back(r.report);
            if (std::optional<HugePageTwin> twin = huge_page_twin(series, levels))
                reports[twin->huge_pages].huge_twin_of = twin->small_pages;
        }
        // The last use of `reports`, which is moved away here. JSON takes the series names as
        // given, the other formats the names meant for showing.
        text = format_level_table(
            level_table(std::move(reports), capacities.source, capacities.sizes_kb, pairs, program.folder,
                        command.format == ReportFormat::kJson ? TableNames::kAsGiven : TableNames::kShown),
            command.format);
    }
    std::string error =
        command.out.empty() ? write_to_standard_output(text) : write_to_file(command.out, text);
    return error.empty() ? 0 : failure(program, error);
}

}  // namespace

int main(int argc, char* argv[])
{
    return run_program({"latladder-report", kUsage}, report, argc, argv);
}
