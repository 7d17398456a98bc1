/*
 * Renders one finished fleet analysis as text, Markdown, CSV or JSON without changing it. The two
 * entry points near the end switch on the format; text and Markdown share one layout, while CSV
 * and JSON each have their own writer. All of them take machines by index into fleet.machines, so
 * the lists in the analysis are only valid beside the FleetInput they were made from. The
 * machines' own level rows come from the single-series level table, filled by machine_levels with
 * ratios to the fleet's medians. Machines that could not be read sit in a separate list and are
 * added to the totals by hand.
 */
#include "fleet_format.h"

#include <cmath>
#include <cstdio>

#include "caches/cache_sizes.h"
#include "json_text.h"
#include "report_format.h"
#include "report_table.h"
#include "text/utf8_text.h"
#include "text_grid.h"

namespace {

// Who reads a cell: people get rounded values with units and "-" for a missing one, programs get
// bare numbers and an empty cell.
enum class Readers { kPeople, kPrograms };

// A NaN or infinite latency counts as missing. Programs get six significant digits here, fewer
// than the JSON report writes for the same latencies.
std::string ns_for(Readers readers, double ns)
{
    if (!std::isfinite(ns))
        return readers == Readers::kPeople ? "-" : "";
    return readers == Readers::kPeople ? fleet_ns_text(ns) : json_number(ns, 6);
}

// Zero or less means that no size is known, so it is shown as missing and not as a size of 0. For
// programs the number stays in KB, as the column names ending in _kb say.
std::string size_for(Readers readers, int64_t size_kb)
{
    if (size_kb <= 0)
        return readers == Readers::kPeople ? "-" : "";
    return readers == Readers::kPeople ? size_label(size_kb) : std::to_string(size_kb);
}

// One row per region for both kinds of reader; only the headings and the form of the cells differ.
// The cells of a row follow the order of the columns above them, so a new column needs its cell at
// the same place.
TextGrid band_grid(const FleetAnalysis& analysis, Readers readers)
{
    const bool people = readers == Readers::kPeople;
    TextGrid grid;
    grid.columns = {{people ? "region" : "region_kb", true}, {"machines", true},
                    {people ? "median" : "median_ns", true}, {people ? "MAD" : "mad_ns", true},
                    {people ? "p5" : "p5_ns", true},         {people ? "p95" : "p95_ns", true}};
    for (const RegionBand& band : analysis.bands)
        grid.rows.push_back({size_for(readers, band.region_kb), std::to_string(band.machines),
                             ns_for(readers, band.median_ns), ns_for(readers, band.mad_ns),
                             ns_for(readers, band.p5_ns), ns_for(readers, band.p95_ns)});
    return grid;
}

// Only a count of 1 takes the singular: "0 machines", "1 machine", "2 machines".
std::string machines_text(size_t count)
{
    return std::to_string(count) + (count == 1 ? " machine" : " machines");
}

// For people only, as the CSV and JSON writers put the fleet's levels into their own layout. The
// last column tells how many machines the median rests on: "5 of 6" means that one of the six has
// the level but gave no latency for it.
TextGrid fleet_level_grid(const FleetAnalysis& analysis)
{
    TextGrid grid;
    grid.columns = {{"fleet", false}, {"capacity", true}, {"ns", true}, {"machines", false}};
    for (const FleetLevel& level : analysis.levels)
        grid.rows.push_back({level.name, size_for(Readers::kPeople, level.capacity_kb),
                             ns_for(Readers::kPeople, level.latency_ns),
                             std::to_string(level.with_latency) + " of " + std::to_string(level.machines)});
    return grid;
}

// Each machine's level rows as the report gives them, its ratio to the
// fleet's median of the level.
LevelTable machine_levels(const FleetReportInput& input)
{
    // One report per machine, in the order of fleet.machines. csv_report looks up verdicts by the
    // position of a series in the resulting table, so this order must not change.
    std::vector<SeriesReport> reports;
    reports.reserve(input.fleet.machines.size());
    for (const FleetMachine& machine : input.fleet.machines)
        reports.push_back({machine.name, machine.series.run_count, machine.levels, std::nullopt,
                           machine.series.runs, false});
    LevelTable table = level_table(reports, input.capacities, input.capacities_kb);
    table.ratios = true;
    for (SeriesLevels& series : table.series)
        for (LevelRow& row : series.rows) {
            // The ratio stays NaN unless the fleet has a level of the same name and both latencies
            // are finite, the fleet's also above 0, which rules out a division by zero. A machine
            // at 12 ns where the fleet's median is 10 ns gets 1.2.
            row.ratio = NAN;
            for (const FleetLevel& level : input.analysis.levels)
                if (level.name == row.level.name && std::isfinite(row.level.latency_ns)
                    && std::isfinite(level.latency_ns) && level.latency_ns > 0)
                    row.ratio = row.level.latency_ns / level.latency_ns;
        }
    // Goes in as the second note, so the table must already hold at least one; with none, begin()
    // + 1 would be past the end.
    table.notes.insert(table.notes.begin() + 1,
                       "ratio: a machine's latency over the fleet's median at that level");
    return table;
}

// One line per machine, and the counts, for people.
struct Verdicts {
    // The counts of all machines, read or not, in one line.
    std::string summary;
    // One unescaped line per machine; people_report escapes them when it writes them. The first
    // list stays empty when too few machines can be judged, and named_heading then says why.
    std::vector<std::string> named, unjudged, unread;
    std::string named_heading;
};

// Gathers the words before any layout is chosen, so that text and Markdown say the same. The total
// adds the unread machines to those read: 10 read and 2 unread give "12 machines".
Verdicts verdicts(const FleetReportInput& input)
{
    const FleetInput& fleet = input.fleet;
    const FleetAnalysis& analysis = input.analysis;
    Verdicts v;
    const size_t all = fleet.machines.size() + fleet.unread.size();
    v.summary = "fleet: " + machines_text(all) + "; " + std::to_string(analysis.judged.size()) + " judged, "
        + std::to_string(analysis.unjudged.size()) + " cannot be judged, "
        + std::to_string(fleet.unread.size()) + " not read";
    // Without a robust analysis the heading says that no outliers can be named, and how many
    // machines it takes, so that an empty list is not taken for a fleet without outliers.
    if (!analysis.robust) {
        v.named_heading = "named: none; outliers cannot be named robustly among "
            + machines_text(analysis.judged.size()) + " that can be judged (it takes "
            + std::to_string(kLeastMachines) + ")";
    } else {
        v.named_heading = "named: " + std::to_string(analysis.named.size()) + ", " + fleet_rule_text();
        for (const NamedMachine& named : analysis.named)
            v.named.push_back(named_text(named, fleet.machines));
    }
    // Two members are called unjudged: the analysis holds the indexes of the machines, and each
    // machine holds its own reasons. The reasons are joined into one line, as in "NAME: first;
    // second".
    for (size_t i : analysis.unjudged) {
        std::string line = fleet.machines[i].name + ": ";
        for (size_t k = 0; k < fleet.machines[i].unjudged.size(); ++k)
            line += (k == 0 ? "" : "; ") + fleet.machines[i].unjudged[k];
        v.unjudged.push_back(line);
    }
    for (const UnreadMachine& machine : fleet.unread)
        v.unread.push_back(machine.message);
    return v;
}

// Writes the sections in a fixed order and leaves out those with nothing to show. Markdown needs
// blank lines where text does not: without them a sentence would run on into the one before it,
// and a list might not be kept apart from its heading.
std::string people_report(const FleetReportInput& input, bool markdown)
{
    Verdicts v = verdicts(input);
    // Each line is escaped for its format before the line end is added, because machine names and
    // messages come from outside the program. Adding the line end first would expose it to the
    // escaping too.
    auto prose = [markdown](const std::string& line) {
        return (markdown ? markdown_text(line) : printable_text(line)) + "\n";
    };
    auto item = [markdown](const std::string& line) {
        return (markdown ? "- " + markdown_text(line) : "  " + printable_text(line)) + "\n";
    };
    std::string out = prose(v.summary) + (markdown ? "\n" : "");
    out += prose(v.named_heading);
    // The blank line opens the list, so it is left out when the heading stands alone.
    if (markdown && !v.named.empty())
        out += '\n';
    for (const std::string& line : v.named)
        out += item(line);
    if (!v.unjudged.empty()) {
        out += (markdown ? "\n" : "")
            + prose("cannot be judged: " + std::to_string(v.unjudged.size())
                    + ", a run cut off or disturbed; not in the fleet's band")
            + (markdown ? "\n" : "");
        for (const std::string& line : v.unjudged)
            out += item(line);
    }
    if (!v.unread.empty()) {
        out += (markdown ? "\n" : "") + prose("not read: " + std::to_string(v.unread.size()))
            + (markdown ? "\n" : "");
        for (const std::string& line : v.unread)
            out += item(line);
    }
    // The grids are handed over unescaped; the cells are left to the two grid writers.
    auto grid = [markdown](const TextGrid& g) { return markdown ? grid_as_markdown(g) : grid_as_text(g); };
    if (!input.analysis.bands.empty())
        out += "\n" + grid(band_grid(input.analysis, Readers::kPeople));
    if (!input.analysis.levels.empty())
        out += "\n" + grid(fleet_level_grid(input.analysis));
    // Left out when no machine could be read, as there are then no rows to show.
    if (!input.fleet.machines.empty())
        out += "\n"
            + format_level_table(machine_levels(input),
                                 markdown ? ReportFormat::kMarkdown : ReportFormat::kText);
    return out;
}

// Everything goes into one table of 13 columns, so rows of different kinds leave the cells they
// have no value for empty. Each row pushed below must have 13 cells in the order of these names,
// or its values end up under the wrong headings.
std::string csv_report(const FleetReportInput& input)
{
    const FleetInput& fleet = input.fleet;
    const FleetAnalysis& analysis = input.analysis;
    TextGrid grid;
    for (const char* name :
         {"machine", "verdict", "detail", "level", "capacity_kb", "given_kb", "latency_ns",
          "fleet_latency_ns", "ratio", "first_region_kb", "last_region_kb", "regions", "missing"})
        grid.columns.push_back({name, false});
    // The cast is needed because NAN is a float and a lambda's return statements must all deduce
    // the same type. A level the fleet does not have gives NaN, which ns_for turns into an empty
    // cell.
    auto fleet_ns = [&](const std::string& level) {
        for (const FleetLevel& f : analysis.levels)
            if (f.name == level)
                return f.latency_ns;
        return static_cast<double>(NAN);
    };
    // The fleet's rows have no machine name. The median fills both latency columns, so a program
    // reading either one finds it.
    for (const FleetLevel& level : analysis.levels)
        grid.rows.push_back({"", "fleet median",
                             std::to_string(level.with_latency) + " of " + machines_text(level.machines),
                             level.name, size_for(Readers::kPrograms, level.capacity_kb), "",
                             ns_for(Readers::kPrograms, level.latency_ns),
                             ns_for(Readers::kPrograms, level.latency_ns), "", "", "", "", ""});
    // Verdicts start from a default for the whole fleet and are then overwritten by index: first
    // the named machines, then those that cannot be judged. The later step wins, so the order
    // matters.
    std::vector<std::string> verdict(fleet.machines.size(), analysis.robust ? "within" : "not judged");
    std::vector<std::string> detail(fleet.machines.size(),
                                    analysis.robust ? "" : "too few machines to name outliers");
    // The machine has a column of its own, so its name is cut from the front of the text. This
    // relies on named_text beginning with the name and two more characters, such as ": ".
    for (const NamedMachine& named : analysis.named) {
        verdict[named.machine] = "named";
        detail[named.machine] =
            named_text(named, fleet.machines).substr(fleet.machines[named.machine].name.size() + 2);
    }
    // The default detail is cleared first; otherwise "too few machines to name outliers" would
    // stand before the machine's own reasons.
    for (size_t i : analysis.unjudged) {
        verdict[i] = "cannot be judged";
        detail[i].clear();
        for (const std::string& why : fleet.machines[i].unjudged)
            detail[i] += (detail[i].empty() ? "" : "; ") + why;
    }
    LevelTable table = machine_levels(input);
    for (size_t i = 0; i < table.series.size(); ++i)
        for (const LevelRow& row : table.series[i].rows) {
            // A level seen in no region has no first or last region, so those cells stay empty
            // instead of showing a size of 0. The count itself is still written as 0.
            const LevelEstimate& level = row.level;
            const bool any = level.regions > 0;
            grid.rows.push_back(
                {table.series[i].name, verdict[i], detail[i], level.name,
                 size_for(Readers::kPrograms, level.capacity_kb),
                 size_for(Readers::kPrograms, level.given_kb), ns_for(Readers::kPrograms, level.latency_ns),
                 ns_for(Readers::kPrograms, fleet_ns(level.name)),
                 std::isfinite(row.ratio) ? json_number(row.ratio, 6) : "",
                 any ? std::to_string(level.first_kb) : "", any ? std::to_string(level.last_kb) : "",
                 std::to_string(level.regions), level.missing});
        }
    for (const UnreadMachine& machine : fleet.unread)
        grid.rows.push_back(
            {machine.name, "not read", machine.message, "", "", "", "", "", "", "", "", "", ""});
    return grid_as_csv(grid);
}

// Each region's band as a JSON object.
std::vector<std::string> bands_json(const FleetAnalysis& analysis)
{
    // Medians and percentiles are written with as many digits as it takes to read back the same
    // double, and as null when not finite.
    std::vector<std::string> bands;
    for (const RegionBand& b : analysis.bands)
        bands.push_back("{\"region_kb\": " + std::to_string(b.region_kb) + ", \"machines\": "
                        + std::to_string(b.machines) + ", \"median_ns\": " + json_number(b.median_ns)
                        + ", \"mad_ns\": " + json_number(b.mad_ns) + ", \"p5_ns\": " + json_number(b.p5_ns)
                        + ", \"p95_ns\": " + json_number(b.p95_ns) + "}");
    return bands;
}

// Builds each list as strings that are JSON already, then sets them into the outer object at the
// end. Names, reasons and messages must pass through json_string on the way, since json_array adds
// its items as they are.
std::string json_report(const FleetReportInput& input)
{
    const FleetInput& fleet = input.fleet;
    const FleetAnalysis& analysis = input.analysis;
    std::vector<std::string> named;
    for (const NamedMachine& n : analysis.named) {
        std::vector<std::string> stretches, steps;
        // The ratio is worked out here and not stored in the stretch. Should the fleet's latency
        // be 0, the quotient is not finite and json_number writes null, which keeps the document
        // valid.
        for (const OutlierStretch& s : n.stretches)
            stretches.push_back("{\"first_region_kb\": " + std::to_string(s.first_kb)
                                + ", \"last_region_kb\": " + std::to_string(s.last_kb) + ", \"regions\": "
                                + std::to_string(s.regions) + ", \"slower\": " + (s.slower ? "true" : "false")
                                + ", \"at_region_kb\": " + std::to_string(s.at_kb)
                                + ", \"latency_ns\": " + json_number(s.latency_ns)
                                + ", \"fleet_median_ns\": " + json_number(s.fleet_ns)
                                + ", \"ratio\": " + json_number(s.latency_ns / s.fleet_ns, 6) + "}");
        for (const StepDifference& s : n.steps)
            steps.push_back("{\"level\": " + json_string(s.level)
                            + ", \"capacity_kb\": " + std::to_string(s.capacity_kb)
                            + ", \"fleet_capacity_kb\": " + std::to_string(s.fleet_kb) + "}");
        // The indent passed to json_array is that of the field the array belongs to, so the
        // closing bracket lines up with the field's name.
        named.push_back("{\n      \"machine\": " + json_string(fleet.machines[n.machine].name)
                        + ",\n      \"text\": " + json_string(named_text(n, fleet.machines))
                        + ",\n      \"stretches\": " + json_array(stretches, "      ")
                        + ",\n      \"steps\": " + json_array(steps, "      ") + "\n    }");
    }
    std::vector<std::string> unjudged;
    for (size_t i : analysis.unjudged) {
        std::vector<std::string> reasons;
        for (const std::string& why : fleet.machines[i].unjudged)
            reasons.push_back(json_string(why));
        unjudged.push_back("{\"machine\": " + json_string(fleet.machines[i].name)
                           + ", \"reasons\": " + json_array(reasons, "    ") + "}");
    }
    std::vector<std::string> unread;
    for (const UnreadMachine& m : fleet.unread)
        unread.push_back("{\"machine\": " + json_string(m.name) + ", \"message\": " + json_string(m.message)
                         + "}");
    std::vector<std::string> bands = bands_json(analysis);
    // A level of unknown capacity has null here, where the CSV has an empty cell and the tables
    // for people have "-".
    std::vector<std::string> levels;
    for (const FleetLevel& l : analysis.levels)
        levels.push_back("{\"level\": " + json_string(l.name) + ", \"capacity_kb\": "
                         + (l.capacity_kb > 0 ? std::to_string(l.capacity_kb) : std::string("null"))
                         + ", \"latency_ns\": " + json_number(l.latency_ns)
                         + ", \"machines\": " + std::to_string(l.machines)
                         + ", \"with_latency\": " + std::to_string(l.with_latency) + "}");
    // With no machine read, the field is null and not an empty table. Both branches may end in
    // line ends, which are taken off below so that the closing brace follows cleanly.
    std::string machine_levels_json = fleet.machines.empty()
        ? std::string("null\n")
        : format_level_table(machine_levels(input), ReportFormat::kJson);
    // The level table's document, as the value of a field.
    while (!machine_levels_json.empty() && machine_levels_json.back() == '\n')
        machine_levels_json.pop_back();
    // "machines" includes those not read, so it can exceed the number that have level rows. The
    // thresholds are written both as numbers and in words, from the same constants.
    std::string out = "{\n  \"machines\": " + std::to_string(fleet.machines.size() + fleet.unread.size())
        + ",\n  \"judged\": " + std::to_string(analysis.judged.size())
        + ",\n  \"robust\": " + (analysis.robust ? "true" : "false") + ",\n  \"rule\": {\"mad_multiple\": "
        + json_number(kMadMultiple) + ", \"least_share\": " + json_number(kLeastShare)
        + ", \"least_adjacent_regions\": " + std::to_string(kLeastAdjacent)
        + ", \"least_machines\": " + std::to_string(kLeastMachines)
        + ", \"text\": " + json_string(fleet_rule_text()) + "},\n  \"named\": " + json_array(named, "  ")
        + ",\n  \"cannot_be_judged\": " + json_array(unjudged, "  ")
        + ",\n  \"not_read\": " + json_array(unread, "  ") + ",\n  \"regions\": " + json_array(bands, "  ")
        + ",\n  \"fleet_levels\": " + json_array(levels, "  ") + ",\n  \"levels\": " + machine_levels_json
        + "\n}\n";
    return out;
}

}  // namespace

// The sentence is built from the constants the rule uses, so a changed threshold shows up in each
// report. kLeastShare is a fraction and is shown as a percentage: 0.05 would read "5%". The %zu
// needs kLeastAdjacent to be a size_t, and a sentence of 200 characters or more would be cut
// short.
std::string fleet_rule_text()
{
    char text[200];
    std::snprintf(
        text, sizeof text,
        "outside the fleet's 5th-95th percentiles at %zu or more adjacent regions, each further from "
        "the fleet's median than %g times its MAD and %g%% of it",
        kLeastAdjacent, kMadMultiple, kLeastShare * 100);
    return text;
}

// kTidy has no layout of its own for a fleet and gets the JSON report, as does any value the
// switch does not list.
std::string format_fleet_report(const FleetReportInput& input, ReportFormat format)
{
    switch (format) {
    case ReportFormat::kText: return people_report(input, false);
    case ReportFormat::kMarkdown: return people_report(input, true);
    case ReportFormat::kCsv: return csv_report(input);
    case ReportFormat::kJson:
    case ReportFormat::kTidy: break;
    }
    return json_report(input);
}

// CSV takes the grid for programs, with the unit in its column names and bare numbers. JSON is an
// object with the single field "regions", holding the same objects as the full report.
std::string format_fleet_regions(const FleetAnalysis& analysis, ReportFormat format)
{
    switch (format) {
    case ReportFormat::kText: return grid_as_text(band_grid(analysis, Readers::kPeople));
    case ReportFormat::kMarkdown: return grid_as_markdown(band_grid(analysis, Readers::kPeople));
    case ReportFormat::kCsv: return grid_as_csv(band_grid(analysis, Readers::kPrograms));
    case ReportFormat::kJson:
    case ReportFormat::kTidy: break;
    }
    std::vector<std::string> bands = bands_json(analysis);
    return "{\n  \"regions\": " + json_array(bands, "  ") + "\n}\n";
}
