// latladder-plot on loaded files: the program's part.
#pragma once

#include <optional>

#include "chart_kind.h"
#include "plot_options.h"
#include "program/program_run.h"

// When the command's first FILE is a loaded file (a named file: standard
// input is read as a ladder's), draws them all, each series' runs merged
// as each step's median, and returns the exit status; otherwise nothing.
// Options only the latency chart has (--caches, --cache-sizes,
// --huge-pages, --fleet) and a ladder's file among loaded ones are refused;
// both axes are linear from 0 whatever --log-y says.
std::optional<int> loaded_plot(const Program& program, const PlotCommand& command, const ChartOutput& output);
