/*
 * Decides whether a report command is about loaded files and, if so, carries it through to the
 * output. The first file's header settles that question; then ladder-only options are refused,
 * each machine's files are read, merged and reduced to figures, and the table and notes are built
 * as one string. That string is written only after every series has been read, so an input error
 * leaves no partial report. Returning no value hands the command back to the ladder's report.
 */
#include "loaded_report.h"

#include <algorithm>
#include <cstdio>

#include "file_output/file_output.h"
#include "results/read_input.h"
#include "text_grid.h"

namespace {

std::string number(double value, const char* format = "%.1f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Tells the idle step by its negative delay, not by its mix; a load step reads like "read delay
// 200".
std::string step_name(const LoadedRow& row)
{
    return row.delay < 0 ? "the idle step" : row.mix + " delay " + std::to_string(row.delay);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "1.12x".
std::string ratio(double value, double median_value)
{
    // A median of 0 also stands for "no values", as the table's median helper returns it, so this
    // test covers both that case and a division by zero.
    return median_value > 0 ? number(value / median_value, "%.2fx") : "-";
}

// One line for the idle latency, then one per mix. A mix's line ends with its knee, or with the
// bar no step reached and the slowest step's latency, or, without an idle step, right after the
// peak, as there is no bar to speak of.
std::string notes(const LoadedMachine& s)
{
    std::string text;
    const LoadedFigures& f = s.figures;
    if (!f.idle) {
        text += s.name + ": no idle step, so no knee\n";
    } else {
        text +=
            s.name + ": idle " + number(f.idle->latency_ns, "%.2f") + " ns (" + step_name(*f.idle) + ")\n";
    }
    for (const MixFigures& mix : f.mixes) {
        text += s.name + ", " + mix.mix + ": peak " + number(mix.peak.bandwidth_gbs, "%.2f") + " GB/s at "
            + number(mix.peak.latency_ns, "%.2f") + " ns (" + step_name(mix.peak) + ")";
        // The wording says "twice" while the number comes from kKneeFactor, so the two hold
        // together only while the factor is 2: change both at once.
        if (mix.knee)
            text += "; the latency first reaches twice the idle one at "
                + number(mix.knee->bandwidth_gbs, "%.2f") + " GB/s, " + number(mix.knee->latency_ns, "%.2f")
                + " ns (" + step_name(*mix.knee) + ")";
        else if (f.idle)
            text += "; no knee: no step reaches twice the idle latency, "
                + number(kKneeFactor * f.idle->latency_ns, "%.2f") + " ns (the highest, "
                + number(mix.slowest.latency_ns, "%.2f") + " ns, at " + step_name(mix.slowest) + ")";
        text += "\n";
    }
    return text;
}

}  // namespace

std::string format_loaded_report(const std::vector<LoadedMachine>& series, ReportFormat format)
{
    bool compared = series.size() >= 2;
    TextGrid grid;
    grid.columns = {{"series", false},    {"mix", false},      {"idle ns", true},   {"peak GB/s", true},
                    {"ns at peak", true}, {"knee GB/s", true}, {"ns at knee", true}};
    // The two extra columns and the two extra cells of each row hang on the same condition and
    // order; a change to one needs the other.
    if (compared) {
        grid.columns.push_back({"idle vs median", true});
        grid.columns.push_back({"peak vs median", true});
    }
    // The machines' medians, per mix, of the idle latency and the peak.
    auto medians = [&](const std::string& mix, bool idle) {
        std::vector<double> values;
        for (const LoadedMachine& s : series)
            for (const MixFigures& m : s.figures.mixes)
                if (m.mix == mix && (!idle || s.figures.idle))
                    values.push_back(idle ? s.figures.idle->latency_ns : m.peak.bandwidth_gbs);
        return values.empty() ? 0.0 : median(values);
    };
    // One row per machine and mix, so a machine whose only step is the idle one has no row here,
    // though its idle latency still shows in the notes.
    for (const LoadedMachine& s : series)
        for (const MixFigures& m : s.figures.mixes) {
            std::vector<std::string> row = {
                s.name,
                m.mix,
                s.figures.idle ? number(s.figures.idle->latency_ns) : "-",
                number(m.peak.bandwidth_gbs),
                number(m.peak.latency_ns),
                m.knee ? number(m.knee->bandwidth_gbs) : "-",
                m.knee ? number(m.knee->latency_ns) : "-",
            };
            if (compared) {
                row.push_back(s.figures.idle ? ratio(s.figures.idle->latency_ns, medians(m.mix, true)) : "-");
                row.push_back(ratio(m.peak.bandwidth_gbs, medians(m.mix, false)));
            }
            grid.rows.push_back(std::move(row));
        }
    // CSV stops here, so that the output holds nothing but the table.
    if (format == ReportFormat::kCsv)
        return grid_as_csv(grid);
    std::string text = format == ReportFormat::kMarkdown ? grid_as_markdown(grid) : grid_as_text(grid);
    text += "\n";
    for (const LoadedMachine& s : series)
        text += format == ReportFormat::kMarkdown ? markdown_text(notes(s)) : notes(s);
    if (compared)
        text += "vs median: the ratio to the median of the machines' figures for the mix\n";
    return text;
}

std::optional<int> loaded_report(const Program& program, const ReportCommand& command)
{
    // A "-" is passed on before any read, since reading standard input here would use up what the
    // ladder's report is to read.
    if (command.series.empty() || command.series.front().files.empty()
        || command.series.front().files.front() == "-")
        return std::nullopt;
    InputText first = read_input(command.series.front().files.front());
    // A first file that cannot be read is no error at this point; it goes back to the ladder's
    // report like any file without the loaded header.
    if (!first.error.empty() || !is_loaded_text(first.text))
        return std::nullopt;

    bool capacities =
        std::any_of(command.series_capacities.begin(), command.series_capacities.end(),
                    [](const SeriesCapacityOption& o) { return o.source != CapacitySource::kCurve; });
    bool ghz =
        std::any_of(command.ghz.begin(), command.ghz.end(), [](const auto& g) { return g.has_value(); });
    // The first option that applies is the one named, in this order; a command with both --fleet
    // and --ghz hears of --fleet. The last two cases leave only text, Markdown and CSV for the
    // formatter.
    const char* ladder_only = command.regions   ? "--regions"
        : command.fleet                         ? "--fleet"
        : !command.huge_pages.empty()           ? "--huge-pages"
        : capacities                            ? "--caches and --cache-sizes"
        : ghz                                   ? "--ghz"
        : command.format == ReportFormat::kJson ? "--format json"
        : command.format == ReportFormat::kTidy ? "--format tidy"
                                                : nullptr;
    if (ladder_only != nullptr)
        return usage_error(program,
                           std::string(ladder_only) + " reads a ladder's files, not loaded files such as "
                               + input_name(command.series.front().files.front()));
    // Tested before anything is written, as writing the report over one of its own inputs would
    // destroy the measurements.
    if (std::string refused = output_is_an_input(command.out, command.series, "report"); !refused.empty())
        return failure(program, refused);

    std::vector<LoadedMachine> series;
    for (const SeriesFiles& files : command.series) {
        LoadedRuns read = read_loaded_runs(files.files, command.series.front().files.front());
        if (!read.error.empty())
            return failure(program, read.error);
        // The runs are merged within one series only; series are never mixed with each other
        // except through the medians of the comparison.
        series.push_back({files.name, read.runs.size(), loaded_figures(merge_loaded_runs(read.runs))});
    }
    std::string text = format_loaded_report(series, command.format);
    std::string error =
        command.out.empty() ? write_to_standard_output(text) : write_to_file(command.out, text);
    return error.empty() ? 0 : failure(program, error);
}
