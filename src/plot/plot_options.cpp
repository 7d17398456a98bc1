/*
 * Turns the arguments into a PlotCommand in three stages: a scan against kOptions, a walk over the
 * scanned items in order, and the checks that need the whole command line. The first mistake met
 * ends the parsing through refused. Series are gathered in a SeriesArguments and moved into the
 * command last, after finish_series and the checks on them have passed.
 */
#include "plot_options.h"

#include <iterator>

#include "caches/cache_sizes.h"
#include "command_line/argument_scan.h"
#include "fleet/fleet_names.h"
#include "series_style.h"

namespace {

// The values serve as positions in kOptions, so both lists must keep the same order, and kVersion
// must stay last for the count below.
enum Option {
    kOut,
    kTitle,
    kLabel,
    kSeries,
    kLogY,
    kLinearY,
    kCaches,
    kCacheSizes,
    kHugePages,
    kFleet,
    kFilesFrom,
    kHelp,
    kVersion
};

// Each row holds the long name, the short letter and whether a value follows. The first row has no
// long name, and 0 stands for no short letter.
constexpr OptionSpec kOptions[] = {
    {"", 'o', true},         {"title", 0, true},     {"label", 0, true},      {"series", 0, true},
    {"log-y", 0, false},     {"linear-y", 0, false}, {"caches", 0, false},    {"cache-sizes", 0, true},
    {"huge-pages", 0, true}, {"fleet", 0, false},    {"files-from", 0, true}, {"help", 'h', false},
    {"version", 0, false},
};
// Catches a row or an enumerator left out, but not two rows that changed places.
static_assert(std::size(kOptions) == kVersion + 1);

// Starts from a fresh command, so nothing parsed before the mistake is passed on with it.
PlotCommand refused(const std::string& error)
{
    PlotCommand command;
    command.action = PlotAction::kUsageError;
    command.error = error;
    return command;
}

}  // namespace

PlotCommand parse_plot_command(const std::vector<std::string>& args)
{
    ScannedArguments scanned = scan_arguments(args, kOptions);
    PlotCommand command;
    SeriesArguments series;
    std::vector<std::string> huge_pages;
    for (const ScannedItem& item : scanned.items) {
        const std::string& value = item.value;
        switch (item.option) {
        case kOperand: add_file(series, value); break;
        case kOut:
            if (std::string error = read_out_option(value, command.out); !error.empty())
                return refused(error);
            break;
        case kTitle: command.title = value; break;
        case kLabel: series.labels.push_back(value); break;
        case kSeries:
            if (std::string error = start_series(series, value); !error.empty())
                return refused(error);
            break;
        // The two axis options overwrite each other, so the last one given counts.
        case kLogY: command.log_y = true; break;
        case kLinearY: command.log_y = false; break;
        case kCaches: command.caches = true; break;
        case kCacheSizes:
            if (std::string error = parse_cache_sizes(value, command.cache_sizes_kb); !error.empty())
                return refused(error);
            break;
        case kHugePages:
            if (value.empty())
                return refused("option --huge-pages needs a series name, not an empty one");
            huge_pages.push_back(value);
            break;
        case kFleet: command.fleet = true; break;
        case kFilesFrom:
            if (std::string error = read_file_list(series, value); !error.empty())
                return refused(error);
            break;
        // Help and version return at once, skipping later items and all the checks below. A
        // mistake met earlier in the loop still comes first.
        case kHelp: command.action = PlotAction::kHelp; return command;
        case kVersion: command.action = PlotAction::kVersion; return command;
        }
    }
    // Looked at after the loop, so a --help or --version among the scanned items is answered
    // before this error is reported.
    if (!scanned.error.empty())
        return refused(scanned.error);
    // Checked here and not in the loop, so the two options are refused in either order.
    if (command.caches && !command.cache_sizes_kb.empty())
        return refused("options --caches and --cache-sizes exclude each other");
    if (std::string error = finish_series(series); !error.empty())
        return refused(error);
    // A fleet returns before the limit on looks, so that limit does not bound the number of
    // machines.
    if (command.fleet) {
        if (!huge_pages.empty())
            return refused("option --huge-pages does not apply to --fleet");
        name_machines_by_folder(series.series);
        command.series = std::move(series.series);
        return command;
    }
    // Pairing waits for the finished series, so --huge-pages may name one that comes later on the
    // command line.
    if (std::string error = pair_page_series(series.series, huge_pages, command.page_pairs); !error.empty())
        return refused(error);
    // A huge-page series is drawn in its partner's look.
    const size_t looks = series.series.size() - command.page_pairs.size();
    // Ten series with two pairs need eight looks. Each pair has a huge-page series of its own, so
    // the subtraction cannot fall below 0.
    if (looks > kDistinctSeries)
        return refused("too many series: " + std::to_string(looks) + " to tell apart, and the chart has "
                       + std::to_string(kDistinctSeries) + " looks");
    command.series = std::move(series.series);
    return command;
}
