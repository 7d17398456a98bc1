#include "latladder_clock/clock_options.h"

ClockCommand parse_clock_command(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help")
            return {ClockAction::kHelp, ""};
        if (arg == "--version")
            return {ClockAction::kVersion, ""};
        if (arg.size() > 1 && arg[0] == '-')
            return {ClockAction::kUsageError, "unknown option " + arg};
        // An empty argument is named as one: on its own it would read as nothing.
        return {ClockAction::kUsageError,
                "unexpected argument " + (arg.empty() ? std::string("'' (an empty argument)") : arg)};
    }
    return {ClockAction::kMeasure, ""};
}
