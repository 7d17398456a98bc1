/*
 * Lays the level, region and per-run tables out as grids of text cells and hands each grid to a
 * writer for text, Markdown or CSV; JSON skips the grids and goes to the report_json functions.
 * One grid builder serves both people and programs: the Readers value picks column names, units,
 * rounding and what an absent value looks like. Rows carry no column names, so a cell belongs to
 * its column by position alone, and the code that adds columns and the code that adds cells must
 * follow the same conditions in the same order.
 */
#include "report_format.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "caches/cache_sizes.h"
#include "json_text.h"
#include "report_json.h"
#include "text_grid.h"
#include "text/utf8_text.h"

namespace {

// For people (text, Markdown) or for programs (CSV).
enum class Readers { kPeople, kPrograms };

// What a cell holds when there is no value.
constexpr const char* kNone = "-";

// For people: `decimals` places; past a billion, 4 significant digits.
std::string fixed(double value, int decimals)
{
    // NaN and infinity both count as no value, so neither is ever printed as a number.
    if (!std::isfinite(value))
        return kNone;
    // Below 1e9 at most ten digits stand before the point, even when 999999999.999 rounds up, so
    // 48 bytes are ample for the one or two decimals asked for here. From 1e9 on, %.4g keeps the
    // text short: 12345678901 gives 1.235e+10.
    char text[48];
    if (std::fabs(value) < 1e9)
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    else
        std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Programs get 6 significant digits whatever `decimals` says, and an empty field rather than "-",
// so a numeric column never holds a dash.
std::string for_readers(Readers readers, double value, int decimals)
{
    if (readers == Readers::kPeople)
        return fixed(value, decimals);
    return std::isfinite(value) ? json_number(value, 6) : "";
}

// Zero or less means that there is no size. People read a label, programs the plain count of KiB.
std::string size_for(Readers readers, int64_t size_kb)
{
    if (size_kb <= 0)
        return readers == Readers::kPeople ? kNone : "";
    return readers == Readers::kPeople ? size_label(size_kb) : std::to_string(size_kb);
}

// "2K-32K (7)", "48K (1)", "none".
std::string regions_text(const LevelEstimate& level)
{
    if (level.regions == 0)
        return "none";
    std::string span = size_label(level.first_kb);
    if (level.last_kb != level.first_kb)
        span += '-' + size_label(level.last_kb);
    return span + " (" + std::to_string(level.regions) + ")";
}

// Looks at the pairs' rows as well as the series' rows, because both go into one grid and share
// its columns.
bool any_missing(const LevelTable& table)
{
    for (const SeriesLevels& series : table.series)
        for (const LevelRow& row : series.rows)
            if (!row.level.missing.empty())
                return true;
    for (const PairLevels& pair : table.pairs)
        for (const LevelRow& row : pair.rows)
            if (!row.level.missing.empty())
                return true;
    return false;
}

// Builds the header first and then the rows, through the same flags (people, reasons, clocks,
// table.cycles, table.ratios). A column added in the header needs its cell at the same place in
// add_row, or later cells in the row slide under the wrong names.
TextGrid level_grid(const LevelTable& table, Readers readers)
{
    bool people = readers == Readers::kPeople;
    // For people a column of reasons only when a row has one; programs get
    // the same columns whatever the data.
    bool reasons = !people || any_missing(table);
    TextGrid grid;
    grid.columns = {{"series", false}, {"level", false}, {people ? "capacity" : "capacity_kb", true}};
    if (!people)
        grid.columns.push_back({"given_kb", true});
    grid.columns.push_back({people ? "ns" : "latency_ns", true});
    if (table.cycles)
        grid.columns.push_back({"cycles", true});
    // Programs read no notes: each row says the clock its cycles are at.
    bool clocks = table.cycles && !people;
    if (clocks)
        grid.columns.push_back({"ghz", true});
    if (table.ratios)
        grid.columns.push_back({"ratio", true});
    if (people) {
        grid.columns.push_back({"regions", false});
    } else {
        for (const char* name : {"first_region_kb", "last_region_kb", "regions"})
            grid.columns.push_back({name, true});
    }
    if (reasons)
        grid.columns.push_back({"missing", false});
    if (!people)
        for (const char* name :
             {"range_from_kb", "range_from_ns", "range_to_kb", "range_to_ns", "left_out_kb"})
            grid.columns.push_back({name, true});
    // Series and pairs both go through here, so their rows have the same shape; the clock is
    // passed in because it belongs to the series or pair, not to the row.
    auto add_row = [&](const std::string& name, std::optional<double> ghz, const LevelRow& row) {
        const LevelEstimate& level = row.level;
        std::vector<std::string> cells = {name, level.name, size_for(readers, level.capacity_kb)};
        if (!people)
            cells.push_back(size_for(readers, level.given_kb));
        cells.push_back(for_readers(readers, level.latency_ns, 2));
        if (table.cycles)
            cells.push_back(for_readers(readers, row.cycles, 1));
        // The ghz column is there once the table has cycles, but a single series may still have no
        // clock; its cell is then empty.
        if (clocks)
            cells.push_back(ghz ? json_number(*ghz) : "");
        if (table.ratios)
            cells.push_back(for_readers(readers, row.ratio, 2));
        if (people) {
            cells.push_back(regions_text(level));
        } else {
            // With no regions, first_kb and last_kb are left blank rather than shown as sizes,
            // while the count is still written as 0.
            bool any = level.regions > 0;
            cells.push_back(any ? std::to_string(level.first_kb) : "");
            cells.push_back(any ? std::to_string(level.last_kb) : "");
            cells.push_back(std::to_string(level.regions));
        }
        if (reasons)
            cells.push_back(level.missing);
        if (!people) {
            // A from_kb of 0 marks that there is no range, so its four cells are filled or left
            // empty together.
            bool range = level.range.from_kb > 0;
            cells.push_back(range ? std::to_string(level.range.from_kb) : "");
            cells.push_back(range ? json_number(level.range.from_ns) : "");
            cells.push_back(range ? std::to_string(level.range.to_kb) : "");
            cells.push_back(range ? json_number(level.range.to_ns) : "");
            std::string left_out;  // "512 1024"
            for (int64_t kb : level.left_out_kb) {
                if (!left_out.empty())
                    left_out += ' ';
                left_out += std::to_string(kb);
            }
            cells.push_back(left_out);
        }
        grid.rows.push_back(std::move(cells));
    };
    for (const SeriesLevels& series : table.series)
        for (const LevelRow& row : series.rows)
            add_row(series.name, series.ghz, row);
    for (const PairLevels& pair : table.pairs)
        for (const LevelRow& row : pair.rows)
            add_row(pair.name, pair.ghz, row);
    return grid;
}

// The first series takes four columns, each later one five because of its ratio, and each pair
// one. Two series and one pair thus give 1 + 4 + 5 + 1 = 11 columns.
TextGrid region_grid(const RegionTable& table, Readers readers)
{
    bool people = readers == Readers::kPeople;
    TextGrid grid;
    grid.columns.push_back({people ? "region" : "region_kb", true});
    for (size_t s = 0; s < table.series.size(); ++s) {
        const std::string& name = table.series[s];
        for (const char* field : {"median", "lowest", "highest"})
            grid.columns.push_back({name + " " + field + (people ? "" : "_ns"), true});
        grid.columns.push_back({name + " runs", true});
        if (s > 0)
            grid.columns.push_back({name + " ratio", true});
    }
    for (const std::string& pair : table.pairs)
        grid.columns.push_back({pair + (people ? " page walks" : " page_walks_ns"), true});
    // People see the digits the result file had; programs get them as a number, with the double as
    // the fallback.
    auto value = [readers](const std::string& text, double ns) {
        return readers == Readers::kPeople ? text : measured_number(text, ns);
    };
    std::string missing = people ? kNone : "";
    for (const RegionRow& row : table.rows) {
        std::vector<std::string> cells = {size_for(readers, row.region_kb)};
        for (size_t s = 0; s < row.cells.size(); ++s) {
            const RegionCell& cell = row.cells[s];
            if (cell.point) {
                const SeriesPoint& p = *cell.point;
                cells.push_back(value(p.median_text, p.median_ns));
                cells.push_back(value(p.lowest_text, p.lowest_ns));
                cells.push_back(value(p.highest_text, p.highest_ns));
                cells.push_back(std::to_string(p.runs));
            } else {
                // Four blanks stand for median, lowest, highest and runs, which keeps the
                // following series under their own headings. The ratio is pushed separately below,
                // whether or not there is a point.
                cells.insert(cells.end(), 4, missing);
            }
            if (s > 0)
                cells.push_back(for_readers(readers, cell.ratio, 2));
        }
        // The header has one column per entry of table.pairs, so row.page_walks needs one value
        // per pair in that order, NaN where there is none.
        for (double cost : row.page_walks)
            cells.push_back(for_readers(readers, cost, 2));
        grid.rows.push_back(std::move(cells));
    }
    return grid;
}

std::string text_notes(const std::vector<std::string>& notes, bool markdown)
{
    std::string out;
    // The empty line sets the notes off from the table, and without notes nothing is added. In
    // Markdown it also keeps the first bullet from being taken as part of the table.
    if (!notes.empty())
        out += '\n';
    for (const std::string& note : notes)
        out += markdown ? "- " + markdown_text(note) + "\n" : printable_text(note) + "\n";
    return out;
}

}  // namespace

std::string format_level_table(const LevelTable& table, ReportFormat format)
{
    switch (format) {
    case ReportFormat::kText:
        return grid_as_text(level_grid(table, Readers::kPeople)) + text_notes(table.notes, false);
    case ReportFormat::kMarkdown:
        return grid_as_markdown(level_grid(table, Readers::kPeople)) + text_notes(table.notes, true);
    case ReportFormat::kCsv: return grid_as_csv(level_grid(table, Readers::kPrograms));
    case ReportFormat::kJson:
    // The level table has no tidy layout, so kTidy leaves the switch together with kJson and
    // yields JSON.
    case ReportFormat::kTidy: break;
    }
    return level_table_json(table);
}

std::string format_region_table(const RegionTable& table, ReportFormat format)
{
    switch (format) {
    case ReportFormat::kText: return grid_as_text(region_grid(table, Readers::kPeople));
    case ReportFormat::kMarkdown: return grid_as_markdown(region_grid(table, Readers::kPeople));
    case ReportFormat::kCsv: return grid_as_csv(region_grid(table, Readers::kPrograms));
    case ReportFormat::kJson:
    // Tidy output needs the single runs, which a RegionTable does not hold; kTidy gives JSON here
    // too, and format_tidy_table makes the real tidy table.
    case ReportFormat::kTidy: break;
    }
    return region_table_json(table);
}

TidyTable format_tidy_table(const std::vector<RunSeries>& series)
{
    TextGrid grid;
    grid.columns = {{"series", false}, {"run", true}, {"region_kb", true}, {"latency_ns", true}};
    for (const RunSeries& s : series) {
        auto add = [&](size_t run, int64_t region_kb, double latency_ns) {
            grid.rows.push_back(
                {s.name, std::to_string(run), std::to_string(region_kb), json_number(latency_ns)});
        };
        // Three runs counted but none held is an error, and so is two held of three; one counted
        // and none held passes, and the points below stand in. The error returns at once with
        // empty text, so rows already gathered for earlier series are dropped.
        if (s.runs.size() != s.run_count && !(s.runs.empty() && s.run_count == 1))
            return {"", s.name + ": its runs as read are not known, so the tidy table cannot give them"};
        for (size_t r = 0; r < s.runs.size(); ++r)
            for (const RunPoint& p : s.runs[r].points)
                add(r + 1, p.region_kb, p.latency_ns);
        // A one-run series made without its runs: its points are that run.
        if (s.runs.empty())
            for (const SeriesPoint& p : s.points)
                add(1, p.region_kb, p.median_ns);
    }
    return {grid_as_csv(grid), ""};
}
