/*
 * Turns estimated series and their page-walk pairs into the plain data a report prints: either the
 * level table with its cycles, ratios and notes, or the merged table of regions. level_table owns
 * its copy of the reports, moves their levels into rows series by series, and leaves names, clocks
 * and run files in place for the pair and memory notes that come after. Pairs refer to series by
 * index, so the order of the reports must not change on the way. An absent value is NaN
 * throughout, with missing_latency deciding for levels what counts as absent. For the region
 * table, distinct_regions has to have merged repeated regions first.
 */
#include "report_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "caches/cache_sizes.h"
#include "huge_page_hint.h"
#include "page_walks_report.h"
#include "results/read_input.h"
#include "program/message_text.h"

namespace {

// A name as the table gives it.
std::string name_text(TableNames names, std::string_view name)
{
    return names == TableNames::kShown ? shown_name(name) : std::string(name);
}

// `value` over `base`, where both are latencies that make a ratio.
double ratio(double value, double base)
{
    // A missing latency arrives here as NaN and leaves as NaN, so callers need no check of their
    // own. A base of zero or less gives NaN too, never an infinity or a negative ratio. ratio(6,
    // 4) is 1.5.
    if (!std::isfinite(value) || !std::isfinite(base) || base <= 0)
        return NAN;
    return value / base;
}

// "32K, 512K and 32M".
std::string size_list(const std::vector<int64_t>& sizes_kb)
{
    std::string text;
    for (size_t i = 0; i < sizes_kb.size(); ++i) {
        // The separator goes before each size but the first: with three sizes, i = 1 writes ", "
        // and i = 2 writes " and ". An empty list gives "".
        if (i > 0)
            text += i + 1 == sizes_kb.size() ? " and " : ", ";
        text += size_label(sizes_kb[i]);
    }
    return text;
}

std::string capacity_note(CapacitySource capacities, const std::vector<int64_t>& capacities_kb)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a source is added. The curve's text stands after the switch, so that each path returns
    // a string.
    switch (capacities) {
    case CapacitySource::kMachine: return "capacities: this machine's caches, " + size_list(capacities_kb);
    case CapacitySource::kGiven: return "capacities: as given, " + size_list(capacities_kb);
    case CapacitySource::kCurve: break;
    }
    return "capacities: found from the curve; --caches or --cache-sizes gives known ones";
}

// 1024 x 1024, in the unit of region_kb.
constexpr int64_t kOneGiBKb = 1048576;

// "capacities: as given, 32K and 512K" for one series' capacities; with
// `name`, "NAME as given, 32K and 512K".
std::string series_capacity_text(const SeriesReport& report, const SeriesCapacityOption& option,
                                 TableNames names)
{
    std::string text = name_text(names, report.name) + " ";
    // Capacities taken from a pair's other series come before option.source: the reader is told
    // whose they are, not how that series got them.
    if (!report.capacities_from.empty())
        return text + "those of " + name_text(names, report.capacities_from) + ", its huge-page pair";
    switch (option.source) {
    case CapacitySource::kMachine: return text + "this machine's caches, " + size_list(option.sizes_kb);
    case CapacitySource::kGiven: return text + "as given, " + size_list(option.sizes_kb);
    case CapacitySource::kCurve: break;
    }
    return text + "found from the curve";
}

// One line for the capacities of every series: the table's when they
// share them, else which series had which.
std::string capacities_line(const std::vector<SeriesReport>& reports, CapacitySource capacities,
                            const std::vector<int64_t>& capacities_kb, TableNames names)
{
    // The table's capacities put in the form of one series', so that the defaulted == compares
    // source and sizes together.
    const SeriesCapacityOption table{capacities, capacities_kb};
    bool differ = false;
    // A series with no capacities of its own counts as sharing the table's. One that took them
    // from its pair counts as different even if the sizes are equal, because the line has to say
    // so.
    for (const SeriesReport& report : reports)
        differ = differ || (report.capacities && !(*report.capacities == table))
            || !report.capacities_from.empty();
    if (!differ)
        return capacity_note(capacities, capacities_kb);
    std::string line = "capacities: ";
    // Once one series differs, all are listed, those without capacities of their own with the
    // table's.
    for (size_t i = 0; i < reports.size(); ++i)
        line += (i > 0 ? "; " : "")
            + series_capacity_text(reports[i], reports[i].capacities.value_or(table), names);
    return line;
}

const char* const kMemoryNote = "memory: what a load costs past the caches, page-table walks included (past "
                                "the TLB's reach every load also walks the page table); memory's own latency "
                                "needs a run on huge pages as well: ";

// "3.21 GHz".
std::string ghz_text(double ghz)
{
    // %g drops trailing zeros and keeps six significant digits: 3.0 becomes "3 GHz". Its longest
    // output and the unit fit well within 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%g GHz", ghz);
    return text;
}

// When the series have clocks of more than one rate: each series' clock.
std::string clock_note(const std::vector<SeriesReport>& reports, TableNames names)
{
    // Optionals are compared whole, so a series without a clock differs from one with a clock, and
    // series that all lack one agree. front() is only reached inside the loop, so an empty list is
    // fine. level_table reads the "" returned here as "one clock for all, or none".
    bool differ = false;
    for (const SeriesReport& report : reports)
        differ = differ || report.ghz != reports.front().ghz;
    if (!differ)
        return "";
    std::string note = "cycles: each series at its own clock: ";
    for (size_t i = 0; i < reports.size(); ++i)
        note += (i > 0 ? ", " : "") + name_text(names, reports[i].name) + " at "
            + (reports[i].ghz ? ghz_text(*reports[i].ghz) : std::string("no clock"));
    return note;
}

// A series for the commands the notes suggest: its name, its runs' files
// as given, its name as the notes show it.
HintSeries hint_series(const SeriesReport& report, TableNames names)
{
    // Both names are carried: the one as given, and the one name_text makes of it for display.
    HintSeries series{report.name, {}, name_text(names, report.name)};
    for (const SeriesRun& run : report.run_files)
        series.files.push_back(run.file);
    return series;
}

std::string memory_note(const std::vector<SeriesReport>& reports, const std::vector<PairReport>& pairs,
                        const LevelTable& table, const std::string& programs, TableNames names)
{
    // The series on huge pages whose memory row is memory's own: those of
    // the pairs that stand, and those marked with no series to pair with.
    // A pair refused may be no pair of page sizes at all.
    std::vector<size_t> huge;
    // A series may be the huge side of several pairs, and one that stands is enough. If each of
    // its pairs was refused it is left out even when marked as on huge pages; the mark alone
    // counts only for a series that is in no pair as the huge side.
    for (size_t i = 0; i < reports.size(); ++i) {
        bool stands = false, paired = false;
        for (const PairReport& pair : pairs)
            if (pair.huge_pages == i) {
                paired = true;
                stands = stands || pair.walks.refused.empty();
            }
        if (stands || (reports[i].huge_pages && !paired))
            huge.push_back(i);
    }
    // With no such series the note ends in commands to run, chosen from the most to the least that
    // is known: a refused pair, then a series that looks like another's huge-page run, then the
    // series alone. If there are pairs at this point, each was refused, and the first one is used
    // for the suggestion.
    if (huge.empty()) {
        const HintPlace place{programs, table.capacities, table.capacities_kb};
        if (!pairs.empty()) {
            const SeriesReport &small = reports[pairs.front().small_pages],
                               &refused = reports[pairs.front().huge_pages];
            return kMemoryNote
                + new_pair_commands(place, hint_series(small, names), hint_series(refused, names));
        }
        // The first series with a twin decides. The index is checked against the reports before it
        // is used.
        for (const SeriesReport& report : reports)
            if (report.huge_twin_of && *report.huge_twin_of < reports.size())
                return kMemoryNote
                    + mark_huge_pages_commands(place, hint_series(reports[*report.huge_twin_of], names),
                                               hint_series(report, names));
        std::vector<std::string> taken;
        taken.reserve(reports.size());
        for (const SeriesReport& report : reports)
            taken.push_back(report.name);
        // Only a single series can supply its files to the commands. For none or several an empty
        // one is passed, which also keeps front() from being called on an empty list.
        if (reports.size() != 1)
            return kMemoryNote + huge_page_commands(place, {}, taken);
        return kMemoryNote + huge_page_commands(place, hint_series(reports.front(), names), taken);
    }
    std::string huge_names;
    for (size_t i = 0; i < huge.size(); ++i) {
        // Joined as in size_list, so three names read "A, B and C", followed by "each is" rather
        // than "is".
        huge_names += i == 0 ? "" : i + 1 == huge.size() ? " and " : ", ";
        huge_names += name_text(names, reports[huge[i]].name);
    }
    return "memory: what a load costs past the caches; on 4 KiB pages page-table walks included, on huge "
           "pages next to none: the memory row of "
        + huge_names + (huge.size() == 1 ? " is" : " each is") + " memory's own latency";
}

std::string pair_note(const PairLevels& pair, bool noise_assumed)
{
    // The names in `pair` have been through name_text in level_table already, so they are used
    // here as they stand.
    std::string note = pair.name + ": page walks: what page-table walks add to a load on the 4 KiB pages of "
        + pair.small_pages + ": its medians less those of " + pair.huge_pages
        + " (huge pages), over the regions from which the difference stays above the noise (past the TLB's "
          "reach), and at 1G";
    if (noise_assumed)
        note += "; a series with one run shows no spread, so the noise is taken as a tenth of the huge-page "
                "latency (more runs of each, with --series, give it from their spread)";
    return note;
}

LevelRow pair_row(const LevelEstimate& level, std::optional<double> ghz)
{
    // Nanoseconds times GHz are cycles: 5 ns at 3 GHz is 15. The test of ghz comes first, and it
    // is dereferenced only when it holds a value.
    double cycles = ghz && missing_latency(level).empty() ? level.latency_ns * *ghz : NAN;
    return {level, cycles, NAN};
}

}  // namespace

std::string missing_latency(const LevelEstimate& level)
{
    // A stated reason wins even over a finite latency, so a level with both counts as missing.
    // Without a reason, NaN or infinity is missing too, and the number of regions picks the
    // wording. The functions here test the result for "" to learn whether a latency may be used.
    if (!level.missing.empty())
        return level.missing;
    if (std::isfinite(level.latency_ns))
        return "";
    return level.regions == 0 ? "no region falls in the level" : "no latency the curve can stand behind";
}

std::vector<std::string> cut_off_notes(const std::string& name, const std::vector<SeriesRun>& runs,
                                       TableNames names)
{
    std::vector<std::string> notes;
    for (const SeriesRun& run : runs) {
        // Judged by the largest region, not the last point, so the order of the points does not
        // matter. A run without points keeps 0 and so counts as stopping early.
        int64_t largest = 0;
        for (const RunPoint& p : run.points)
            largest = std::max(largest, p.region_kb);
        bool early = largest < kOneGiBKb;
        // Only a run that both reached 1G and has the closing prompt gets no note.
        if (!early && run.closed)
            continue;
        std::string note = name + ": " + name_text(names, input_name(run.file)) + " is cut off: ";
        // The empty run is handled first, since it has no largest region to name. A run that ends
        // at 524288 KB without the prompt gets the "before 1G" text and ", without latladder's
        // closing prompt" after it.
        if (run.points.empty())
            note += run.closed ? "it has no result" : "it has no result and no closing prompt of latladder's";
        else if (early)
            note += "it stops at " + size_label(largest) + ", before 1G"
                + (run.closed ? "" : ", without latladder's closing prompt");
        else
            note += "it reaches 1G but lacks latladder's closing prompt";
        // A run that reached 1G and lacks just the prompt does not get this addition.
        if (early)
            note += "; memory is reported only if the curve shows it";
        notes.push_back(std::move(note));
    }
    return notes;
}

LevelTable level_table(std::vector<SeriesReport> reports, CapacitySource capacities,
                       const std::vector<int64_t>& capacities_kb, const std::vector<PairReport>& pairs,
                       const std::string& programs, TableNames names)
{
    LevelTable table;
    table.capacities = capacities;
    table.capacities_kb = capacities_kb;
    // One series with a clock is enough to turn cycles on; the rows of a series without one then
    // hold NaN.
    for (const SeriesReport& report : reports)
        table.cycles = table.cycles || report.ghz.has_value();
    // No clock note means that the series agree, so the first one's clock, or its lack of one,
    // stands for the table.
    std::string clocks = clock_note(reports, names);
    if (clocks.empty() && !reports.empty())
        table.ghz = reports.front().ghz;
    table.ratios = reports.size() >= 2;
    // Notes are kept in the order they are added: capacities, clocks, each series', the pairs',
    // and memory last.
    table.notes.push_back(capacities_line(reports, capacities, table.capacities_kb, names));
    if (!clocks.empty())
        table.notes.push_back(clocks);

    // The first series' levels, kept apart: each series' levels are moved
    // into the table as it is made.
    const std::vector<LevelEstimate> first =
        reports.empty() ? std::vector<LevelEstimate>{} : reports.front().report.levels;
    // Levels are matched by name, not by position, because series estimated with different
    // capacities may have different levels. A name the first series lacks gives NaN, and so no
    // ratio.
    auto first_latency = [&first](const std::string& name) {
        for (const LevelEstimate& level : first)
            if (level.name == name)
                return missing_latency(level).empty() ? level.latency_ns : static_cast<double>(NAN);
        // NAN is a float. The cast makes both returns a double, which a lambda with a deduced
        // return type needs.
        return static_cast<double>(NAN);
    };

    table.series.reserve(reports.size());
    for (SeriesReport& report : reports) {
        SeriesLevels series{name_text(names, report.name), report.runs, report.ghz, report.huge_pages, {}};
        series.rows.reserve(report.report.levels.size());
        for (LevelEstimate& level : report.report.levels) {
            // The NaN set here carries into the cycles and the ratio below, also where the
            // estimate had a finite number beside its reason.
            if (!missing_latency(level).empty()) {
                level.missing = missing_latency(level);
                level.latency_ns = NAN;
            }
            double cycles = report.ghz ? level.latency_ns * *report.ghz : NAN;
            // Both figures are worked out before the level is moved into its row. With 4 ns
            // against the first series' 2 ns the ratio is 2; the first series compares with itself
            // and gets 1 where it has a latency above zero.
            double to_first = table.ratios ? ratio(level.latency_ns, first_latency(level.name)) : NAN;
            series.rows.push_back({std::move(level), cycles, to_first});
        }
        for (const std::string& note : report.report.notes) {
            std::string line = series.name;
            line += ": ";
            line += note;
            table.notes.push_back(std::move(line));
        }
        for (std::string& note : cut_off_notes(series.name, report.run_files, names))
            table.notes.push_back(std::move(note));
        // Moved only now, because the notes above still read series.name.
        table.series.push_back(std::move(series));
        // What the table now holds, given back as it goes: a fleet's reports
        // are hundreds of thousands.
        report.report = LevelReport{};
    }
    // Only the level reports were given up in the loop above; names and clocks are still there to
    // read by index.
    for (const PairReport& pair : pairs) {
        const SeriesReport& small = reports[pair.small_pages];
        const SeriesReport& huge = reports[pair.huge_pages];
        PairLevels levels{name_text(names, small.name) + " vs " + name_text(names, huge.name),
                          name_text(names, small.name),
                          name_text(names, huge.name),
                          small.ghz,
                          {}};
        if (!pair.walks.left_out_note.empty())
            table.notes.push_back(
                name_text(names, small.name + " vs " + huge.name + ": " + pair.walks.left_out_note));
        // A refused pair is still added, without rows, so table.pairs has an entry for each pair
        // in the order given.
        if (!pair.walks.refused.empty()) {
            // The refusal names the two series as a message does: shown whole
            // as one.
            table.notes.push_back(
                name_text(names, small.name + " vs " + huge.name + ": " + pair.walks.refused)
                + "; no page-walk rows");
            table.pairs.push_back(std::move(levels));
            continue;
        }
        // Both rows use the clock of the 4 KiB series, since the walks are a cost of its loads.
        levels.rows = {pair_row(pair.walks.past_reach, small.ghz), pair_row(pair.walks.at_1g, small.ghz)};
        // The notes are made before `levels` is moved away at the end of the loop.
        table.notes.push_back(pair_note(levels, pair.walks.noise_assumed));
        if (!pair.walks.at_1g_note.empty())
            table.notes.push_back(levels.name + ": " + pair.walks.at_1g_note);
        table.pairs.push_back(std::move(levels));
    }
    // Called after the loops because it reads the names and run files left in `reports` and the
    // capacities set in `table`.
    table.notes.push_back(memory_note(reports, pairs, table, programs, names));
    return table;
}

RunSeries distinct_regions(RunSeries series)
{
    if (series.run_count != 1)
        return series;
    std::unordered_set<int64_t> seen;
    bool repeated = false;
    // insert reports false in `second` for a region seen before. A series without repeats is
    // handed back as it came, with no merging.
    for (const SeriesPoint& p : series.points)
        repeated = !seen.insert(p.region_kb).second || repeated;
    if (!repeated)
        return series;
    std::vector<ResultPoint> run;
    run.reserve(series.points.size());
    // Each point goes in as a single result, its median being the value that was measured, so a
    // region listed twice becomes two results to merge.
    for (const SeriesPoint& p : series.points)
        run.push_back({p.region_kb, p.median_ns, p.median_text});
    // With an empty second run, merge_runs takes each region's points as runs.
    RunSeries merged = merge_runs(std::move(series.name), {run, {}});
    // The merge was given two lists, but there was one run. The count and the runs are set back to
    // what the series had; only its name has been moved from.
    merged.run_count = 1;
    merged.runs = std::move(series.runs);
    return merged;
}

std::vector<LadderPoint> ladder_of(const RunSeries& series)
{
    std::vector<LadderPoint> ladder;
    ladder.reserve(series.points.size());
    // The fields are filled by position, so this order has to match LadderPoint's. The points keep
    // the series' order.
    for (const SeriesPoint& p : series.points)
        ladder.push_back({p.region_kb, p.median_ns, p.runs, p.lowest_ns, p.highest_ns});
    return ladder;
}

RegionTable region_table(const std::vector<RunSeries>& series, const std::vector<PairReport>& pairs)
{
    RegionTable table;
    // Column p of page_walks belongs to shown[p], not to pairs[p]: if the first of two pairs is
    // refused, column 0 is the second pair. The pointers lead into `pairs`, which outlives them.
    std::vector<const PairReport*> shown;  // a pair refused has no column
    for (const PairReport& pair : pairs)
        if (pair.walks.refused.empty())
            shown.push_back(&pair);
    for (const PairReport* pair : shown)
        table.pairs.push_back(series[pair->small_pages].name + " vs " + series[pair->huge_pages].name);
    std::unordered_map<int64_t, size_t> row_of;
    for (const RunSeries& s : series) {
        table.series.push_back(s.name);
        table.runs.push_back(s.run_count);
        // emplace succeeds only for a region not met yet, so each gets one row: series with 4, 8
        // and with 8, 16 make three rows.
        for (const SeriesPoint& p : s.points)
            if (row_of.emplace(p.region_kb, table.rows.size()).second)
                table.rows.push_back({p.region_kb, {}, {}});
    }
    // Sorting moves the rows, which makes the positions in row_of stale. The next loop writes them
    // anew before they are looked up.
    std::sort(table.rows.begin(), table.rows.end(),
              [](const RegionRow& a, const RegionRow& b) { return a.region_kb < b.region_kb; });
    for (size_t i = 0; i < table.rows.size(); ++i) {
        row_of[table.rows[i].region_kb] = i;
        // Each row starts with an empty cell per series and NaN per shown pair, so what the loops
        // below do not fill reads as absent.
        table.rows[i].cells.assign(series.size(), RegionCell{std::nullopt, NAN});
        table.rows[i].page_walks.assign(shown.size(), NAN);
    }
    // These lookups rely on the region of each walk having a row already, as the regions of the
    // series do.
    for (size_t p = 0; p < shown.size(); ++p)
        for (const RegionWalk& walk : shown[p]->walks.regions)
            table.rows[row_of[walk.region_kb]].page_walks[p] = walk.cost_ns;
    // A second point for the same region would replace the first, which is why each series must
    // have one point per region.
    for (size_t s = 0; s < series.size(); ++s)
        for (const SeriesPoint& p : series[s].points)
            table.rows[row_of[p.region_kb]].cells[s].point = p;
    for (RegionRow& row : table.rows) {
        // Rows exist only if some series has a point, so there is at least one cell and front() is
        // valid. The first cell's ratio stays NaN; medians of 10 and 12 give the second cell 1.2.
        const std::optional<SeriesPoint>& first = row.cells.front().point;
        for (size_t s = 1; s < row.cells.size(); ++s)
            if (first && row.cells[s].point)
                row.cells[s].ratio = ratio(row.cells[s].point->median_ns, first->median_ns);
    }
    return table;
}
