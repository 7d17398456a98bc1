// latladder-plot: latladder result files as an SVG chart.
#include <optional>
#include <string>
#include <vector>

#include "cache_lines.h"
#include "chart_kind.h"
#include "chart_writing.h"
#include "caches/cache_sizes.h"
#include "file_output/file_output.h"
#include "fleet_plot.h"
#include "loaded_plot.h"
#include "program/message_text.h"
#include "program/program_run.h"
#include "plot_options.h"
#include "page_pairs.h"
#include "png_chart.h"
#include "results/run_series.h"
#include "svg_chart.h"

#ifndef LATLADDER_VERSION
// Keeps the file building when no version is defined. The macro must be a string literal, because
// the version text is formed by joining it to its neighbours at compile time.
#define LATLADDER_VERSION "unknown"
#endif

namespace {

// Adjacent literals join into one string, which --help prints and main also hands to run_program.
// Nothing ties this text to the option table in plot_options.cpp, so an option added or changed
// there has to be changed here by hand.
const char* const kUsage = "usage: latladder-plot [options] FILE...\n"
                           "       latladder-plot [options] [FILE...] [--series NAME FILE...]...\n"
                           "Draws latladder result files as an SVG chart (FILE - is standard input);\n"
                           "latladder-loaded files as latency against bandwidth, linear from 0.\n"
                           "\n"
                           "  -o OUT          write the chart to OUT instead of standard output, as SVG\n"
                           "                  (OUT.svg) or PNG (OUT.png)\n"
                           "  --title TEXT    the chart's title (default \"Memory latency\")\n"
                           "  --label NAME    the next FILE's name in the legend (once per FILE, in order;\n"
                           "                  default: the file's name without folder and extension)\n"
                           "  --series NAME   the FILEs after it, up to the next --series, are runs of one\n"
                           "                  series NAME: its line is their median, a band spans the\n"
                           "                  lowest to the highest run\n"
                           "  --log-y         logarithmic latency axis (the default; a latency of 0\n"
                           "                  cannot be shown on it and is left out, with a warning)\n"
                           "  --linear-y      linear latency axis from 0 instead\n"
                           "  --caches        mark this machine's cache sizes, one line per level\n"
                           "                  (L1 32K, L2 512K, ...)\n"
                           "  --cache-sizes LIST\n"
                           "                  mark these cache sizes instead (32K,512K,32M), for\n"
                           "                  files from another machine\n"
                           "  --huge-pages NAME\n"
                           "                  the series NAME was measured on huge pages: it pairs\n"
                           "                  with the nearest unmarked series before it (else\n"
                           "                  after it), and the gap between the two is shaded as\n"
                           "                  page walks (repeatable)\n"
                           "  --fleet         each FILE (or --series) is one machine of a fleet: draw the\n"
                           "                  fleet's median, its 5th-95th percentile band and each\n"
                           "                  machine latladder-report --fleet names\n"
                           "  --files-from LIST\n"
                           "                  also the FILEs LIST names, one a line, where it stands\n"
                           "                  (LIST - is standard input): any number of them\n"
                           "  -h, --help      show this help and exit\n"
                           "  --version       show the version and exit\n";

// Runs one command and returns its exit status. What can be refused from the command line and the
// output alone is refused first, before the measurements are loaded. Then the command goes one of
// three ways: loaded files, a fleet, or the latency chart built in the rest of this function.
int plot(const Program& program, const std::vector<std::string>& args)
{
    PlotCommand command = parse_plot_command(args);
    // Every action but kDraw returns from the switch. There is no default label, so a compiler
    // that checks switches over enums can report an action added without a case.
    switch (command.action) {
    case PlotAction::kUsageError: return usage_error(program, command.error);
    case PlotAction::kHelp: return print_text(program, kUsage);
    case PlotAction::kVersion: return print_text(program, "latladder-plot " LATLADDER_VERSION "\n");
    case PlotAction::kDraw: break;
    }
    // Has to come before anything is written: an OUT that is also an input would replace the
    // measurements with the chart.
    if (std::string refused = output_is_an_input(command.out, command.series, "chart"); !refused.empty())
        return failure(program, refused);
    // All three kinds of chart write through this one output, so a refused OUT stops the run
    // before any of them starts.
    ChartOutput output = chart_output(command.out, png_absence());
    if (!output.refused.empty())
        return usage_error(program, output.refused);
    // Applies only without -o; a chart sent to a pipe or a redirected file passes.
    if (command.out.empty() && standard_output_is_terminal())
        return usage_error(program, kTerminalRefusal);
    // Must stay ahead of the fleet branch, because loaded_plot is what refuses --fleet on loaded
    // files. An empty result means the files are to be read as a ladder's, while any status, 0
    // included, ends the run.
    if (std::optional<int> status = loaded_plot(program, command, output))
        return *status;
    if (command.fleet)
        return fleet_plot(program, command, output);
    ChartOptions chart;
    if (command.title)
        chart.title = *command.title;
    chart.log_y = command.log_y;
    chart.page_pairs = command.page_pairs;

    // The axis is passed along because a latency of 0 has no place on a logarithmic one. The
    // option is therefore settled in chart before the files are loaded.
    std::optional<std::vector<RunSeries>> loaded =
        load_all_series(program, command.series, chart.log_y, "plot");
    if (!loaded)
        return kFailureStatus;
    // Cache sizes that cannot be found cost only their lines: the warning is printed and the chart
    // is still drawn.
    if (command.caches) {
        MachineCaches caches = machine_caches();
        if (caches.levels)
            chart.caches = machine_cache_lines(*caches.levels);
        else
            warn(program, caches.unavailable + "; no cache sizes marked");
    } else {
        chart.caches = given_cache_lines(command.cache_sizes_kb);
    }

    // The pairs as the report judges them: the shading is its page-walk rows.
    std::vector<int64_t> capacities_kb;
    // Read back from the lines to be drawn, so pairs are judged at the same sizes the chart marks,
    // whichever option gave them. With no lines the list stays empty.
    for (const CacheLevel& cache : chart.caches)
        capacities_kb.push_back(cache.size_kb);
    // Needs the measured points, so it must run before the loop below moves them out of loaded.
    judge_page_pairs(*loaded, chart.page_pairs, capacities_kb);
    // A refused pair is a warning and not a failure: both of its series are still drawn, and the
    // exit status is not changed by it.
    for (const PagePair& pair : chart.page_pairs)
        if (!pair.refused.empty())
            warn(program,
                 (*loaded)[pair.small_pages].name + " vs " + (*loaded)[pair.huge_pages].name + ": "
                     + pair.refused + "; no page walks shaded");

    std::vector<ChartSeries> series;
    series.reserve(loaded->size());
    // Index i must mean the same series in loaded and in command.series, since the merged flag
    // comes from the command and the points from the files. The points are moved and not copied,
    // so nothing after this loop may read them from loaded.
    for (size_t i = 0; i < loaded->size(); ++i) {
        RunSeries& s = (*loaded)[i];
        series.push_back({shown_name(s.name), std::move(s.points), command.series[i].merged, s.run_count});
    }

    // write_chart returns an empty string on success; other text is the message, and the status is
    // then the one failure returns.
    std::string error = write_chart(command.out, output, render_chart(series, chart));
    return error.empty() ? 0 : failure(program, error);
}

}  // namespace

int main(int argc, char* argv[])
{
    return run_program({"latladder-plot", kUsage}, plot, argc, argv);
}
