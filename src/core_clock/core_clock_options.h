// core_clock's command line: -h or --help, or nothing.
#pragma once

#include <string>
#include <vector>

enum class CoreClockAction { kMeasure, kHelp, kUsageError };

struct CoreClockCommand {
    CoreClockAction action = CoreClockAction::kMeasure;
    std::string error;  // with kUsageError: "unknown option -x", "unexpected argument foo"
};

// Reads the arguments that follow the program's name.  Whichever comes
// first decides: -h or --help, or any other argument, which is a mistake.
CoreClockCommand parse_core_clock_command(const std::vector<std::string>& args);
