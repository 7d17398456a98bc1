/*
 * Picks the action from the first argument alone; with none, it measures.
 */
#include "core_clock/core_clock_options.h"

CoreClockCommand parse_core_clock_command(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help")
            return {CoreClockAction::kHelp, ""};
        // A lone "-" falls through and is reported as an unexpected argument.
        if (arg.size() > 1 && arg[0] == '-')
            return {CoreClockAction::kUsageError, "unknown option " + arg};
        return {CoreClockAction::kUsageError, "unexpected argument " + arg};
    }
    return {CoreClockAction::kMeasure, ""};
}
