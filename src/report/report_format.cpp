/*
 * Turns finished tables into text, Markdown, CSV or JSON. One choice runs through the code:
 * whether the output is for people, who get rounded values, size labels and notes, or for
 * programs, which get plain numbers, empty cells and a fixed unit in the column names. The level
 * table is streamed row by row from a layout that fixes its columns beforehand, while the region
 * and tidy tables are built whole as grids. The JSON itself is written elsewhere; here it is only
 * dispatched to.
 */
#include "report_format.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "caches/cache_sizes.h"
#include "json_text.h"
#include "program/message_text.h"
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
    // NaN and infinity both show as no value.
    if (!std::isfinite(value))
        return kNone;
    char text[48];
    // The switch to significant digits keeps the text within the buffer whatever the size of the
    // value: 2.5e12 becomes "2.5e+12" where fixed places would write out each digit.
    if (std::fabs(value) < 1e9)
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    else
        std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string for_readers(Readers readers, double value, int decimals)
{
    if (readers == Readers::kPeople)
        return fixed(value, decimals);
    return std::isfinite(value) ? json_number(value, 6) : "";
}

// Zero or less means that there is no size. 2048 reads "2M" for people and stays 2048, in KiB, for
// programs.
std::string size_for(Readers readers, int64_t size_kb)
{
    if (size_kb <= 0)
        return readers == Readers::kPeople ? kNone : "";
    return readers == Readers::kPeople ? size_label(size_kb) : std::to_string(size_kb);
}

// "2K-32K (7)", "48K (1)", "none".
std::string regions_text(const LevelEstimate& level)
{
    // With no regions the first and last sizes mean nothing, so they are not looked at.
    if (level.regions == 0)
        return "none";
    std::string span = size_label(level.first_kb);
    if (level.last_kb != level.first_kb)
        span += '-' + size_label(level.last_kb);
    return span + " (" + std::to_string(level.regions) + ")";
}

// Looks at the pairs' rows too, since both kinds share one set of columns; a single reason
// anywhere gives the whole table the column.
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

// The level table's columns, and what decides its cells.
struct LevelLayout {
    bool people;
    bool reasons;  // a column of why a level has no latency
    bool clocks;   // a column of the clock each row's cycles are at
    std::vector<GridColumn> columns;
};

// Fixes the columns and their order. The function that makes the cells repeats the same conditions
// in the same order, so a column added, moved or made conditional here needs the same change
// there, or the values shift under the wrong headings.
LevelLayout level_layout(const LevelTable& table, Readers readers)
{
    LevelLayout layout;
    layout.people = readers == Readers::kPeople;
    const bool people = layout.people;
    // For people a column of reasons only when a row has one; programs get
    // the same columns whatever the data.
    layout.reasons = !people || any_missing(table);
    // Programs read no notes: each row says the clock its cycles are at.
    layout.clocks = table.cycles && !people;
    std::vector<GridColumn>& columns = layout.columns;
    columns = {{"series", false}, {"level", false}, {people ? "capacity" : "capacity_kb", true}};
    if (!people)
        columns.push_back({"given_kb", true});
    columns.push_back({people ? "ns" : "latency_ns", true});
    if (table.cycles)
        columns.push_back({"cycles", true});
    if (layout.clocks)
        columns.push_back({"ghz", true});
    if (table.ratios)
        columns.push_back({"ratio", true});
    if (people) {
        // People read the regions as one text such as "2K-32K (7)"; programs get the same three
        // facts as separate numeric columns.
        columns.push_back({"regions", false});
    } else {
        for (const char* name : {"first_region_kb", "last_region_kb", "regions"})
            columns.push_back({name, true});
    }
    if (layout.reasons)
        columns.push_back({"missing", false});
    if (!people)
        for (const char* name :
             {"range_from_kb", "range_from_ns", "range_to_kb", "range_to_ns", "left_out_kb"})
            columns.push_back({name, true});
    return layout;
}

// Makes one row, with exactly one cell for each column of the layout. What a row lacks becomes an
// empty or "-" cell and is never skipped, as the cells are matched to columns by position alone.
std::vector<std::string> level_cells(const LevelTable& table, const LevelLayout& layout,
                                     const std::string& name, std::optional<double> ghz, const LevelRow& row)
{
    const bool people = layout.people;
    const Readers readers = people ? Readers::kPeople : Readers::kPrograms;
    const LevelEstimate& level = row.level;
    std::vector<std::string> cells;
    cells.reserve(layout.columns.size());
    cells.push_back(name);
    cells.push_back(level.name);
    cells.push_back(size_for(readers, level.capacity_kb));
    if (!people)
        cells.push_back(size_for(readers, level.given_kb));
    cells.push_back(for_readers(readers, level.latency_ns, 2));
    if (table.cycles)
        cells.push_back(for_readers(readers, row.cycles, 1));
    // The clock is written with all the digits it needs to read back unchanged, not cut to 6 like
    // the measured values, so cycles can be worked out again from it.
    if (layout.clocks)
        cells.push_back(ghz ? json_number(*ghz) : "");
    if (table.ratios)
        cells.push_back(for_readers(readers, row.ratio, 2));
    if (people) {
        cells.push_back(regions_text(level));
    } else {
        // A level seen in no region leaves its first and last region empty, but its count is still
        // written, as 0.
        bool any = level.regions > 0;
        cells.push_back(any ? std::to_string(level.first_kb) : "");
        cells.push_back(any ? std::to_string(level.last_kb) : "");
        cells.push_back(std::to_string(level.regions));
    }
    if (layout.reasons)
        cells.push_back(level.missing);
    if (!people) {
        // A start above zero is the sign that the level has a range; without one all four cells
        // stay empty, so that no zero is taken for a measured bound.
        bool range = level.range.from_kb > 0;
        cells.push_back(range ? std::to_string(level.range.from_kb) : "");
        cells.push_back(range ? json_number(level.range.from_ns) : "");
        cells.push_back(range ? std::to_string(level.range.to_kb) : "");
        cells.push_back(range ? json_number(level.range.to_ns) : "");
        // Joined by spaces, not commas, so that the list stays one plain CSV cell.
        std::string left_out;  // "512 1024"
        for (int64_t kb : level.left_out_kb) {
            if (!left_out.empty())
                left_out += ' ';
            left_out += std::to_string(kb);
        }
        cells.push_back(left_out);
    }
    return cells;
}

// Calls `each(cells)` for each row of the level table in turn: the
// series', then the pairs'. The cells are made as they are wanted, not
// kept: a fleet's table is hundreds of thousands of rows.
template <typename Each>
void each_level_row(const LevelTable& table, const LevelLayout& layout, Each each)
{
    // The order is fixed, so that a caller that goes through the table twice meets the same rows
    // both times. Each row is handed over as a temporary: a callback that wants to keep cells has
    // to copy them.
    for (const SeriesLevels& series : table.series)
        for (const LevelRow& row : series.rows)
            each(level_cells(table, layout, series.name, series.ghz, row));
    for (const PairLevels& pair : table.pairs)
        for (const LevelRow& row : pair.rows)
            each(level_cells(table, layout, pair.name, pair.ghz, row));
}

// Builds one wide row per region. The first series takes four columns and each later one five, as
// its ratio is added, and each pair takes one more: two series and one pair make 1 + 4 + 5 + 1 =
// 11 columns.
TextGrid region_grid(const RegionTable& table, Readers readers)
{
    bool people = readers == Readers::kPeople;
    TextGrid grid;
    grid.columns.push_back({people ? "region" : "region_kb", true});
    for (size_t s = 0; s < table.series.size(); ++s) {
        const std::string name = shown_name(table.series[s]);
        for (const char* field : {"median", "lowest", "highest"})
            grid.columns.push_back({name + " " + field + (people ? "" : "_ns"), true});
        grid.columns.push_back({name + " runs", true});
        // The first series is the base of the ratios and so has no ratio column; the cells below
        // follow the same test.
        if (s > 0)
            grid.columns.push_back({name + " ratio", true});
    }
    for (const std::string& pair : table.pairs)
        grid.columns.push_back({shown_name(pair) + (people ? " page walks" : " page_walks_ns"), true});
    // People see the figure by its own text, not formatted anew, so it keeps the digits it came
    // with.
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
                // A series without this region still fills its median, lowest, highest and runs
                // cells, or all later series would slide to the left.
                cells.insert(cells.end(), 4, missing);
            }
            // Stands outside the test for a point, because the ratio column exists for each later
            // series whether or not it has the region.
            if (s > 0)
                cells.push_back(for_readers(readers, cell.ratio, 2));
        }
        // A region where the pair shows no page-walk cost holds NaN here, which comes out as the
        // missing value.
        for (double cost : row.page_walks)
            cells.push_back(for_readers(readers, cost, 2));
        grid.rows.push_back(std::move(cells));
    }
    return grid;
}

// The blank line parts the notes from the table and is left out when there are none, so the output
// then ends with the last row.
void append_text_notes(std::string& out, const std::vector<std::string>& notes, bool markdown)
{
    if (!notes.empty())
        out += '\n';
    for (const std::string& note : notes) {
        if (markdown) {
            out += "- ";
            out += markdown_text(note);
        } else {
            out += printable_text(note);
        }
        out += '\n';
    }
}

}  // namespace

// Appends to `out` and leaves what is already there, so a caller can put several pieces into one
// string.
void append_level_table(std::string& out, const LevelTable& table, ReportFormat format)
{
    switch (format) {
    case ReportFormat::kText: {
        const LevelLayout layout = level_layout(table, Readers::kPeople);
        std::vector<size_t> widths = text_widths(layout.columns);
        // Text needs two passes: the header cannot be written until the widest cell of each column
        // is known. Making the cells twice costs time but saves holding all the rows in memory.
        each_level_row(table, layout,
                       [&](const std::vector<std::string>& cells) { widen_text_columns(widths, cells); });
        append_text_header(out, layout.columns, widths);
        each_level_row(table, layout, [&](const std::vector<std::string>& cells) {
            append_text_row(out, layout.columns, widths, cells);
        });
        append_text_notes(out, table.notes, false);
        return;
    }
    case ReportFormat::kMarkdown: {
        const LevelLayout layout = level_layout(table, Readers::kPeople);
        // Markdown is written in a single pass, as no widths have to be known first.
        append_markdown_header(out, layout.columns);
        each_level_row(table, layout, [&](const std::vector<std::string>& cells) {
            append_markdown_row(out, layout.columns, cells);
        });
        append_text_notes(out, table.notes, true);
        return;
    }
    case ReportFormat::kCsv: {
        // The notes are not written to CSV, where they would break the table; the reasons and
        // clocks have columns of their own instead.
        const LevelLayout layout = level_layout(table, Readers::kPrograms);
        append_csv_header(out, layout.columns);
        each_level_row(table, layout, [&](const std::vector<std::string>& cells) {
            append_csv_row(out, layout.columns, cells);
        });
        return;
    }
    case ReportFormat::kJson:
    // Both cases leave the switch for the JSON writer below, so a level table asked for as tidy
    // comes out as JSON.
    case ReportFormat::kTidy: break;
    }
    append_level_table_json(out, table);
}

std::string format_level_table(const LevelTable& table, ReportFormat format)
{
    std::string out;
    append_level_table(out, table, format);
    return out;
}

std::string format_region_table(const RegionTable& table, ReportFormat format)
{
    // Text and Markdown share the grid for people, CSV takes the one for programs, and the
    // remaining two formats skip the grid and go to JSON.
    switch (format) {
    case ReportFormat::kText: return grid_as_text(region_grid(table, Readers::kPeople));
    case ReportFormat::kMarkdown: return grid_as_markdown(region_grid(table, Readers::kPeople));
    case ReportFormat::kCsv: return grid_as_csv(region_grid(table, Readers::kPrograms));
    case ReportFormat::kJson:
    case ReportFormat::kTidy: break;
    }
    return region_table_json(table);
}

// Gives each single measurement a row of its own, with no medians, ratios or notes. On failure the
// table is empty and the second field holds the reason; rows already gathered from earlier series
// are dropped with the grid.
TidyTable format_tidy_table(const std::vector<RunSeries>& series)
{
    TextGrid grid;
    grid.columns = {{"series", false}, {"run", true}, {"region_kb", true}, {"latency_ns", true}};
    for (const RunSeries& s : series) {
        auto add = [&](size_t run, int64_t region_kb, double latency_ns) {
            grid.rows.push_back({shown_name(s.name), std::to_string(run), std::to_string(region_kb),
                                 json_number(latency_ns)});
        };
        // The runs held must match the run count, or the table would silently lack measurements: 3
        // runs counted but 2 held is an error. The one exception is a single run held only as
        // points.
        if (s.runs.size() != s.run_count && !(s.runs.empty() && s.run_count == 1))
            return {"", s.name + ": its runs as read are not known, so the tidy table cannot give them"};
        // Runs are numbered from 1 within each series, so a run is known by series and number
        // together.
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
