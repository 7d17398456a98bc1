// latladder-report --fleet: the program's part.
#pragma once

#include "program/program_run.h"
#include "report_options.h"

// The exit status when --fail-on-outliers is given and a machine is named
// slower, or --fail-on-any-outliers and one is named slower or faster; with
// either, when a machine's run is not whole (cut off, or without its
// closing prompt).
constexpr int kOutliersStatus = 1;

// Reads the machines, writes the fleet report (or its band, with
// --regions), and returns the status: kFailureStatus when a machine could
// not be read (after the report of the others) or the report could not be
// written, kOutliersStatus with --fail-on-outliers when a machine is named
// slower (--fail-on-any-outliers: slower or faster) or a run is not whole
// (each named on standard error with what it lacks), else 0.
int fleet_report(const Program& program, const ReportCommand& command);
