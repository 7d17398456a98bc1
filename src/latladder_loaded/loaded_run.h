// A loaded run: every step, one row each, with progress on standard error.
#pragma once

#include "loaded_options.h"

// Plans the cores (refusing fewer than two), builds the chase, obtains the
// load buffers, then writes the header and one row per step to standard
// output, a line of progress on standard error after each.  Returns the
// exit status: 0, or 2 after a message (no cores to load on, no memory,
// output that cannot be written).
int run_loaded(const LoadedCommand& command);
