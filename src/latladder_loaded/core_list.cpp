/*
 * Converts between lists of core numbers and their text form. Parsing splits at commas and drops
 * the pieces it cannot read; writing joins consecutive numbers into ranges.
 */
#include "core_list.h"

#include <cstdlib>
#include <sstream>

namespace {

// A whole number of at most six digits, or false.
bool read_core(const std::string& text, unsigned& core)
{
    // The digits-only test refuses signs and blanks that strtoul would accept. Six digits keep the
    // number at 999999 or less, so the range loop's ++core cannot wrap.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    core = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

}  // namespace

std::vector<unsigned> parse_core_list(const std::string& text)
{
    std::vector<unsigned> cores;
    std::istringstream in(text);
    for (std::string piece; std::getline(in, piece, ',');) {
        while (!piece.empty() && (piece.back() == '\n' || piece.back() == ' '))
            piece.pop_back();
        // Only the first dash splits: "1-2-3" leaves "2-3" as its second half, which read_core
        // refuses. A backward range such as "5-3" reads but adds no cores.
        size_t dash = piece.find('-');
        unsigned first = 0, last = 0;
        if (dash == std::string::npos) {
            if (read_core(piece, first))
                cores.push_back(first);
        } else if (read_core(piece.substr(0, dash), first) && read_core(piece.substr(dash + 1), last)) {
            for (unsigned core = first; core <= last; ++core)
                cores.push_back(core);
        }
    }
    return cores;
}

std::string core_list_text(const std::vector<unsigned>& cores)
{
    std::string text;
    for (size_t i = 0; i < cores.size();) {
        size_t end = i;
        // Extends the run while each number is one more than the last: {1, 2, 3, 5} gives a run
        // from index 0 to 2, then 5 alone.
        while (end + 1 < cores.size() && cores[end + 1] == cores[end] + 1)
            ++end;
        if (!text.empty())
            text += ',';
        text += std::to_string(cores[i]);
        if (end > i) {
            // A run of two is written as a pair, "8,9", and a longer one as a range, "8-10".
            text += end == i + 1 ? ',' : '-';
            text += std::to_string(cores[end]);
        }
        i = end + 1;
    }
    return text;
}
