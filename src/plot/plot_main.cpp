// latladder-plot: latladder result files as an SVG chart.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "cache_sizes.h"
#include "chart_output.h"
#include "plot_options.h"
#include "read_input.h"
#include "result_file.h"
#include "svg_chart.h"

#ifndef LATLADDER_VERSION
#define LATLADDER_VERSION "unknown"
#endif

namespace {

constexpr int kUsageError = 64;
constexpr int kFailure = 2;

const char* const kUsage = "usage: latladder-plot [options] FILE...\n"
                           "Draws latladder result files as an SVG chart (FILE - is standard input).\n"
                           "\n"
                           "  -o OUT          write the chart to OUT instead of standard output\n"
                           "  --title TEXT    the chart's title (default \"Memory latency\")\n"
                           "  --label NAME    the next FILE's name in the legend (once per FILE, in order;\n"
                           "                  default: the file's name without folder and extension)\n"
                           "  --log-y         logarithmic latency axis\n"
                           "  --caches        mark this machine's data and unified cache sizes\n"
                           "  -h, --help      show this help and exit\n"
                           "  --version       show the version and exit\n";

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "latladder-plot: %s\n%s", message.c_str(), kUsage);
    return kUsageError;
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "latladder-plot: %s\n", message.c_str());
    return kFailure;
}

void warn(const std::string& message)
{
    std::fprintf(stderr, "latladder-plot: warning: %s\n", message.c_str());
}

// Help and version text: a failed write is a failure too.
int print(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return failure(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 0;
}

std::string default_label(const std::string& file)
{
    if (file == "-")
        return "stdin";
    std::filesystem::path path(file);
    std::string stem = path.stem().string();
    return stem.empty() ? path.filename().string() : stem;
}

int plot(const std::vector<std::string>& args)
{
    PlotCommand command = parse_plot_command(args);
    switch (command.action) {
    case PlotAction::kUsageError: return usage_error(command.error);
    case PlotAction::kHelp: return print(kUsage);
    case PlotAction::kVersion: return print("latladder-plot " LATLADDER_VERSION "\n");
    case PlotAction::kDraw: break;
    }
    ChartOptions chart;
    if (command.title)
        chart.title = *command.title;
    chart.log_y = command.log_y;

    for (const std::string& file : command.files)
        if (!command.out.empty() && same_regular_file(command.out, file))
            return failure("cannot write the chart to " + command.out + ": it is the input file "
                           + input_name(file));

    std::vector<ChartSeries> series;
    for (size_t i = 0; i < command.files.size(); ++i) {
        const std::string& file = command.files[i];
        InputText input = read_input(file);
        if (!input.error.empty())
            return failure(input.error);
        std::string name = input_name(file);
        ParsedResults parsed = parse_results(input.text, name);
        for (const std::string& warning : parsed.warnings)
            warn(warning);
        if (!parsed.error.empty())
            return failure(parsed.error);
        ChartSeries s{i < command.labels.size() ? command.labels[i] : default_label(file), {}};
        for (ResultPoint& p : parsed.points) {
            if (chart.log_y && p.latency_ns <= 0) {
                warn(name + ": region " + std::to_string(p.region_kb) + " KiB at " + p.latency_text
                     + " ns cannot be shown on a logarithmic axis, left out");
                continue;
            }
            s.points.push_back(std::move(p));
        }
        if (s.points.empty())
            return failure(name + ": no latency to plot");
        series.push_back(std::move(s));
    }

    if (command.caches) {
        MachineCaches caches = machine_caches();
        if (caches.levels)
            chart.caches = *caches.levels;
        else
            warn(caches.unavailable + "; no cache sizes marked");
    }

    std::string svg = render_chart(series, chart);
    std::string error =
        command.out.empty() ? write_chart_to_standard_output(svg) : write_chart_to_file(command.out, svg);
    return error.empty() ? 0 : failure(error);
}

}  // namespace

int main(int argc, char* argv[])
{
    try {
        return plot(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("latladder-plot: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "latladder-plot: %s\n", e.what());
    }
    return kFailure;
}
