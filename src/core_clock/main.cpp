// core_clock: the clock rate this core runs at, measured with a chain of
// dependent adds, so that a latency in ns can be given in cycles.
#include <cstdint>
#include <string>
#include <vector>

#include "core_clock/chain_timing.h"
#include "core_clock/clock_line.h"
#include "core_clock/core_clock_options.h"
#include "program/program_run.h"

namespace {

// 200 million adds a chain: about 70 ms at 3 GHz, far above the clock's
// resolution; the shortest of nine, after a fifth of a second of warm-up.
constexpr uint64_t kRounds = 2000000;
constexpr int kChains = 9;
constexpr double kWarmUpSeconds = 0.2;

const char* const kUsage = "usage: core_clock\n"
                           "Measures the clock rate this core runs at: the shortest of 9 chains of\n"
                           "200000000 dependent adds, one cycle each, timed by the steady clock.\n"
                           "\n"
                           "  -h, --help   show this help and exit\n";

int core_clock(const Program& program, const std::vector<std::string>& args)
{
    CoreClockCommand command = parse_core_clock_command(args);
    switch (command.action) {
    case CoreClockAction::kUsageError: return usage_error(program, command.error);
    case CoreClockAction::kHelp: return print_text(program, kUsage);
    case CoreClockAction::kMeasure: break;
    }
    ClockMeasurement measurement = measure_core_clock(kRounds, kChains, kWarmUpSeconds);
    return print_text(program, clock_line(measurement) + "\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    return run_program({"core_clock", kUsage}, core_clock, argc, argv);
}
