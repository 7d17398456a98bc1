/*
 * Turns the command line into one ReportCommand in a single pass over the scanned items, followed
 * by checks that need all of them. Order matters: a clock rate or capacity option holds for the
 * series started after it, so the loop keeps the one in force and, after each item, extends the
 * per-series lists to the number of series so far. The first of each kind also reaches back to
 * earlier series, which is filled in at the end. Errors leave through refused; help and version
 * return at once.
 */
#include "report_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "caches/cache_sizes.h"
#include "command_line/argument_scan.h"
#include "fleet/fleet_names.h"

namespace {

// These double as row numbers of kOptions, so both must keep the same order. Add a new option at
// the same place in each, before kVersion.
enum Option {
    kOut,
    kSeries,
    kLabel,
    kCaches,
    kCacheSizes,
    kGhz,
    kRegions,
    kFormat,
    kHugePages,
    kFleet,
    kFailOnOutliers,
    kFailOnAnyOutliers,
    kFilesFrom,
    kHelp,
    kVersion
};

// Each row is the long name, the short letter (0 for none) and whether a value follows. The output
// option has a letter but no long name.
constexpr OptionSpec kOptions[] = {
    {"", 'o', true},
    {"series", 0, true},
    {"label", 0, true},
    {"caches", 0, false},
    {"cache-sizes", 0, true},
    {"ghz", 0, true},
    {"regions", 0, false},
    {"format", 0, true},
    {"huge-pages", 0, true},
    {"fleet", 0, false},
    {"fail-on-outliers", 0, false},
    {"fail-on-any-outliers", 0, false},
    {"files-from", 0, true},
    {"help", 'h', false},
    {"version", 0, false},
};
// Compares the number of rows with the last enumerator, so kVersion has to stay last. Two rows
// swapped would still compile, and each option would act as the other.
static_assert(std::size(kOptions) == kVersion + 1);

// Starts from a new command, so nothing parsed before the error reaches the caller.
ReportCommand refused(const std::string& error)
{
    ReportCommand command;
    command.action = ReportAction::kUsageError;
    command.error = error;
    return command;
}

// A clock rate in GHz that a core can run at, as the whole of `text`.
bool parse_ghz(const std::string& text, double& ghz)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, ghz);
    // The number must use up the text, so "2.45GHz" is refused, as is "nan", for which both
    // comparisons are false. `ghz` may have been written even when the answer is false.
    return error == std::errc() && stop == end && ghz >= kLowestGhz && ghz <= kHighestGhz;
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
                                      {"json", ReportFormat::kJson},
                                      {"tidy", ReportFormat::kTidy}};
    // Names match exactly, with case: "JSON" is no format. `format` is left alone when nothing
    // matches.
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
    // The --ghz in force when each series starts.
    std::optional<double> ghz, first_ghz;
    // Grows with the series, one entry each; an entry is empty while no --ghz has been given.
    std::vector<std::optional<double>> series_ghz;
    // Each --ghz as given, and how many series start while it is in force.
    std::vector<std::pair<std::string, size_t>> ghz_uses;
    std::vector<std::string> huge_names;
    // The same for --caches and --cache-sizes.
    std::optional<SeriesCapacityOption> capacity, first_capacity;
    std::vector<SeriesCapacityOption> series_capacity;
    std::vector<std::pair<std::string, size_t>> capacity_uses;
    // Puts a capacity option in force and starts its count of series. The first one starts at the
    // series already there, as it applies to them too: given after two series it starts at 2, and
    // one more series makes it 3. Later ones start at 0.
    auto capacity_option = [&](SeriesCapacityOption option, const std::string& as_given) {
        capacity = std::move(option);
        if (!first_capacity)
            first_capacity = capacity;
        capacity_uses.emplace_back(as_given, capacity_uses.empty() ? series.series.size() : 0);
    };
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
        case kCaches:
            caches = true;
            capacity_option({CapacitySource::kMachine, {}}, "--caches");
            break;
        case kCacheSizes: {
            std::vector<int64_t> sizes;
            if (std::string error = parse_cache_sizes(value, sizes); !error.empty())
                return refused(error);
            // Holds the first list for the --regions check further down; the final value is set at
            // the end.
            if (command.cache_sizes_kb.empty())
                command.cache_sizes_kb = sizes;
            capacity_option({CapacitySource::kGiven, std::move(sizes)}, "--cache-sizes " + value);
            break;
        }
        case kGhz: {
            double rate = 0;
            if (!parse_ghz(value, rate))
                return refused("option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not "
                               + value);
            ghz = rate;
            if (!first_ghz)
                first_ghz = rate;
            // The first also applies to the series before it.
            ghz_uses.emplace_back(value, ghz_uses.empty() ? series.series.size() : 0);
            break;
        }
        case kHugePages: huge_names.push_back(value); break;
        case kRegions: command.regions = true; break;
        case kFleet: command.fleet = true; break;
        case kFailOnOutliers: command.fail_on_outliers = true; break;
        case kFailOnAnyOutliers: command.fail_on_any_outliers = true; break;
        case kFilesFrom:
            if (std::string error = read_file_list(series, value); !error.empty())
                return refused(error);
            break;
        case kFormat:
            if (!parse_format(value, command.format))
                return refused("option --format takes text, markdown, csv, json or tidy, not " + value);
            break;
        // Returns straight away, so errors in later items, and the checks after the loop, do not
        // keep the help from being shown.
        case kHelp: command.action = ReportAction::kHelp; return command;
        case kVersion: command.action = ReportAction::kVersion; return command;
        }
        // Credits the series this item started to the latest option: going from 2 to 5 adds 3. It
        // has to come before the resizes below, as the old list sizes are what tell how many are
        // new.
        if (series.series.size() > series_ghz.size() && !ghz_uses.empty())
            ghz_uses.back().second += series.series.size() - series_ghz.size();
        if (series.series.size() > series_capacity.size() && !capacity_uses.empty())
            capacity_uses.back().second += series.series.size() - series_capacity.size();
        // resize fills the new entries alone, so series started earlier keep the option that was
        // in force for them.
        series_capacity.resize(series.series.size(), capacity.value_or(SeriesCapacityOption{}));
        series_ghz.resize(series.series.size(), ghz);
    }
    // Looked at after the items, so a bad value among them is reported ahead of the scanner's own
    // error, and help or version wins over it.
    if (!scanned.error.empty())
        return refused(scanned.error);
    const bool cache_sizes = !command.cache_sizes_kb.empty();
    if (command.regions) {
        // With several of these given, the first in this chain is the one named, whatever their
        // order on the command line.
        const char* level_option = caches ? "--caches"
            : cache_sizes                 ? "--cache-sizes"
            : first_ghz                   ? "--ghz"
                                          : "";
        if (*level_option != '\0')
            return refused(std::string("option ") + level_option + " does not apply to --regions");
    }
    if (command.fail_on_outliers && !command.fleet)
        return refused("option --fail-on-outliers needs --fleet");
    if (command.fail_on_any_outliers && !command.fleet)
        return refused("option --fail-on-any-outliers needs --fleet");
    if (command.fleet) {
        const char* other = first_ghz               ? "--ghz"
            : !huge_names.empty()                   ? "--huge-pages"
            : command.format == ReportFormat::kTidy ? "--format tidy"
                                                    : "";
        if (*other != '\0')
            return refused(std::string("option ") + other + " does not apply to --fleet");
    }
    if (command.format == ReportFormat::kTidy && !command.regions)
        return refused("--format tidy is a table of regions: it needs --regions");
    // Runs before the names are read for pairing, as does the naming of a fleet's machines, so the
    // pairs are looked up by the final names. The per-series lists are already sized: from here
    // the series must keep their number and order.
    if (std::string error = finish_series(series); !error.empty())
        return refused(error);
    if (command.fleet)
        name_machines_by_folder(series.series);
    // A count of 0 means no series started while the option was in force. In "--ghz 2 --ghz 3
    // FILE" the 2 is refused, since the 3 replaced it before any file came; in "FILE --ghz 2" the
    // count starts at 1 and passes.
    for (const auto& [value, uses] : ghz_uses)
        if (uses == 0)
            return refused("option --ghz " + value
                           + " applies to no series: it is for the series after it, up to the next --ghz");
    for (const auto& [option, uses] : capacity_uses)
        if (uses == 0)
            return refused("option " + option
                           + " applies to no series: it is for the series after it, up to the next --caches "
                             "or --cache-sizes");
    std::vector<std::string> names;
    for (const SeriesFiles& s : series.series)
        names.push_back(s.name);
    // Done last of the checks, when all names are known, so --huge-pages may stand before or after
    // the series it names.
    HugePagePairing pairing = pair_huge_pages(names, huge_names);
    if (!pairing.error.empty())
        return refused(pairing.error);
    command.huge_pairs = std::move(pairing.pairs);
    command.huge_pages = std::move(pairing.huge_pages);
    // Once given, a rate stays in force until the next, so the empty entries are those before the
    // first --ghz. With no --ghz at all they stay empty.
    for (std::optional<double>& rate : series_ghz)
        if (!rate)
            rate = first_ghz;
    command.ghz = std::move(series_ghz);
    // The first option's count covers the series from 0 up to it, and kCurve among them marks one
    // that had no option yet. With "A --caches B --cache-sizes 32K C" that count is 2: A is
    // changed to the machine's, B has it already and C keeps 32K. Testing first_capacity in the
    // loop condition keeps front() from being called on an empty list.
    for (size_t i = 0; i < series_capacity.size() && first_capacity; ++i)
        if (i < capacity_uses.front().second && series_capacity[i].source == CapacitySource::kCurve)
            series_capacity[i] = *first_capacity;
    command.series_capacities = std::move(series_capacity);
    command.capacities = first_capacity ? first_capacity->source : CapacitySource::kCurve;
    // Replaces the list kept during the pass: if --caches came first, the report-wide list is
    // empty even when a later --cache-sizes gave sizes.
    command.cache_sizes_kb = first_capacity ? first_capacity->sizes_kb : std::vector<int64_t>{};
    command.series = std::move(series.series);
    return command;
}
