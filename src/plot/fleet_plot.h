// latladder-plot --fleet: the program's part.
#pragma once

#include "chart_kind.h"
#include "plot_options.h"
#include "program/program_run.h"

// Reads the machines and writes the fleet chart, of the kind `output` says
// (the caller has checked OUT); kFailureStatus when a
// machine could not be read (after the chart of the others), when none can
// be judged, or when the chart could not be written; else 0.
int fleet_plot(const Program& program, const PlotCommand& command, const ChartOutput& output);
