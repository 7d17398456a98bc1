/*
 * Builds the report's JSON by joining strings, with no tree of values in between. The level table
 * is appended to the caller's string one series at a time, while the region table is gathered as
 * vectors of finished items that json_array joins. Small helpers turn one row, cell or list into
 * text for both. Worked-out latencies and ratios are rounded through worked_out; a region's
 * measured points go through measured_number, which goes back to their text. What is absent is
 * written as null or [], so a key keeps its place whatever the data holds.
 */
#include "report_json.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "json_text.h"

namespace {

// Latencies, cycles and ratios the report works out, to 6 significant digits.
constexpr int kWorkedOutDigits = 6;

std::string worked_out(double value)
{
    return json_number(value, kWorkedOutDigits);
}

// Zero and below stand for "no size known": 32 gives 32, 0 gives null.
std::string size_or_null(int64_t size_kb)
{
    return size_kb > 0 ? std::to_string(size_kb) : "null";
}

const char* capacities_name(CapacitySource capacities)
{
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // source; the return at the end covers kCurve.
    switch (capacities) {
    case CapacitySource::kMachine: return "machine";
    case CapacitySource::kGiven: return "given";
    case CapacitySource::kCurve: break;
    }
    return "curve";
}

// What the regions show where they do not agree with one latency.
std::string range_object(const LatencyRange& range)
{
    // A from_kb of 0 marks a range that was not set; the other three fields are not looked at
    // then.
    if (range.from_kb == 0)
        return "null";
    return "{\"from_kb\": " + std::to_string(range.from_kb) + ", \"from_ns\": " + json_number(range.from_ns)
        + ", \"to_kb\": " + std::to_string(range.to_kb) + ", \"to_ns\": " + json_number(range.to_ns) + "}";
}

// {32, 512} gives [32, 512], and an empty list gives [].
std::string kb_list(const std::vector<int64_t>& sizes_kb)
{
    std::string list = "[";
    for (size_t i = 0; i < sizes_kb.size(); ++i)
        list += (i > 0 ? ", " : "") + std::to_string(sizes_kb[i]);
    return list + "]";
}

std::string level_object(const LevelRow& row)
{
    const LevelEstimate& level = row.level;
    // first_kb and last_kb mean something only when the level has regions; with none both become
    // null, while the count itself is still written as 0.
    bool regions = level.regions > 0;
    return "{\"level\": " + json_string(level.name) + ", \"capacity_kb\": " + size_or_null(level.capacity_kb)
        + ", \"given_kb\": " + size_or_null(level.given_kb)
        + ", \"latency_ns\": " + worked_out(level.latency_ns) + ", \"cycles\": " + worked_out(row.cycles)
        + ", \"ratio\": " + worked_out(row.ratio)
        + ", \"first_region_kb\": " + (regions ? std::to_string(level.first_kb) : "null")
        + ", \"last_region_kb\": " + (regions ? std::to_string(level.last_kb) : "null")
        + ", \"regions\": " + std::to_string(level.regions) + ", \"missing\": "
        + (level.missing.empty() ? std::string("null") : json_string(level.missing)) + ", \"range\": "
        + range_object(level.range) + ", \"left_out_kb\": " + kb_list(level.left_out_kb) + "}";
}

std::string ghz_or_null(std::optional<double> ghz)
{
    // An unset rate is handed on as NaN, for which JSON has no number, so what is written for it
    // rests on json_number's handling of NaN.
    return json_number(ghz.value_or(NAN));
}

std::string cell_object(const RegionCell& cell)
{
    // The null holds the cell's place, so the cells after it do not shift to another series.
    if (!cell.point)
        return "null";
    const SeriesPoint& p = *cell.point;
    return "{\"median_ns\": " + measured_number(p.median_text, p.median_ns)
        + ", \"lowest_ns\": " + measured_number(p.lowest_text, p.lowest_ns)
        + ", \"highest_ns\": " + measured_number(p.highest_text, p.highest_ns)
        + ", \"runs\": " + std::to_string(p.runs) + ", \"ratio\": " + worked_out(cell.ratio) + "}";
}

// Room for the document, a little more than it takes: reserved at once, a
// large fleet's document is not copied as it grows (pages of it never
// written to are not resident).
size_t room_for_json(const LevelTable& table)
{
    // Names and notes count twice over, as escaping can lengthen them. One series with a 3-letter
    // name and one level with a 2-letter name, nothing missing or left out, gives 1024 + 192 + 6 +
    // 448 + 4 = 1674. This is a reserve and no limit: a longer document still grows the string.
    size_t room = 1024;
    for (const SeriesLevels& s : table.series) {
        room += 192 + 2 * s.name.size();
        for (const LevelRow& row : s.rows)
            room += 448 + 2 * (row.level.name.size() + row.level.missing.size())
                + 24 * row.level.left_out_kb.size();
    }
    for (const std::string& note : table.notes)
        room += 16 + 2 * note.size();
    return room;
}

}  // namespace

std::string measured_number(const std::string& text, double value)
{
    double parsed = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, parsed);
    // The whole text has to be a number: "12.5" is taken, while "12.5ns" stops early, and "" or an
    // overflowing "1e999" reports an error, so these fall back to `value`.
    return json_number(error == std::errc() && stop == end ? parsed : value);
}

void append_level_table_json(std::string& out, const LevelTable& table)
{
    // `out` may already hold text, so its present size is added to the room asked for.
    out.reserve(out.size() + room_for_json(table));
    out += "{\n  \"report\": \"levels\",\n  \"capacities\": \"";
    out += capacities_name(table.capacities);
    out += "\",\n  \"capacities_kb\": ";
    out += kb_list(table.capacities_kb);
    out += ",\n  \"ghz\": ";
    out += ghz_or_null(table.ghz);
    // Each series written as it is made (as json_array lays the items out):
    // a fleet's series are most of the document.
    out += ",\n  \"series\": ";
    // The loop opens the array at its first item and closes it at its last, so with no series it
    // would write no brackets at all.
    if (table.series.empty())
        out += "[]";
    for (size_t i = 0; i < table.series.size(); ++i) {
        const SeriesLevels& s = table.series[i];
        // Holds the rows of one series at a time and is freed before the next.
        std::vector<std::string> levels;
        levels.reserve(s.rows.size());
        for (const LevelRow& row : s.rows)
            levels.push_back(level_object(row));
        out += i == 0 ? "[\n    {\n      \"name\": " : ",\n    {\n      \"name\": ";
        out += json_string(s.name);
        out += ",\n      \"runs\": ";
        out += std::to_string(s.runs);
        out += ",\n      \"ghz\": ";
        out += ghz_or_null(s.ghz);
        out += ",\n      \"huge_pages\": ";
        out += s.huge_pages ? "true" : "false";
        out += ",\n      \"levels\": ";
        out += json_array(levels, "      ");
        out += "\n    }";
        if (i + 1 == table.series.size())
            out += "\n  ]";
    }
    // Here "series" and "huge_pages" are the names of the pair's two series; in a series entry
    // above, "huge_pages" is true or false.
    std::vector<std::string> pairs;
    for (const PairLevels& p : table.pairs) {
        std::vector<std::string> levels;
        for (const LevelRow& row : p.rows)
            levels.push_back(level_object(row));
        pairs.push_back("{\n      \"name\": " + json_string(p.name) + ",\n      \"series\": "
                        + json_string(p.small_pages) + ",\n      \"huge_pages\": " + json_string(p.huge_pages)
                        + ",\n      \"ghz\": " + ghz_or_null(p.ghz)
                        + ",\n      \"levels\": " + json_array(levels, "      ") + "\n    }");
    }
    out += ",\n  \"page_walks\": ";
    out += json_array(pairs, "  ");
    out += ",\n  \"notes\": ";
    // Brackets as for the series: the first note opens the array, the last closes it, and an empty
    // list needs its own [].
    if (table.notes.empty())
        out += "[]";
    for (size_t i = 0; i < table.notes.size(); ++i) {
        out += i == 0 ? "[\n    " : ",\n    ";
        out += json_string(table.notes[i]);
        if (i + 1 == table.notes.size())
            out += "\n  ]";
    }
    out += "\n}\n";
}

std::string level_table_json(const LevelTable& table)
{
    std::string out;
    append_level_table_json(out, table);
    return out;
}

std::string region_table_json(const RegionTable& table)
{
    std::vector<std::string> series;
    series.reserve(table.series.size());
    // table.runs is read with the series' index, so it must have an entry for each name.
    for (size_t s = 0; s < table.series.size(); ++s)
        series.push_back("{\"name\": " + json_string(table.series[s])
                         + ", \"runs\": " + std::to_string(table.runs[s]) + "}");
    std::vector<std::string> rows;
    rows.reserve(table.rows.size());
    for (const RegionRow& row : table.rows) {
        std::vector<std::string> cells;
        cells.reserve(row.cells.size());
        for (const RegionCell& cell : row.cells)
            cells.push_back(cell_object(cell));
        // The walks are bare numbers without names, told apart by position alone; a row with none
        // gets [].
        std::string walks = ",\n      \"page_walks_ns\": [";
        for (size_t p = 0; p < row.page_walks.size(); ++p)
            walks += (p > 0 ? ", " : "") + worked_out(row.page_walks[p]);
        walks += "]";
        rows.push_back("{\n      \"region_kb\": " + std::to_string(row.region_kb)
                       + ",\n      \"series\": " + json_array(cells, "      ") + walks + "\n    }");
    }
    std::vector<std::string> pairs;
    for (const std::string& pair : table.pairs)
        pairs.push_back(json_string(pair));
    return "{\n  \"report\": \"regions\",\n  \"series\": " + json_array(series, "  ") + ",\n  \"pairs\": "
        + json_array(pairs, "  ") + ",\n  \"regions\": " + json_array(rows, "  ") + "\n}\n";
}
