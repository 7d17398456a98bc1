// latladder-loaded's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LoadedAction { kMeasure, kHelp, kVersion, kUsageError };

struct LoadedCommand {
    LoadedAction action = LoadedAction::kMeasure;
    std::string error;             // with kUsageError: what is wrong
    uint32_t region_kb = 1048576;  // --region: one of the ladder's regions
    bool huge = false;             // --huge: the chase's block on huge pages
    bool load_siblings = false;    // --load-siblings: load on the chase's SMT siblings too
    uint64_t buffer_kb = 0;        // --buffer: each load buffer, 0 for the default
    // For the tests: a walk of this many loads in place of the ladder's
    // count (0 for the ladder's), and this warm-up before each walk.
    uint64_t loads = 0;
    uint64_t warm_up_ms = 200;
};

// Reads the arguments that follow the program's name.  -h or --help and
// --version win when they come before any mistake.
LoadedCommand parse_loaded_command(const std::vector<std::string>& args);
