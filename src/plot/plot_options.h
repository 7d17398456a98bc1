// latladder-plot's command line, read into plain data.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class PlotAction { kDraw, kHelp, kVersion, kUsageError };

struct PlotCommand {
    PlotAction action = PlotAction::kDraw;
    std::string error;                 // with kUsageError: "unknown option -x"
    std::string out;                   // -o OUT; empty for standard output (also -o -)
    std::optional<std::string> title;  // --title TEXT
    std::vector<std::string> labels;   // --label NAME, in order
    bool log_y = false;                // --log-y
    bool caches = false;               // --caches
    std::vector<std::string> files;    // "-" is standard input
};

// Reads the arguments that follow the program's name. Short options may be
// clustered and take their value joined or as the next argument (-oOUT,
// -o OUT); long ones may be shortened to any unambiguous prefix and take
// theirs as --title=TEXT or --title TEXT. Options and files may come in any
// order; "--" ends the options, and "-" is a file. Whichever of -h/--help,
// --version or a mistake comes first decides; mistakes are a refused option
// (named as given, or the letter within a cluster), an ambiguous prefix, a
// missing or unwanted value, an empty OUT, no file, or more labels than files.
PlotCommand parse_plot_command(const std::vector<std::string>& args);
