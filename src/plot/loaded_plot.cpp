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
    if (command.series.empty() || command.series.front().files.empty()
        || command.series.front().files.front() == "-")
        return std::nullopt;
    const std::string& first = command.series.front().files.front();
    InputText head = read_input(first);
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
        std::vector<std::vector<LoadedRow>> runs;
        for (const std::string& file : files.files) {
            InputText input = read_input(file);
            if (!input.error.empty())
                return failure(program, input.error);
            if (!is_loaded_text(input.text))
                return failure(program,
                               input_name(file) + ": not a loaded file (latladder-loaded's), as "
                                   + input_name(first) + " is");
            LoadedFile parsed = parse_loaded_file(input.text, input_name(file));
            if (!parsed.error.empty())
                return failure(program, parsed.error);
            runs.push_back(std::move(parsed.rows));
        }
        for (LoadedCurve& curve : loaded_curves(shown_name(files.name), merge_loaded_runs(runs)))
            curves.push_back(std::move(curve));
    }
    std::string title = command.title ? *command.title : "Loaded latency";
    std::string error = write_chart(command.out, output, render_loaded_chart(curves, title));
    return error.empty() ? 0 : failure(program, error);
}
