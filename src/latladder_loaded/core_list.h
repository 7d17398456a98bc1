// Lists of cores as text, as Linux and taskset write them: "0-3,8,10-11".
#pragma once

#include <string>
#include <vector>

// The cores of a list such as "0-3,8"; those of its pieces that read as
// cores (an ill-formed piece is left out), in the order given.
std::vector<unsigned> parse_core_list(const std::string& text);

// Cores in increasing order as a list: {1, 2, 3, 5} as "1-3,5".
std::string core_list_text(const std::vector<unsigned>& cores);
