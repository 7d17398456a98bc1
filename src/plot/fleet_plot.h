// latladder-plot --fleet: the program's part.
#pragma once

#include "plot_options.h"
#include "program/program_run.h"

// Reads the machines and writes the fleet chart; kFailureStatus when a
// machine could not be read (after the chart of the others), when none can
// be judged, or when the chart could not be written; else 0.
int fleet_plot(const Program& program, const PlotCommand& command);
