/*
 * Turns the argument list into a LoadedCommand, checking each value as it is met. scan_arguments
 * splits the arguments by the kOptions table, and the loop in parse_loaded_command then takes the
 * items in order, so a repeated option keeps its last value. The first bad item ends the parse
 * with kUsageError and its message.
 */
#include "loaded_options.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "caches/cache_sizes.h"
#include "command_line/argument_scan.h"
#include "latladder/ladder.h"

namespace {

// Kept in the order of kOptions: scan_arguments sees only that table, so an entry's position there
// is what identifies its option.
enum Option {
    kRegion,
    kHuge,
    kLoadSiblings,
    kBuffer,
    kLoads,
    kWarmUp,
    kHelpOption,
    kShortHelp,
    kVersionOption
};

// Each entry gives the long name, the short letter and whether a value follows. -h has an entry of
// its own, with no long name.
constexpr std::array<OptionSpec, 9> kOptions = {{
    {"region", 0, true},
    {"huge", 0, false},
    {"load-siblings", 0, false},
    {"buffer", 0, true},
    {"loads", 0, true},
    {"warm-up-ms", 0, true},
    {"help", 0, false},
    {"", 'h', false},
    {"version", 0, false},
}};

// A whole number from 1 to `most`, else 0.
uint64_t read_count(const std::string& text, uint64_t most)
{
    // Twelve digits cannot overflow strtoull, and the digit check refuses the signs and leading
    // spaces it would accept. A plain "0" also gives 0, so callers must tell it from a mistake
    // themselves.
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
    return value <= most ? value : 0;
}

bool in_ladder(int64_t size_kb)
{
    return std::find(std::begin(default_test_sizes), std::end(default_test_sizes), size_kb)
        != std::end(default_test_sizes);
}

}  // namespace

LoadedCommand parse_loaded_command(const std::vector<std::string>& args)
{
    ScannedArguments scanned = scan_arguments(args, kOptions);
    LoadedCommand command;
    auto mistake = [&command](std::string error) {
        command.action = LoadedAction::kUsageError;
        command.error = std::move(error);
        return command;
    };
    for (const ScannedItem& item : scanned.items) {
        switch (item.option) {
        case kOperand:
            return mistake("unexpected argument "
                           + (item.value.empty() ? std::string("'' (an empty argument)") : item.value));
        case kHelpOption:
        case kShortHelp: command.action = LoadedAction::kHelp; return command;
        case kVersionOption: command.action = LoadedAction::kVersion; return command;
        case kRegion: {
            int64_t size_kb = parse_size_kb(item.value);
            if (!in_ladder(size_kb))
                return mistake("option --region: " + item.value
                               + " is not one of the ladder's regions (2K to 1G, such as 64M, 256M or 1G)");
            // The cast loses nothing, as only a size found in the ladder gets here.
            command.region_kb = static_cast<uint32_t>(size_kb);
            break;
        }
        case kHuge: command.huge = true; break;
        case kLoadSiblings: command.load_siblings = true; break;
        case kBuffer: {
            int64_t size_kb = parse_size_kb(item.value);
            // Sizes are in KiB: 64 << 20 is 67108864 KiB, or 64G. With whole 4K, a buffer divides
            // evenly into the load's chunks.
            if (size_kb < 4 || size_kb % 4 != 0 || size_kb > (int64_t{64} << 20))
                return mistake("option --buffer: " + item.value
                               + " is not a size of 4K to 64G in whole 4K, such as 128M");
            command.buffer_kb = static_cast<uint64_t>(size_kb);
            break;
        }
        case kLoads:
            // Twelve digits is the tighter limit here, since 999999999999 is below 2^40.
            command.loads = read_count(item.value, uint64_t{1} << 40);
            if (command.loads == 0)
                return mistake("option --loads: " + item.value + " is not a number of loads from 1");
            break;
        case kWarmUp:
            command.warm_up_ms = read_count(item.value, 60000);
            // No warm-up is a valid choice, so 0 counts as a mistake unless the text is exactly
            // "0".
            if (command.warm_up_ms == 0 && item.value != "0")
                return mistake("option --warm-up-ms: " + item.value
                               + " is not a number of milliseconds, 0 to 60000");
            break;
        }
    }
    // Looked at only after the items, so that a --help or --version scanned before the error has
    // already returned.
    if (!scanned.error.empty())
        return mistake(scanned.error);
    return command;
}
