// latladder-loaded: what one dependent load costs while the other cores
// draw on the memory, as a curve of latency against the bandwidth drawn.
#include <string>
#include <vector>

#include "latladder_loaded/loaded_options.h"
#include "latladder_loaded/loaded_run.h"
#include "program/program_run.h"

#ifndef LATLADDER_VERSION
// A build that defines its own version must give a string literal, because it is joined to the
// literals around it where --version is answered.
#define LATLADDER_VERSION "unknown"
#endif

namespace {

// Printed for --help and also handed to run_program. The defaults named here are set elsewhere: 1G
// is the 1048576 KiB of LoadedCommand::region_kb, so a change there has to be repeated in this
// text. --loads and --warm-up-ms are accepted but not listed, being meant for the tests.
const char* const kUsage =
    "usage: latladder-loaded [--region SIZE] [--huge] [--load-siblings] [--buffer SIZE]\n"
    "Measures one dependent load's latency, as latladder does over one region, while\n"
    "the other usable cores stream over buffers of their own: the first core of the\n"
    "affinity mask chases, the others load.  The load threads read, or read and write\n"
    "one to one, with a delay after each 4 KiB that is stepped from none (full load)\n"
    "to one that leaves memory nearly idle; one step runs no load threads.  Each step\n"
    "is a CSV row: the mix, the delay, the load threads, the bandwidth they drew\n"
    "during the timed walk (GB/s) and the latency (ns).  Pick the cores with taskset:\n"
    "taskset -c 0-7 latladder-loaded | tee loaded.csv\n"
    "\n"
    "  --region SIZE    the chase's region, one of the ladder's (default 1G)\n"
    "  --huge           the chase's block on huge pages, as latladder-huge has them\n"
    "  --load-siblings  load on the chase core's SMT siblings too (left idle otherwise)\n"
    "  --buffer SIZE    each load buffer (default four times the last cache)\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n";

// Each action but kMeasure returns its own status from inside the switch, before any core is
// pinned or memory obtained. Only kMeasure breaks out and goes on to run_loaded, whose status
// becomes the program's.
int latladder_loaded(const Program& program, const std::vector<std::string>& args)
{
    LoadedCommand command = parse_loaded_command(args);
    switch (command.action) {
    case LoadedAction::kUsageError: return usage_error(program, command.error);
    case LoadedAction::kHelp: return print_text(program, kUsage);
    case LoadedAction::kVersion: return print_text(program, "latladder-loaded " LATLADDER_VERSION "\n");
    case LoadedAction::kMeasure: break;
    }
    return run_loaded(command);
}

}  // namespace

int main(int argc, char* argv[])
{
    // The name and usage text given here form the Program that latladder_loaded receives for its
    // messages.
    return run_program({"latladder-loaded", kUsage}, latladder_loaded, argc, argv);
}
