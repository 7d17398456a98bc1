// The names of a fleet's machines on the command line.
#pragma once

#include <vector>

#include "command_line/series_arguments.h"

// Machines named by finish_series (command_line/series_arguments.h) after
// their files, renamed as a fleet is laid out: a file's own name
// ("results/node17.csv" is node17) where it is the only file of that name,
// else its folder ("results/node17/latladder.csv" is node17) where that
// folder's name is the only one of its kind. Names from --series or
// --label, and those the folder cannot tell apart, stay as they are.
void name_machines_by_folder(std::vector<SeriesFiles>& machines);
