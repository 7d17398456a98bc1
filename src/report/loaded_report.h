// latladder-report on loaded files: each machine's idle latency, peak
// bandwidth, latency at the peak and knee, each with the step that carries
// it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loaded_figures.h"
#include "program/program_run.h"
#include "report_options.h"

struct LoadedMachine {
    std::string name;
    size_t runs;
    LoadedFigures figures;
};

// The table (text, markdown or csv) and, for text and markdown, the notes
// that say which step carries each figure.  With two machines or more,
// each one's idle latency and peak bandwidth also as a ratio to the
// machines' median, as the fleet gives a machine's.
std::string format_loaded_report(const std::vector<LoadedMachine>& series, ReportFormat format);

// When the command's first FILE is a loaded file (a named file: standard
// input is read as a ladder's), reports them all and returns the exit
// status; otherwise nothing, and the ladder's report goes on.  Options
// only the ladder's report has, and a ladder's file among loaded ones, are
// refused.
std::optional<int> loaded_report(const Program& program, const ReportCommand& command);
