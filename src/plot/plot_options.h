// latladder-plot's command line, read into plain data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line/series_arguments.h"
#include "page_pairs.h"

enum class PlotAction { kDraw, kHelp, kVersion, kUsageError };

struct PlotCommand {
    PlotAction action = PlotAction::kDraw;
    std::string error;                    // with kUsageError: "unknown option -x"
    std::string out;                      // -o OUT; empty for standard output (also -o -)
    std::optional<std::string> title;     // --title TEXT
    bool log_y = true;                    // false with --linear-y; --log-y, the default, after it undoes it
    bool caches = false;                  // --caches
    std::vector<int64_t> cache_sizes_kb;  // --cache-sizes 32K,512K,32M: distinct, smallest first
    std::vector<SeriesFiles> series;      // each FILE, or the FILEs after --series NAME, named
    std::vector<PagePair> page_pairs;     // --huge-pages NAME: the series on huge pages and their partners
    bool fleet = false;                   // --fleet: each series one machine of a fleet
};

// Reads the arguments that follow the program's name, as scan_arguments
// does (command_line/argument_scan.h). Whichever of -h/--help, --version or
// a mistake comes first decides; mistakes are those of scan_arguments, an
// empty OUT or series name, a --cache-sizes list that parse_cache_sizes
// refuses, --caches with --cache-sizes, those of finish_series (no file,
// a --series without files, more labels than files), an empty --huge-pages
// NAME and those of pair_page_series, and more series than series_style.h
// tells apart (kDistinctSeries; a huge-page series shares its partner's
// look). Of --log-y and --linear-y the last decides. With --fleet the
// machines are named as fleet_names.h says, any number of them, and
// --huge-pages is refused.
PlotCommand parse_plot_command(const std::vector<std::string>& args);
