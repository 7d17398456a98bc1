// Reading a result file as latladder writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "latency_text.h"

struct ResultPoint {
    int64_t region_kb;
    double latency_ns;
    LatencyText latency_text;  // the latency as the file wrote it
};

struct ParsedResults {
    std::vector<ResultPoint> points;    // in file order
    std::vector<std::string> warnings;  // "NAME:LINE: ..." for each result left out
    std::string error;                  // "NAME:LINE: ...", empty when the file is sound
    // The run reached its end: the file ends with the empty line and the
    // closing prompt, or the start of them (the writing of the prompt cut off).
    bool closed = false;
};

// latladder measures in float: a latency beyond what a float holds is no
// measurement, and the chart does not draw it.
// latladder writes 36 results a run. A file of more is no run of it, and
// past this many it is not read further: what a report or a chart holds
// per result stays within a few hundred MB, whatever the files.
constexpr size_t kMostResults = 100000;

constexpr double kLargestLatencyNs = 3.40282346638528859812e+38;   // FLT_MAX
constexpr double kSmallestLatencyNs = 1.40129846432481707092e-45;  // the least float above 0

// Parses the text of a result file: the header "Region,Latency (ns)", result
// lines REGION,LATENCY, "sum == 0 (?)" notice lines, and at the end an empty
// line and the prompt "Press the ENTER key to continue..." (or the start of
// it). Lines may end in CR LF; a prompt followed by a lone CR is read as the
// prompt, with a warning that names it. latladder ends every other line
// with a line end: a last line without one was cut off, and is left out with
// a warning, as is a latency of nan or inf. A negative latency ("a latency
// must be above 0"), one other than 0 outside kSmallestLatencyNs ..
// kLargestLatencyNs (1e-400 too, which a double cannot hold), one written
// with more than LatencyText::kLongest characters, a region given again
// (naming both lines), or anything else that does not fit, is an error
// naming `name` and the line. Stops at the first error.
ParsedResults parse_results(std::string_view text, std::string_view name);
