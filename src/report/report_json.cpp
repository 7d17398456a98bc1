/*
 * Writes the level and region tables as JSON by joining strings from the inside out: small helpers
 * make the objects for rows and cells, and the two table functions gather these in lists and wrap
 * them in the document. Fields without a value are kept and given as null, so an object has the
 * same keys whatever the data. Numbers take one of two routes: measured latencies keep their full
 * precision through measured_number, while computed values are rounded by worked_out. Region rows
 * refer to series and pairs by position, so the order of the lists must match throughout.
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

// Sizes of zero or less mean "no size" and become null, so a reader cannot take them for a real
// capacity.
std::string size_or_null(int64_t size_kb)
{
    return size_kb > 0 ? std::to_string(size_kb) : "null";
}

// kCurve leaves the switch to reach the last return, which also gives the function a result on
// every path.
const char* capacities_name(CapacitySource capacities)
{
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
    // from_kb alone tells whether there is a range; the other three fields are not looked at when
    // it is 0.
    if (range.from_kb == 0)
        return "null";
    return "{\"from_kb\": " + std::to_string(range.from_kb) + ", \"from_ns\": " + json_number(range.from_ns)
        + ", \"to_kb\": " + std::to_string(range.to_kb) + ", \"to_ns\": " + json_number(range.to_ns) + "}";
}

// The separator goes before every element but the first, so 512 and 1024 give [512, 1024] and an
// empty list gives [].
std::string kb_list(const std::vector<int64_t>& sizes_kb)
{
    std::string list = "[";
    for (size_t i = 0; i < sizes_kb.size(); ++i)
        list += (i > 0 ? ", " : "") + std::to_string(sizes_kb[i]);
    return list + "]";
}

// Serves series and pairs alike, so both kinds of level have the same keys. The first and last
// region are null when no region counted, but "regions" is then still the number 0.
std::string level_object(const LevelRow& row)
{
    const LevelEstimate& level = row.level;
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
    // An unset clock is passed on as NaN, which leaves the form of a missing number to
    // json_number, as for the other values here.
    return json_number(ghz.value_or(NAN));
}

std::string cell_object(const RegionCell& cell)
{
    // The null holds the series' place in the array, since a cell carries no series name and is
    // matched by its index.
    if (!cell.point)
        return "null";
    const SeriesPoint& p = *cell.point;
    return "{\"median_ns\": " + measured_number(p.median_text, p.median_ns)
        + ", \"lowest_ns\": " + measured_number(p.lowest_text, p.lowest_ns)
        + ", \"highest_ns\": " + measured_number(p.highest_text, p.highest_ns)
        + ", \"runs\": " + std::to_string(p.runs) + ", \"ratio\": " + worked_out(cell.ratio) + "}";
}

}  // namespace

std::string measured_number(const std::string& text, double value)
{
    double parsed = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and stops at the first character that does not fit, so success
    // alone is not enough: "12.5ns" parses as 12.5 but stops before the end, and `value` is used.
    // Empty text and numbers out of range report an error and fall back likewise, while "1.50" is
    // accepted as 1.5.
    auto [stop, error] = std::from_chars(text.data(), end, parsed);
    return json_number(error == std::errc() && stop == end ? parsed : value);
}

// Each inner object is complete text before its outer one is built. The spaces in the literals and
// the indent given to json_array must agree with the nesting depth; they affect only the layout,
// not the data.
std::string level_table_json(const LevelTable& table)
{
    std::vector<std::string> capacities;
    for (int64_t size_kb : table.capacities_kb)
        capacities.push_back(std::to_string(size_kb));
    std::string capacity_list = "[";
    for (size_t i = 0; i < capacities.size(); ++i)
        capacity_list += (i > 0 ? ", " : "") + capacities[i];
    capacity_list += "]";

    std::vector<std::string> series;
    series.reserve(table.series.size());
    for (const SeriesLevels& s : table.series) {
        std::vector<std::string> levels;
        levels.reserve(s.rows.size());
        for (const LevelRow& row : s.rows)
            levels.push_back(level_object(row));
        series.push_back("{\n      \"name\": " + json_string(s.name) + ",\n      \"runs\": "
                         + std::to_string(s.runs) + ",\n      \"ghz\": " + ghz_or_null(s.ghz)
                         + ",\n      \"huge_pages\": " + (s.huge_pages ? "true" : "false")
                         + ",\n      \"levels\": " + json_array(levels, "      ") + "\n    }");
    }
    std::vector<std::string> pairs;
    for (const PairLevels& p : table.pairs) {
        std::vector<std::string> levels;
        for (const LevelRow& row : p.rows)
            levels.push_back(level_object(row));
        // "series" names the pair's small-page side and "huge_pages" the other by name, whereas in
        // a series object "huge_pages" is a true or false flag.
        pairs.push_back("{\n      \"name\": " + json_string(p.name) + ",\n      \"series\": "
                        + json_string(p.small_pages) + ",\n      \"huge_pages\": " + json_string(p.huge_pages)
                        + ",\n      \"ghz\": " + ghz_or_null(p.ghz)
                        + ",\n      \"levels\": " + json_array(levels, "      ") + "\n    }");
    }
    std::vector<std::string> notes;
    notes.reserve(table.notes.size());
    for (const std::string& note : table.notes)
        notes.push_back(json_string(note));
    return "{\n  \"report\": \"levels\",\n  \"capacities\": \""
        + std::string(capacities_name(table.capacities)) + "\",\n  \"capacities_kb\": " + capacity_list
        + ",\n  \"ghz\": " + ghz_or_null(table.ghz) + ",\n  \"series\": " + json_array(series, "  ")
        + ",\n  \"page_walks\": " + json_array(pairs, "  ") + ",\n  \"notes\": " + json_array(notes, "  ")
        + "\n}\n";
}

std::string region_table_json(const RegionTable& table)
{
    std::vector<std::string> series;
    series.reserve(table.series.size());
    // table.runs is read with the index of table.series, so it must be at least as long.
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
        // These values have no names: the entry at index p belongs to the entry at index p of the
        // document's "pairs" list.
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
