#include "report_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include "caches/cache_sizes.h"
#include "command_line/argument_scan.h"

namespace {

enum Option { kOut, kSeries, kLabel, kCaches, kCacheSizes, kGhz, kRegions, kFormat, kHelp, kVersion };

constexpr OptionSpec kOptions[] = {
    {"", 'o', true},          {"series", 0, true},   {"label", 0, true},    {"caches", 0, false},
    {"cache-sizes", 0, true}, {"ghz", 0, true},      {"regions", 0, false}, {"format", 0, true},
    {"help", 'h', false},     {"version", 0, false},
};
static_assert(std::size(kOptions) == kVersion + 1);

ReportCommand refused(const std::string& error)
{
    ReportCommand command;
    command.action = ReportAction::kUsageError;
    command.error = error;
    return command;
}

// A clock rate in GHz: a finite number above 0, as the whole of `text`.
bool parse_ghz(const std::string& text, double& ghz)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, ghz);
    return error == std::errc() && stop == end && std::isfinite(ghz) && ghz > 0;
}

bool parse_format(const std::string& text, ReportFormat& format)
{
    struct Name {
        const char* name;
        ReportFormat format;
    };
    static constexpr Name kNames[] = {{"text", ReportFormat::kText},
                                      {"markdown", ReportFormat::kMarkdown},
                                      {"csv", ReportFormat::kCsv},
                                      {"json", ReportFormat::kJson}};
    for (const Name& n : kNames)
        if (text == n.name) {
            format = n.format;
            return true;
        }
    return false;
}

}  // namespace

ReportCommand parse_report_command(const std::vector<std::string>& args)
{
    ScannedArguments scanned = scan_arguments(args, kOptions);
    ReportCommand command;
    SeriesArguments series;
    bool caches = false;
    for (const ScannedItem& item : scanned.items) {
        const std::string& value = item.value;
        switch (item.option) {
        case kOperand: add_file(series, value); break;
        case kOut:
            if (std::string error = read_out_option(value, command.out); !error.empty())
                return refused(error);
            break;
        case kSeries:
            if (std::string error = start_series(series, value); !error.empty())
                return refused(error);
            break;
        case kLabel: series.labels.push_back(value); break;
        case kCaches: caches = true; break;
        case kCacheSizes:
            if (std::string error = parse_cache_sizes(value, command.cache_sizes_kb); !error.empty())
                return refused(error);
            break;
        case kGhz: {
            double ghz = 0;
            if (!parse_ghz(value, ghz))
                return refused("option --ghz needs a clock rate in GHz above 0, such as 2.45, not " + value);
            command.ghz = ghz;
            break;
        }
        case kRegions: command.regions = true; break;
        case kFormat:
            if (!parse_format(value, command.format))
                return refused("option --format takes text, markdown, csv or json, not " + value);
            break;
        case kHelp: command.action = ReportAction::kHelp; return command;
        case kVersion: command.action = ReportAction::kVersion; return command;
        }
    }
    if (!scanned.error.empty())
        return refused(scanned.error);
    const bool cache_sizes = !command.cache_sizes_kb.empty();
    if (caches && cache_sizes)
        return refused("options --caches and --cache-sizes exclude each other");
    if (command.regions) {
        const char* level_option = caches ? "--caches"
            : cache_sizes                 ? "--cache-sizes"
            : command.ghz                 ? "--ghz"
                                          : "";
        if (*level_option != '\0')
            return refused(std::string("option ") + level_option + " does not apply to --regions");
    }
    if (std::string error = finish_series(series); !error.empty())
        return refused(error);
    command.capacities = caches ? CapacitySource::kMachine
        : cache_sizes           ? CapacitySource::kGiven
                                : CapacitySource::kCurve;
    command.series = std::move(series.series);
    return command;
}
