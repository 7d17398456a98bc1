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
        return {ClockAction::kUsageError, "unexpected argument " + arg};
    }
    return {ClockAction::kMeasure, ""};
}
