/*
 * Decides from the first file whether the command is about loaded files, and if so draws the whole
 * chart. An empty result hands the command back to the caller with nothing printed or written;
 * once the first file is recognised, each path ends in an exit status.
 */
#include "loaded_plot.h"

#include <string>
#include <vector>

#include "chart_writing.h"
#include "loaded_chart.h"
#include "program/message_text.h"
#include "report/loaded_figures.h"
#include "report/loaded_file.h"
#include "results/read_input.h"

std::optional<int> loaded_plot(const Program& program, const PlotCommand& command, const ChartOutput& output)
{
    // Standard input is turned away before read_input, since text consumed here would no longer be
    // there for the ladder's reader.
    if (command.series.empty() || command.series.front().files.empty()
        || command.series.front().files.front() == "-")
        return std::nullopt;
    const std::string& first = command.series.front().files.front();
    InputText head = read_input(first);
    // An unreadable file is not reported here; the caller carries on as for a ladder's file.
    if (!head.error.empty() || !is_loaded_text(head.text))
        return std::nullopt;
    const char* latency_only = command.caches ? "--caches"
        : !command.cache_sizes_kb.empty()     ? "--cache-sizes"
        : !command.page_pairs.empty()         ? "--huge-pages"
        : command.fleet                       ? "--fleet"
                                              : nullptr;
    if (latency_only != nullptr)
        return usage_error(program,
                           std::string(latency_only) + " draws a ladder's files, not loaded files such as "
                               + input_name(first));

    std::vector<LoadedCurve> curves;
    for (const SeriesFiles& files : command.series) {
        LoadedRuns read = read_loaded_runs(files.files, first);
        if (!read.error.empty())
            return failure(program, read.error);
        // Curves of all series go into one list, so looks run on across series: two series of two
        // mixes each take styles 0 to 3.
        for (LoadedCurve& curve : loaded_curves(shown_name(files.name), merge_loaded_runs(read.runs)))
            curves.push_back(std::move(curve));
    }
    std::string title = command.title ? *command.title : "Loaded latency";
    std::string error = write_chart(command.out, output, render_loaded_chart(curves, title));
    return error.empty() ? 0 : failure(program, error);
}
