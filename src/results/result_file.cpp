#include "result_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "result_format.h"

namespace {

struct Line {
    std::string_view text;  // without its line end
    bool ended;             // it had a line end (LF, or CR LF)
};

// The line that starts at `at`; moves `at` past it.
Line next_line(std::string_view text, size_t& at)
{
    size_t end = text.find('\n', at);
    Line line{text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at),
              end != std::string_view::npos};
    at = line.ended ? end + 1 : text.size();
    if (!line.text.empty() && line.text.back() == '\r')
        line.text.remove_suffix(1);
    return line;
}

// The prompt followed by a lone CR: no line end latladder writes, but a
// tool's that turned LF into CR LF and then lost the LF.
bool is_prompt_with_lone_cr(std::string_view rest)
{
    return rest.size() == kClosingPrompt.size() + 1 && rest.starts_with(kClosingPrompt)
        && rest.back() == '\r';
}

// What follows the empty line before the prompt: the prompt, perhaps with a
// line end, or a run cut off in the middle of writing it.
bool is_closing_prompt(std::string_view rest)
{
    if (rest.ends_with("\r\n"))
        rest.remove_suffix(2);
    else if (rest.ends_with('\n'))
        rest.remove_suffix(1);
    return kClosingPrompt.starts_with(rest);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool parse_region(std::string_view field, int64_t& region_kb)
{
    if (field.empty() || field.size() > 10)
        return false;
    int64_t value = 0;
    for (char c : field) {
        if (!is_digit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > INT32_MAX)
        return false;
    region_kb = value;
    return true;
}

// The characters of a number as printf's %g writes it, starting with a digit.
bool looks_numeric(std::string_view field)
{
    if (field.empty() || field.size() > 32 || !is_digit(field[0]))
        return false;
    for (char c : field)
        if (!(is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    return true;
}

// A number as printf's %g writes it: digits, an optional fraction, an
// optional exponent; or nan, -nan, inf.
bool parse_latency(std::string_view field, double& latency)
{
    if (field == "nan" || field == "-nan") {
        latency = NAN;
        return true;
    }
    if (field == "inf") {
        latency = INFINITY;
        return true;
    }
    if (!looks_numeric(field))
        return false;
    std::string copy(field);
    char* end = nullptr;
    errno = 0;
    latency = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(latency);
}

// Whether `line` is where latladder's writing of a result line could have
// stopped: some digits, then perhaps a comma and the start of a latency.
bool starts_a_result(std::string_view line)
{
    size_t comma = line.find(',');
    std::string_view region = line.substr(0, comma);
    if (region.empty() || region.size() > 10 || region[0] == '0')
        return false;
    for (char c : region)
        if (!is_digit(c))
            return false;
    if (comma == std::string_view::npos)
        return true;
    std::string_view latency = line.substr(comma + 1);
    for (std::string_view word : {"nan", "-nan", "inf"})
        if (word.starts_with(latency))
            return true;
    return looks_numeric(latency);
}

std::string at(std::string_view name, size_t line_number)
{
    return std::string(name) + ":" + std::to_string(line_number) + ": ";
}

std::string out_of_range(std::string_view name, size_t line_number, std::string_view written)
{
    return at(name, line_number) + "latency " + std::string(written)
        + " ns is out of the range latladder measures in (0, or " + latency_text(kSmallestLatencyNs) + " to "
        + latency_text(kLargestLatencyNs) + ")";
}

// A number too small for a double other than 0 (1e-400), which strtod
// gives as 0 or near it, with ERANGE.
bool underflows(std::string_view field)
{
    std::string copy(field);
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && errno == ERANGE && std::fabs(value) < 1;
}

// Reads the lines after the header into `parsed`; with `count` given, only
// counts the points instead of keeping them.
void read_lines(std::string_view text, size_t offset, std::string_view name, ParsedResults& parsed,
                size_t* count)
{
    size_t results = 0;
    std::unordered_map<int64_t, size_t> first_line;  // each region's line
    for (size_t number = 2; offset < text.size(); ++number) {
        Line line = next_line(text, offset);
        if (line.text.empty() && line.ended && is_closing_prompt(text.substr(offset))) {
            parsed.closed = true;
            break;
        }
        if (line.text.empty() && line.ended && is_prompt_with_lone_cr(text.substr(offset))) {
            parsed.warnings.push_back(
                at(name, number + 1)
                + "latladder's closing prompt ends in a lone CR (a CR with no LF after "
                  "it, where latladder writes no line end); read as the closing prompt");
            parsed.closed = true;
            break;
        }
        if (!line.ended && (starts_a_result(line.text) || kZeroSumNotice.starts_with(line.text))) {
            parsed.warnings.push_back(at(name, number)
                                      + "cut off (no line end), left out: " + std::string(line.text));
            results += starts_a_result(line.text) ? 1 : 0;
            break;
        }
        if (line.text == kZeroSumNotice)
            continue;
        size_t comma = line.text.find(',');
        int64_t region_kb = 0;
        double latency = 0;
        if (comma != std::string_view::npos && parse_region(line.text.substr(0, comma), region_kb)) {
            std::string_view field = line.text.substr(comma + 1);
            if (field.size() >= 2 && field[0] == '-' && is_digit(field[1])
                && looks_numeric(field.substr(1))) {
                parsed.error =
                    at(name, number) + "latency " + std::string(field) + ": a latency must be above 0";
                return;
            }
            if (looks_numeric(field) && underflows(field)) {
                parsed.error = out_of_range(name, number, field);
                return;
            }
        }
        if (comma == std::string_view::npos || !parse_region(line.text.substr(0, comma), region_kb)
            || !parse_latency(line.text.substr(comma + 1), latency)) {
            parsed.error = at(name, number) + "expected REGION,LATENCY";
            return;
        }
        // A run measures each region once: a region again is another run's
        // line (files joined), and counting it as a run of its own would
        // give a median of values no run measured.
        if (auto [first, fresh] = first_line.emplace(region_kb, number); !fresh) {
            parsed.error = at(name, number) + "region " + std::to_string(region_kb)
                + " KiB again, as on line " + std::to_string(first->second)
                + "; a run measures each region once (give each run as a "
                  "file of its own, with --series)";
            return;
        }
        if (++results > kMostResults) {
            parsed.error = at(name, number) + "more than " + std::to_string(kMostResults)
                + " results; a run of latladder has 36, so this is no result file";
            return;
        }
        std::string_view written = line.text.substr(comma + 1);
        if (!std::isfinite(latency)) {
            parsed.warnings.push_back(at(name, number) + "region " + std::to_string(region_kb)
                                      + " KiB has no latency (" + std::string(written) + "), left out");
            continue;
        }
        if (latency > kLargestLatencyNs || (latency > 0 && latency < kSmallestLatencyNs)) {
            parsed.error = out_of_range(name, number, written);
            return;
        }
        if (written.size() > LatencyText::kLongest) {
            parsed.error = at(name, number) + "latency " + std::string(written) + " has more than "
                + std::to_string(LatencyText::kLongest) + " characters; latladder writes at most 10";
            return;
        }
        if (count != nullptr)
            ++*count;
        else
            parsed.points.push_back({region_kb, latency, written});
    }
    if (results == 0)
        parsed.error = std::string(name) + ": no results";
}

}  // namespace

ParsedResults parse_results(std::string_view text, std::string_view name)
{
    ParsedResults parsed;
    if (text.empty()) {
        parsed.error = std::string(name) + ": empty file";
        return parsed;
    }
    size_t offset = 0;
    if (next_line(text, offset).text != kResultHeader) {
        parsed.error = at(name, 1) + "expected the header \"" + std::string(kResultHeader) + "\"";
        return parsed;
    }
    // Read twice: first to count the points (and to find a fault before any
    // room is taken for them), then into room for just that many.
    size_t count = 0;
    read_lines(text, offset, name, parsed, &count);
    if (!parsed.error.empty())
        return parsed;
    parsed = ParsedResults{};
    parsed.points.reserve(count);
    read_lines(text, offset, name, parsed, nullptr);
    return parsed;
}
