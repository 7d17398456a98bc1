// latladder-clock's command line: -h or --help, --version, or nothing.
#pragma once

#include <string>
#include <vector>

enum class ClockAction { kMeasure, kHelp, kVersion, kUsageError };

struct ClockCommand {
    ClockAction action = ClockAction::kMeasure;
    std::string error;  // with kUsageError: "unknown option -x", "unexpected argument foo"
};

// Reads the arguments that follow the program's name.  Whichever comes
// first decides: -h or --help, --version, or any other argument, which is a
// mistake.
ClockCommand parse_clock_command(const std::vector<std::string>& args);
