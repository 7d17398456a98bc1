/*
 * Turns the text of a result file into points, warnings and at most one error. The text is cut
 * into views of its lines, the header is checked first, and each later line is skipped, ends the
 * reading, or is split at its first comma into a region and a latency. The first line that does
 * not fit stops the parse with the points before it still in the result, so a caller must look at
 * the error first.
 */
#include "result_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::string_view kHeader = "Region,Latency (ns)";
constexpr std::string_view kNotice = "sum == 0 (?)";
constexpr std::string_view kPrompt = "Press the ENTER key to continue...";

// The views point into `text`, which must outlive them. A newline at the very end adds no empty
// line: "a\n" gives one line, "a\n\nb" gives three.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool parse_region(std::string_view field, int64_t& region_kb)
{
    // Ten digits stay far below the limit of int64_t, so the sum cannot overflow before the range
    // check after the loop.
    if (field.empty() || field.size() > 10)
        return false;
    int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > INT32_MAX)
        return false;
    region_kb = value;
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
    if (field.empty() || field.size() > 32)
        return false;
    for (char c : field)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return false;
    // strtod would also take a leading sign or point, so "-5" and ".5" are refused here.
    if (field[0] < '0' || field[0] > '9')
        return false;
    std::string copy(field);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number fail.
    errno = 0;
    latency = std::strtod(copy.c_str(), &end);
    // The end check refuses what strtod reads only in part, such as "1.2.3" or "1e"; errno catches
    // "1e999".
    return end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(latency);
}

std::string at(std::string_view name, size_t line_number)
{
    return std::string(name) + ":" + std::to_string(line_number) + ": ";
}

}  // namespace

ParsedResults parse_results(std::string_view text, std::string_view name)
{
    ParsedResults parsed;
    if (text.empty()) {
        parsed.error = std::string(name) + ": empty file";
        return parsed;
    }
    std::vector<std::string_view> lines = split_lines(text);
    if (lines[0] != kHeader) {
        parsed.error = at(name, 1) + "expected the header \"Region,Latency (ns)\"";
        return parsed;
    }

    size_t results = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        size_t number = i + 1;
        if (line == kNotice)
            continue;
        // Only the empty line directly before a last line holding the prompt ends the results. In
        // a file of header, "4,1.2", empty line and prompt, that is i = 2 of 4 lines; an empty
        // line elsewhere is an error.
        if (line.empty() && i + 2 == lines.size() && lines[i + 1] == kPrompt)
            break;  // the closing prompt
        size_t comma = line.find(',');
        int64_t region_kb = 0;
        double latency = 0;
        if (comma == std::string_view::npos || !parse_region(line.substr(0, comma), region_kb)
            || !parse_latency(line.substr(comma + 1), latency)) {
            parsed.error = at(name, number) + "expected REGION,LATENCY";
            return parsed;
        }
        // Counted before the finite check, so a file with nothing but nan lines gives warnings and
        // no points, not the "no results" error.
        ++results;
        std::string latency_text(line.substr(comma + 1));
        if (!std::isfinite(latency)) {
            parsed.warnings.push_back(at(name, number) + "region " + std::to_string(region_kb)
                                      + " KiB has no latency (" + latency_text + "), left out");
            continue;
        }
        parsed.points.push_back({region_kb, latency, latency_text});
    }
    if (results == 0)
        parsed.error = std::string(name) + ": no results";
    return parsed;
}
