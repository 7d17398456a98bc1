/*
 * Turns a finished fleet analysis into one string of plain text, Markdown, CSV or JSON.
 * format_fleet_report picks the writer: text and Markdown share people_report, which lays out the
 * lines that verdicts has worded, while CSV and JSON are built straight from the analysis. All of
 * them take the per-machine level table, with its ratios to the fleet, from machine_levels. The
 * analysis refers to machines by their position in fleet.machines, so the input's two halves must
 * belong together and keep their order.
 */
#include "fleet_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "caches/cache_sizes.h"
#include "json_text.h"
#include "program/message_text.h"
#include "report_format.h"
#include "report_table.h"
#include "fleet/fleet_kinds.h"
#include "text/utf8_text.h"
#include "text_grid.h"

namespace {

// Chooses how a cell is written: for people with size labels and a dash for a missing value, for
// programs as bare numbers with an empty cell instead.
enum class Readers { kPeople, kPrograms };

// NaN and infinity both count as a missing value, so neither word reaches a table or a CSV cell.
std::string ns_for(Readers readers, double ns)
{
    if (!std::isfinite(ns))
        return readers == Readers::kPeople ? "-" : "";
    return readers == Readers::kPeople ? fleet_ns_text(ns) : json_number(ns, 6);
}

// Zero or less stands for an unknown size: 0 gives "-" to people and "" to programs, where 48
// gives its label or "48".
std::string size_for(Readers readers, int64_t size_kb)
{
    if (size_kb <= 0)
        return readers == Readers::kPeople ? "-" : "";
    return readers == Readers::kPeople ? size_label(size_kb) : std::to_string(size_kb);
}

// One builder serves both kinds of reader, so the text and CSV tables cannot drift apart in their
// columns. For programs the units move into the headings (region_kb, median_ns), as the cells are
// then bare numbers.
TextGrid band_grid(const KindAnalysis& kind, Readers readers)
{
    const bool people = readers == Readers::kPeople;
    TextGrid grid;
    grid.columns = {{people ? "region" : "region_kb", true}, {"machines", true},
                    {people ? "median" : "median_ns", true}, {people ? "MAD" : "mad_ns", true},
                    {people ? "p5" : "p5_ns", true},         {people ? "p95" : "p95_ns", true}};
    // The cells follow the order of the columns set above; a column added there needs its cell
    // here at the same place.
    for (const RegionBand& band : kind.bands)
        grid.rows.push_back({size_for(readers, band.region_kb), std::to_string(band.machines),
                             ns_for(readers, band.median_ns), ns_for(readers, band.mad_ns),
                             ns_for(readers, band.p5_ns), ns_for(readers, band.p95_ns)});
    return grid;
}

std::string machines_text(size_t count)
{
    return std::to_string(count) + (count == 1 ? " machine" : " machines");
}

// For people alone; CSV and JSON write the fleet's levels themselves. The last column tells how
// many machines the median rests on, as "28 of 30" when two of the thirty have no latency at that
// level.
TextGrid fleet_level_grid(const KindAnalysis& kind)
{
    TextGrid grid;
    grid.columns = {{"fleet", false}, {"capacity", true}, {"ns", true}, {"machines", false}};
    for (const FleetLevel& level : kind.levels)
        grid.rows.push_back({level.name, size_for(Readers::kPeople, level.capacity_kb),
                             ns_for(Readers::kPeople, level.latency_ns),
                             std::to_string(level.with_latency) + " of " + std::to_string(level.machines)});
    return grid;
}

// The kind of each machine that is judged; none for the others.
std::vector<const KindAnalysis*> kind_of_machines(const FleetReportInput& input)
{
    // Starts as null for every machine, so one that is in no kind stays null and callers must test
    // for it. The pointers lead into input.analysis.kinds and hold only while that vector lives
    // unchanged.
    std::vector<const KindAnalysis*> kinds(input.fleet.machines.size(), nullptr);
    for (const KindAnalysis& kind : input.analysis.kinds)
        for (size_t i : kind.machines)
            kinds[i] = &kind;
    return kinds;
}

// "30 like node01 (L1 48K 0.90 ns, L2 2M, L3 36M)".
std::string kind_text(const KindAnalysis& kind, const FleetInput& fleet)
{
    return std::to_string(kind.machines.size()) + " like " + fleet.machines[kind.example].shown + " ("
        + shape_text(kind.shape) + ")";
}

// Each machine's level rows as the report gives them, its ratio to the
// fleet's median of the level (its kind's).
LevelTable machine_levels(const FleetReportInput& input, TableNames names)
{
    // One report per machine, in the order of fleet.machines: the ratio loop below and csv_report
    // both use a position in table.series as the machine's position.
    std::vector<SeriesReport> reports;
    reports.reserve(input.fleet.machines.size());
    for (const FleetMachine& machine : input.fleet.machines) {
        // The runs cut off, for the table's notes of them (a whole run's
        // points are not kept).
        std::vector<SeriesRun> cut_off;
        for (const SeriesRun& run : machine.runs)
            if (!run.points.empty())
                cut_off.push_back(run);
        reports.push_back(
            {machine.name, machine.run_count, machine.levels, std::nullopt, std::move(cut_off), false});
    }
    LevelTable table = level_table(std::move(reports), input.capacities, input.capacities_kb, {}, "", names);
    table.ratios = true;
    std::vector<const KindAnalysis*> kinds = kind_of_machines(input);
    // A machine without a kind is compared with the first kind, so that its rows can still show a
    // ratio; with no kinds at all the ratios stay NaN.
    const KindAnalysis* first = input.analysis.kinds.empty() ? nullptr : &input.analysis.kinds.front();
    for (size_t i = 0; i < table.series.size(); ++i)
        for (LevelRow& row : table.series[i].rows) {
            // NaN means no ratio. It stays so where the kind has no level of that name or either
            // latency is missing, and csv_report then leaves the cell empty.
            row.ratio = NAN;
            const KindAnalysis* kind = kinds[i] ? kinds[i] : first;
            if (!kind)
                continue;
            // Levels are matched by name, not by position, as a machine may have other levels than
            // its kind's list. The test for a median above zero guards the division: 1.2 ns over a
            // median of 1.0 ns gives 1.2.
            for (const FleetLevel& level : kind->levels)
                if (level.name == row.level.name && std::isfinite(row.level.latency_ns)
                    && std::isfinite(level.latency_ns) && level.latency_ns > 0)
                    row.ratio = row.level.latency_ns / level.latency_ns;
        }
    // Goes in as the second note, so the table must already hold at least one; begin() + 1 on an
    // empty list would be out of range.
    table.notes.insert(table.notes.begin() + 1,
                       "ratio: a machine's latency over the fleet's median at that level");
    return table;
}

// One line per machine, and the counts, for people.
struct Verdicts {
    // The strings are finished sentences without list marks or line ends, and not yet escaped for
    // Markdown; people_report adds all of that.
    std::string summary;
    std::string kinds;  // "" for a fleet of one kind
    // faster_heading is set only when robust is true, and not_named_heading only when there are
    // such stretches, so a reader of this struct must test for that before printing them.
    std::string slower_heading, faster_heading, not_named_heading;
    std::vector<std::string> slower, faster, not_named, unjudged, unread;
    bool robust = false;
};

// One robust kind is enough, and a fleet without kinds gives false. Whether a single machine was
// judged robustly is a matter of its own kind, which csv_report looks up.
bool any_robust(const FleetAnalysis& analysis)
{
    return std::any_of(analysis.kinds.begin(), analysis.kinds.end(),
                       [](const KindAnalysis& kind) { return kind.robust; });
}

Verdicts verdicts(const FleetReportInput& input)
{
    const FleetInput& fleet = input.fleet;
    const FleetAnalysis& analysis = input.analysis;
    Verdicts v;
    // Machines that could not be read are kept in a list of their own, so the total adds both: 30
    // read and 2 unread make "32 machines".
    const size_t all = fleet.machines.size() + fleet.unread.size();
    v.summary = "fleet: " + machines_text(all) + "; " + std::to_string(analysis.judged.size()) + " judged, "
        + std::to_string(analysis.unjudged.size()) + " cannot be judged, "
        + std::to_string(fleet.unread.size()) + " not read";
    if (analysis.kinds.size() > 1) {
        v.kinds = "kinds: " + std::to_string(analysis.kinds.size())
            + " by cache shape, each judged on its own band: ";
        for (size_t k = 0; k < analysis.kinds.size(); ++k)
            v.kinds += (k == 0 ? "" : "; ") + kind_text(analysis.kinds[k], fleet);
    }
    v.robust = any_robust(analysis);
    // With no robust kind the heading itself says why nobody is named, and the faster list has no
    // heading at all.
    if (!v.robust) {
        v.slower_heading = "named: none; outliers cannot be named robustly among "
            + machines_text(analysis.judged.size()) + " that can be judged (it takes "
            + std::to_string(kLeastMachines) + ")";
    } else {
        v.slower_heading =
            "named slower: " + std::to_string(named_slower(analysis)) + ", " + fleet_rule_text();
        v.faster_heading = "named faster: " + std::to_string(named_faster(analysis))
            + ", by the same rule (--fail-on-outliers counts the slower alone, --fail-on-any-outliers both)";
        // Each named machine goes to exactly one of the two lists, and the order of the analysis
        // is kept within each. The line ends with the likely causes, worded by the same function
        // that CSV and JSON use.
        for (const NamedMachine& named : analysis.named) {
            std::string line = fleet.machines[named.machine].shown + ": " + named_detail(named) + "; "
                + difference_causes(named);
            (named.slower ? v.slower : v.faster).push_back(std::move(line));
        }
    }
    // Outside the branch above, so these stretches are listed whether or not any kind is robust.
    for (const NotNamedStretch& stretch : analysis.not_named)
        v.not_named.push_back(fleet.machines[stretch.machine].shown + ": " + not_named_detail(stretch));
    if (!v.not_named.empty())
        v.not_named_heading = "not named: " + std::to_string(v.not_named.size())
            + (v.not_named.size() == 1 ? " stretch" : " stretches")
            + " outside the band that the machine's own level rows leave out or do not show";
    // A machine can have several reasons; they share its line, parted by "; ". They are escaped by
    // shown_name here, while JSON gives them as they are.
    for (size_t i : analysis.unjudged) {
        std::string line = fleet.machines[i].shown + ": ";
        for (size_t k = 0; k < fleet.machines[i].unjudged.size(); ++k)
            line += (k == 0 ? "" : "; ") + shown_name(fleet.machines[i].unjudged[k]);
        v.unjudged.push_back(line);
    }
    for (const UnreadMachine& machine : fleet.unread)
        v.unread.push_back(shown_name(machine.message));
    return v;
}

// Lays out text and Markdown along the same path; only the lambdas, the blank lines and the
// table's format differ. The verdicts come first, then the grids of each kind, then the table of
// all machines.
std::string people_report(const FleetReportInput& input, bool markdown)
{
    Verdicts v = verdicts(input);
    auto prose = [markdown](const std::string& line) {
        return (markdown ? markdown_text(line) : printable_text(line)) + "\n";
    };
    // The list mark is joined on after markdown_text has run, so that it is not treated as part of
    // the line's own text.
    auto item = [markdown](const std::string& line) {
        return (markdown ? "- " + markdown_text(line) : "  " + printable_text(line)) + "\n";
    };
    // In Markdown a blank line parts the heading from the list under it and from the section
    // before. `first` leaves out the one before, since the lines above the first section already
    // end with a blank line.
    auto section = [&](const std::string& heading, const std::vector<std::string>& lines, bool first) {
        std::string out = (markdown && !first ? "\n" : "") + prose(heading);
        if (markdown && !lines.empty())
            out += '\n';
        for (const std::string& line : lines)
            out += item(line);
        return out;
    };
    // Markdown joins neighbouring lines into one paragraph, so the summary needs the blank line to
    // stand alone; plain text does not.
    std::string out = prose(v.summary) + (markdown ? "\n" : "");
    if (!v.kinds.empty())
        out += prose(v.kinds) + (markdown ? "\n" : "");
    out += section(v.slower_heading, v.slower, true);
    // The faster section appears even with an empty list, as its heading gives the count of 0; the
    // sections after it are left out when they have no lines.
    if (v.robust)
        out += section(v.faster_heading, v.faster, false);
    if (!v.not_named.empty())
        out += section(v.not_named_heading, v.not_named, false);
    if (!v.unjudged.empty())
        out += section("cannot be judged: " + std::to_string(v.unjudged.size())
                           + ", a run cut off or one whose curve falls; not in the fleet's band",
                       v.unjudged, false);
    if (!v.unread.empty())
        out += section("not read: " + std::to_string(v.unread.size()), v.unread, false);
    auto grid = [markdown](const TextGrid& g) { return markdown ? grid_as_markdown(g) : grid_as_text(g); };
    const FleetAnalysis& analysis = input.analysis;
    for (size_t k = 0; k < analysis.kinds.size(); ++k) {
        const KindAnalysis& kind = analysis.kinds[k];
        // Kinds are numbered from 1, as in CSV and in JSON's "kind" field, while the analysis
        // counts from 0. A fleet of one kind gets its grids without this heading.
        if (analysis.kinds.size() > 1)
            out += "\n" + prose("kind " + std::to_string(k + 1) + ": " + kind_text(kind, input.fleet));
        // The blank line before each grid also keeps two grids in a row from running into one
        // table in Markdown.
        if (!kind.bands.empty())
            out += "\n" + grid(band_grid(kind, Readers::kPeople));
        if (!kind.levels.empty())
            out += "\n" + grid(fleet_level_grid(kind));
    }
    if (!input.fleet.machines.empty()) {
        // Appended as it is: the table of a large fleet is most of the report.
        out += "\n";
        append_level_table(out, machine_levels(input, TableNames::kShown),
                           markdown ? ReportFormat::kMarkdown : ReportFormat::kText);
    }
    return out;
}

// Puts three sorts of row into one table, told apart by the verdict column: the fleet's medians,
// one row for each level of each machine, and one row for each machine not read. A row has a cell
// for each of the thirteen columns, empty where it has nothing to say.
std::string csv_report(const FleetReportInput& input)
{
    const FleetInput& fleet = input.fleet;
    const FleetAnalysis& analysis = input.analysis;
    // Each row written as it is made: a large fleet's rows are most of it.
    std::vector<GridColumn> columns;
    for (const char* name :
         {"machine", "verdict", "detail", "level", "capacity_kb", "given_kb", "latency_ns",
          "fleet_latency_ns", "ratio", "first_region_kb", "last_region_kb", "regions", "missing"})
        columns.push_back({name, false});
    std::string out;
    append_csv_header(out, columns);
    std::vector<const KindAnalysis*> kinds = kind_of_machines(input);
    // Chooses the kind as machine_levels does, the first one standing in for a missing one, so
    // that fleet_latency_ns is the value the row's ratio was divided by. NaN, for no kind or no
    // such level, becomes an empty cell.
    auto fleet_ns = [&](size_t machine, const std::string& level) {
        const KindAnalysis* kind = kinds[machine] ? kinds[machine]
            : analysis.kinds.empty()              ? nullptr
                                                  : &analysis.kinds.front();
        if (kind)
            for (const FleetLevel& f : kind->levels)
                if (f.name == level)
                    return f.latency_ns;
        return static_cast<double>(NAN);
    };
    // The machine cell is empty in these rows, and the median stands in both latency columns. With
    // several kinds the detail reads "kind 2: 28 of 30 machines", which is what tells two rows of
    // the same level apart.
    for (size_t k = 0; k < analysis.kinds.size(); ++k)
        for (const FleetLevel& level : analysis.kinds[k].levels)
            append_csv_row(
                out, columns,
                {"", "fleet median",
                 (analysis.kinds.size() > 1 ? "kind " + std::to_string(k + 1) + ": " : std::string())
                     + std::to_string(level.with_latency) + " of " + machines_text(level.machines),
                 level.name, size_for(Readers::kPrograms, level.capacity_kb), "",
                 ns_for(Readers::kPrograms, level.latency_ns), ns_for(Readers::kPrograms, level.latency_ns),
                 "", "", "", "", ""});
    // Filled in passes whose order matters: a default for each machine first, then the stretches
    // not named, then the named machines, then those that cannot be judged. The last two replace
    // what earlier passes wrote.
    std::vector<std::string> verdict(fleet.machines.size()), detail(fleet.machines.size());
    for (size_t i = 0; i < fleet.machines.size(); ++i) {
        const bool robust = kinds[i] && kinds[i]->robust;
        verdict[i] = robust ? "within" : "not judged";
        detail[i] = robust ? "" : "too few machines to name outliers";
    }
    // Adds to the text already there: the first stretch of a machine in a robust kind starts with
    // "not named: ", and a further one, or one after "too few machines to name outliers", follows
    // "; ".
    for (const NotNamedStretch& stretch : analysis.not_named)
        detail[stretch.machine] +=
            (detail[stretch.machine].empty() ? "not named: " : "; ") + not_named_detail(stretch);
    // Assigns instead of appending, so for a named machine the detail tells only why it was named.
    for (const NamedMachine& named : analysis.named) {
        verdict[named.machine] = named.slower ? "named slower" : "named faster";
        detail[named.machine] = named_detail(named) + "; " + difference_causes(named);
    }
    for (size_t i : analysis.unjudged) {
        verdict[i] = "cannot be judged";
        // An unjudged machine without a kind got the default about too few machines above; without
        // the clear its real reasons would be joined onto that.
        detail[i].clear();
        for (const std::string& why : fleet.machines[i].unjudged)
            detail[i] += (detail[i].empty() ? "" : "; ") + shown_name(why);
    }
    LevelTable table = machine_levels(input, TableNames::kAsGiven);
    // Verdict and detail are repeated on each level row, so a row can be filtered or sorted
    // without the others. A machine without level rows gets no row here.
    for (size_t i = 0; i < table.series.size(); ++i)
        for (const LevelRow& row : table.series[i].rows) {
            const LevelEstimate& level = row.level;
            // Without regions the first and last sizes mean nothing and are left empty, while the
            // count is still written as 0.
            const bool any = level.regions > 0;
            append_csv_row(
                out, columns,
                {fleet.machines[i].shown, verdict[i], detail[i], level.name,
                 size_for(Readers::kPrograms, level.capacity_kb),
                 size_for(Readers::kPrograms, level.given_kb), ns_for(Readers::kPrograms, level.latency_ns),
                 ns_for(Readers::kPrograms, fleet_ns(i, level.name)),
                 std::isfinite(row.ratio) ? json_number(row.ratio, 6) : "",
                 any ? std::to_string(level.first_kb) : "", any ? std::to_string(level.last_kb) : "",
                 std::to_string(level.regions), level.missing});
        }
    // Machines not read have no place in fleet.machines or the level table, so they come last,
    // with the message as their detail.
    for (const UnreadMachine& machine : fleet.unread)
        append_csv_row(out, columns,
                       {shown_name(machine.name), "not read", shown_name(machine.message), "", "", "", "", "",
                        "", "", "", "", ""});
    return out;
}

// Each region's band as a JSON object.
std::vector<std::string> bands_json(const KindAnalysis& kind)
{
    // Gives the objects as finished strings, one per region, for json_array to join; json_report
    // uses them twice and format_fleet_regions once.
    std::vector<std::string> bands;
    for (const RegionBand& b : kind.bands)
        bands.push_back("{\"region_kb\": " + std::to_string(b.region_kb) + ", \"machines\": "
                        + std::to_string(b.machines) + ", \"median_ns\": " + json_number(b.median_ns)
                        + ", \"mad_ns\": " + json_number(b.mad_ns) + ", \"p5_ns\": " + json_number(b.p5_ns)
                        + ", \"p95_ns\": " + json_number(b.p95_ns) + "}");
    return bands;
}

std::vector<std::string> levels_json(const KindAnalysis& kind)
{
    std::vector<std::string> levels;
    // An unknown capacity is null instead of 0, so that a program cannot take it for a real size.
    for (const FleetLevel& l : kind.levels)
        levels.push_back("{\"level\": " + json_string(l.name) + ", \"capacity_kb\": "
                         + (l.capacity_kb > 0 ? std::to_string(l.capacity_kb) : std::string("null"))
                         + ", \"latency_ns\": " + json_number(l.latency_ns)
                         + ", \"machines\": " + std::to_string(l.machines)
                         + ", \"with_latency\": " + std::to_string(l.with_latency) + "}");
    return levels;
}

// The cause as JSON gives it.
std::string cause_name(DifferenceCause cause)
{
    // Has no default label, so compilers that check switches over an enum can point out a new
    // cause without a name. kRegions leaves the switch for the return below, which also covers a
    // value outside the enum.
    switch (cause) {
    case DifferenceCause::kCache: return "cache";
    case DifferenceCause::kLastCacheShare: return "last cache share";
    case DifferenceCause::kClock: return "clock";
    case DifferenceCause::kCacheLatency: return "cache latency";
    case DifferenceCause::kPastCaches: return "past the caches";
    case DifferenceCause::kRegions: break;
    }
    return "regions";
}

// Shared by named and not named machines, so both give a stretch with the same fields. The ratio
// is worked out here from the two latencies: 1.5 ns against a median of 1.2 ns gives 1.25.
std::string stretch_json(const OutlierStretch& s)
{
    return "{\"first_region_kb\": " + std::to_string(s.first_kb)
        + ", \"last_region_kb\": " + std::to_string(s.last_kb) + ", \"regions\": " + std::to_string(s.regions)
        + ", \"slower\": " + (s.slower ? "true" : "false") + ", \"at_region_kb\": " + std::to_string(s.at_kb)
        + ", \"latency_ns\": " + json_number(s.latency_ns) + ", \"fleet_median_ns\": "
        + json_number(s.fleet_ns) + ", \"ratio\": " + json_number(s.latency_ns / s.fleet_ns, 6) + "}";
}

// Built from the inside out: each list is first made as a vector of finished JSON objects, then
// joined by json_array into the document. Machine names are given unescaped but for JSON's own
// quoting, unlike in the other formats.
std::string json_report(const FleetReportInput& input)
{
    const FleetInput& fleet = input.fleet;
    const FleetAnalysis& analysis = input.analysis;
    std::vector<std::string> named;
    for (const NamedMachine& n : analysis.named) {
        std::vector<std::string> stretches, levels, steps;
        for (const OutlierStretch& s : n.stretches)
            stretches.push_back(stretch_json(s));
        for (const LevelDifference& l : n.levels)
            levels.push_back("{\"level\": " + json_string(l.level) + ", \"latency_ns\": "
                             + json_number(l.latency_ns) + ", \"fleet_median_ns\": " + json_number(l.fleet_ns)
                             + ", \"ratio\": " + json_number(l.ratio, 6)
                             + ", \"first_region_kb\": " + std::to_string(l.first_kb)
                             + ", \"last_region_kb\": " + std::to_string(l.last_kb)
                             + ", \"slower\": " + (l.slower ? "true" : "false") + "}");
        for (const StepDifference& s : n.steps)
            steps.push_back("{\"level\": " + json_string(s.level)
                            + ", \"capacity_kb\": " + std::to_string(s.capacity_kb)
                            + ", \"fleet_capacity_kb\": " + std::to_string(s.fleet_kb) + "}");
        // "text" and "causes" are the sentences the other formats show, and "cause" is the short
        // fixed name for programs to compare. The kind is counted from 1, so it is the position in
        // "kinds" plus one.
        named.push_back("{\n      \"machine\": " + json_string(fleet.machines[n.machine].name)
                        + ",\n      \"kind\": " + std::to_string(n.kind + 1) + ",\n      \"slower\": "
                        + (n.slower ? "true" : "false") + ",\n      \"text\": " + json_string(named_detail(n))
                        + ",\n      \"cause\": " + json_string(cause_name(n.cause))
                        + ",\n      \"causes\": " + json_string(difference_causes(n))
                        + ",\n      \"stretches\": " + json_array(stretches, "      ")
                        + ",\n      \"levels\": " + json_array(levels, "      ")
                        + ",\n      \"steps\": " + json_array(steps, "      ") + "\n    }");
    }
    std::vector<std::string> not_named;
    for (const NotNamedStretch& n : analysis.not_named) {
        std::vector<std::string> disturbed;
        for (int64_t region : n.disturbed_kb)
            disturbed.push_back(std::to_string(region));
        not_named.push_back(
            "{\"machine\": " + json_string(fleet.machines[n.machine].name) + ", \"reason\": "
            + json_string(n.reason == NotNamedReason::kDisturbed ? "disturbed" : "not shown by its levels")
            + ", \"stretch\": " + stretch_json(n.stretch) + ", \"disturbed_region_kb\": [" +
            [&] {
                // Joined by hand into a single line, such as "4, 8"; with no disturbed regions the
                // field is an empty list.
                std::string list;
                for (size_t i = 0; i < disturbed.size(); ++i)
                    list += (i == 0 ? "" : ", ") + disturbed[i];
                return list;
            }()
            + "], \"text\": " + json_string(not_named_detail(n)) + "}");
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
    std::vector<std::string> kinds;
    for (const KindAnalysis& kind : analysis.kinds)
        kinds.push_back(
            "{\n      \"machines\": " + std::to_string(kind.machines.size())
            + ",\n      \"of_its_shape\": " + std::to_string(kind.own) + ",\n      \"example\": "
            + json_string(fleet.machines[kind.example].name) + ",\n      \"shape\": "
            + json_string(shape_text(kind.shape)) + ",\n      \"robust\": " + (kind.robust ? "true" : "false")
            + ",\n      \"regions\": " + json_array(bands_json(kind), "      ")
            + ",\n      \"fleet_levels\": " + json_array(levels_json(kind), "      ") + "\n    }");
    // Stands in when there are no kinds, so that "regions" and "fleet_levels" are still present,
    // with nothing in them. It must live as long as `first`, which may refer to it.
    const KindAnalysis empty{};
    const KindAnalysis& first = analysis.kinds.empty() ? empty : analysis.kinds.front();
    // "machines" counts those not read as well, like the summary for people. The top-level
    // "regions" and "fleet_levels" repeat those of the first kind; the ones of further kinds are
    // found under "kinds" alone.
    std::string out = "{\n  \"machines\": " + std::to_string(fleet.machines.size() + fleet.unread.size())
        + ",\n  \"judged\": " + std::to_string(analysis.judged.size())
        + ",\n  \"robust\": " + (any_robust(analysis) ? "true" : "false")
        + ",\n  \"named_slower\": " + std::to_string(named_slower(analysis)) + ",\n  \"named_faster\": "
        + std::to_string(named_faster(analysis)) + ",\n  \"rule\": {\"mad_multiple\": "
        + json_number(kMadMultiple) + ", \"least_share\": " + json_number(kLeastShare)
        + ", \"least_adjacent_regions\": " + std::to_string(kLeastAdjacent) + ", \"least_machines\": "
        + std::to_string(kLeastMachines) + ", \"text\": " + json_string(fleet_rule_text())
        + "},\n  \"named\": " + json_array(named, "  ") + ",\n  \"not_named\": " + json_array(not_named, "  ")
        + ",\n  \"cannot_be_judged\": " + json_array(unjudged, "  ")
        + ",\n  \"not_read\": " + json_array(unread, "  ") + ",\n  \"kinds\": " + json_array(kinds, "  ")
        + ",\n  \"regions\": " + json_array(bands_json(first), "  ")
        + ",\n  \"fleet_levels\": " + json_array(levels_json(first), "  ") + ",\n  \"levels\": ";
    // The level table's document as the value of a field, written into the
    // report as it is made: it is most of a large fleet's document.
    if (fleet.machines.empty())
        out += "null";
    else
        append_level_table(out, machine_levels(input, TableNames::kAsGiven), ReportFormat::kJson);
    // The table may end with line ends of its own, which would leave a gap before the closing
    // brace. back() is valid throughout, since the text starts with a brace that stops the loop.
    while (out.back() == '\n')
        out.pop_back();
    out += "\n}\n";
    return out;
}

}  // namespace

// The thresholds are printed from the constants, so the wording follows when one is changed; a
// share of 0.05 would show as 5%. The sentence starts in lower case because verdicts puts it after
// "named slower: 3, ".
std::string fleet_rule_text()
{
    // snprintf cuts off what does not fit, so a longer wording may need a larger buffer. Its
    // arguments must keep to the order and types of the format: %zu takes a size_t, %g a double.
    char text[640];
    std::snprintf(
        text, sizeof text,
        "by a cache whose step lies outside its kind's spread of it where its curve bears that out, a "
        "level whose regions lie %g%% or more off as a whole (their median ratio to the kind's) with most "
        "of them on that side, or %zu or more adjacent regions that its own level rows show too (%zu or "
        "more by themselves, or where all its runs agree); each further from its kind's median than %g "
        "times its MAD and %g%% of it",
        kLevelShare * 100, kLeastAdjacent, kShownRegions, kMadMultiple, kLeastShare * 100);
    return text;
}

std::string not_whole_text()
{
    return "not a whole run, so the health check fails (--fail-on-outliers, --fail-on-any-outliers)";
}

// The tidy format has no layout of its own for a fleet and gives the same JSON document as kJson.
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

std::string format_fleet_regions(const FleetAnalysis& analysis, ReportFormat format)
{
    const KindAnalysis empty{};
    const KindAnalysis& first = analysis.kinds.empty() ? empty : analysis.kinds.front();
    switch (format) {
    case ReportFormat::kText: return grid_as_text(band_grid(first, Readers::kPeople));
    case ReportFormat::kMarkdown: return grid_as_markdown(band_grid(first, Readers::kPeople));
    case ReportFormat::kCsv: return grid_as_csv(band_grid(first, Readers::kPrograms));
    case ReportFormat::kJson:
    case ReportFormat::kTidy: break;
    }
    // The same region objects as in the full JSON report, under the same field name, so one reader
    // can take either document.
    std::vector<std::string> bands = bands_json(first);
    return "{\n  \"regions\": " + json_array(bands, "  ") + "\n}\n";
}
