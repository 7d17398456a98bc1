// Reading a result file as latladder writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ResultPoint {
    int64_t region_kb;
    double latency_ns;
    std::string latency_text;  // the latency as the file wrote it
};

struct ParsedResults {
    std::vector<ResultPoint> points;    // in file order
    std::vector<std::string> warnings;  // "NAME:LINE: ..." for each result left out
    std::string error;                  // "NAME:LINE: ...", empty when the file is sound
};

// Parses the text of a result file: the header "Region,Latency (ns)", result
// lines REGION,LATENCY, "sum == 0 (?)" notice lines, and at the end an empty
// line and the prompt "Press the ENTER key to continue...". Lines may end in
// CR LF. A latency of nan or inf is left out with a warning; anything else
// that does not fit is an error naming `name` and the line.
ParsedResults parse_results(std::string_view text, std::string_view name);
