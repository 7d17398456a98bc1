/*
 * Reads loaded files into rows, strictly: a malformed row stops the parse with a message that
 * names the file and the line. The header is tested apart from the parse, which skips the first
 * line without looking at it, so callers test the text first. Reading several files stops at the
 * first error and drops the runs read so far.
 */
#include "loaded_file.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "latladder_loaded/loaded_format.h"
#include "results/read_input.h"
#include "results/result_format.h"

namespace {

// The number has to fill the whole cell, so "12.5ns" fails, as do negative, infinite and NaN
// values.
bool read_number(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value) && value >= 0;
}

// Digits only, so no sign gets through and a delay read here cannot collide with the -1 of the
// idle step. Nine digits at most keep the value, up to 999999999, within a 32-bit long.
bool read_whole(const std::string& text, long& value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// One row, or false.
bool parse_row(const std::string& line, LoadedRow& row)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    // Splitting with getline drops an empty cell at the end: "a,b,c,d,e," also gives five cells,
    // so the trailing comma is tested by itself.
    if (cells.size() != 5 || line.back() == ',')
        return false;
    row.mix = cells[0];
    bool idle = row.mix == kIdleMix;
    if (!idle && row.mix != kReadMix && row.mix != kReadWriteMix)
        return false;
    long threads = 0;
    if (idle ? cells[1] != "-" : !read_whole(cells[1], row.delay))
        return false;
    if (idle)
        row.delay = -1;
    // The idle row has exactly zero load threads and a load row has at least one; a row that
    // breaks either rule is refused.
    if (!read_whole(cells[2], threads) || (idle != (threads == 0)))
        return false;
    row.threads = static_cast<unsigned>(threads);
    return read_number(cells[3], row.bandwidth_gbs) && read_number(cells[4], row.latency_ns)
        && row.latency_ns > 0;
}

}  // namespace

bool is_loaded_text(std::string_view text)
{
    std::string_view first = text.substr(0, text.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    return first == kLoadedHeader;
}

LoadedFile parse_loaded_file(std::string_view text, const std::string& name)
{
    LoadedFile file;
    std::istringstream in{std::string(text)};
    std::string line;
    std::getline(in, line);
    for (int number = 2; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line == kZeroSumNotice)
            continue;
        LoadedRow row{};
        row.line = number;
        if (!parse_row(line, row)) {
            file.error = name + ":" + std::to_string(number)
                + ": not a step's row (idle, read or read-write, the delay, the load threads, GB/s and ns)";
            // The rows before the bad line are still in the result, so a caller looks at the error
            // before it uses them.
            return file;
        }
        for (const LoadedRow& other : file.rows)
            if (other.mix == row.mix && other.delay == row.delay) {
                file.error = name + ":" + std::to_string(number) + ": a second row of the step on line "
                    + std::to_string(other.line);
                return file;
            }
        file.rows.push_back(row);
    }
    if (file.rows.empty())
        file.error = name + ": no step's row";
    return file;
}

LoadedRuns read_loaded_runs(const std::vector<std::string>& files, const std::string& first)
{
    LoadedRuns read;
    for (const std::string& file : files) {
        InputText input = read_input(file);
        if (!input.error.empty())
            return {{}, input.error};
        if (!is_loaded_text(input.text))
            return {{},
                    input_name(file) + ": not a loaded file (latladder-loaded's), as " + input_name(first)
                        + " is"};
        LoadedFile parsed = parse_loaded_file(input.text, input_name(file));
        if (!parsed.error.empty())
            return {{}, parsed.error};
        read.runs.push_back(std::move(parsed.rows));
    }
    return read;
}
