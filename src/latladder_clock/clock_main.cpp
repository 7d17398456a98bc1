// latladder-clock: the clock rate this core runs at, measured with chains of
// dependent adds, so that a latency in ns can be given in cycles.
#include <string>
#include <vector>

#include "latladder_clock/chain_timing.h"
#include "latladder_clock/clock_line.h"
#include "latladder_clock/clock_options.h"
#include "program/program_run.h"

#ifndef LATLADDER_VERSION
#define LATLADDER_VERSION "unknown"
#endif

namespace {

// Nine chains of 200 million adds, about 70 ms each at 3 GHz: many time
// slices, far above the clock's resolution.  After each, ten of a million
// adds, a third of a millisecond: inside one time slice.  All after a fifth
// of a second of warm-up.  About a second in all.
constexpr ClockSchedule kSchedule = {
    .long_rounds = 2000000,
    .short_rounds = 10000,
    .long_chains = 9,
    .short_chains_per_long = 10,
    .warm_up_seconds = 0.2,
};

const char* const kUsage = "usage: latladder-clock\n"
                           "Measures the clock rate this core runs at with chains of dependent adds, one\n"
                           "cycle each, timed by the steady clock: the shortest of 9 chains of 200000000\n"
                           "adds, checked against 90 chains of 1000000.  When they disagree by more than 5%\n"
                           "(a core shared with another process, or a clock that changed) it gives no rate\n"
                           "and exits with status 3.  Pin it to a quiet core: taskset -c N latladder-clock\n"
                           "\n"
                           "  -h, --help   show this help and exit\n"
                           "  --version    show the version and exit\n";

int latladder_clock(const Program& program, const std::vector<std::string>& args)
{
    ClockCommand command = parse_clock_command(args);
    switch (command.action) {
    case ClockAction::kUsageError: return usage_error(program, command.error);
    case ClockAction::kHelp: return print_text(program, kUsage);
    case ClockAction::kVersion: return print_text(program, "latladder-clock " LATLADDER_VERSION "\n");
    case ClockAction::kMeasure: break;
    }
    ClockOutcome outcome = clock_outcome(measure_clock(kSchedule), this_core_mobility());
    if (outcome.status != 0) {
        failure_lines(program, outcome.message);
        return outcome.status;
    }
    int status = print_text(program, outcome.line);
    if (status == 0 && !outcome.note.empty())
        failure_lines(program, outcome.note);  // a note after the rate, on standard error; the status stays 0
    return status;
}

}  // namespace

int main(int argc, char* argv[])
{
    return run_program({"latladder-clock", kUsage}, latladder_clock, argc, argv);
}
