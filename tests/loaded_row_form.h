// The form of a row latladder-loaded writes, for the tests that read its
// output: MIX,DELAY,THREADS,GB/S,NS, the bandwidth to two places.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// `ok` turns true only after every check has passed. The other fields may be filled in part when
// it is false, so read it first.
struct LoadedRowForm {
    bool ok = false;
    std::string mix, delay, threads;
    double bandwidth_gbs = 0;
};

inline bool all_digits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

inline LoadedRowForm loaded_row_form(const std::string& line)
{
    LoadedRowForm form;
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    // getline yields no cell after a final comma, so "a,b,c,d,e," would also count as five; hence
    // the look at the last character. An empty line has no cells and stops at the first test,
    // before back() could be called on it.
    if (cells.size() != 5 || line.back() == ',')
        return form;
    form.mix = cells[0];
    form.delay = cells[1];
    form.threads = cells[2];
    bool idle = form.mix == "idle";
    if (!idle && form.mix != "read" && form.mix != "read-write")
        return form;
    if (idle ? form.delay != "-" : !all_digits(form.delay))
        return form;
    const std::string& gbs = cells[3];
    // Exactly two digits after the point: in "12.34" the point is at 2 and the size is 5.
    size_t point = gbs.find('.');
    if (!all_digits(form.threads) || point == std::string::npos || gbs.size() != point + 3
        || !all_digits(gbs.substr(0, point)) || !all_digits(gbs.substr(point + 1)))
        return form;
    form.bandwidth_gbs = std::strtod(gbs.c_str(), nullptr);
    char* end = nullptr;
    double ns = std::strtod(cells[4].c_str(), &end);
    form.ok = !cells[4].empty() && *end == '\0' && ns > 0;
    return form;
}
