// The loaded chart: the chase's latency against the bandwidth the load
// threads drew, one curve per run and mix.
#pragma once

#include <string>
#include <vector>

#include "report/loaded_file.h"

// One curve: a run's steps of one mix, from its idle step (at 0 GB/s) on.
struct LoadedCurve {
    std::string label;  // "loaded read", "loaded read-write"
    std::vector<LoadedRow> steps;
};

// The curves of one machine's rows (the idle step first in each, then the
// mix's steps by bandwidth), named "NAME MIX".
std::vector<LoadedCurve> loaded_curves(const std::string& name, const std::vector<LoadedRow>& rows);

// An SVG 1.1 document of kChartWidth x kChartHeight (wider for a long
// legend): both axes linear from 0, bandwidth along x and latency along y,
// each curve in its own look (series_style: colour, marker and dashes, so
// that they read apart without colour) in a <g class="series">, a line
// through its steps and a marker at each with the step as a tooltip.
std::string render_loaded_chart(const std::vector<LoadedCurve>& curves, const std::string& title);
