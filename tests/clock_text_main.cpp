// What latladder-clock prints for chains of given rates, so that a sample of
// its output shown in the documentation can be checked against the program's
// own lines: clock_text LONG SHORT, each ADDS:RATE[xCOUNT][,RATE[xCOUNT]]...,
// rates in GHz ("200000000:3.05,3.01x8 1000000:3.12x90"). Prints what
// latladder-clock prints for them and exits with its status.
#include <cstdint>
#include <cstdio>
#include <string>

#include "latladder_clock/chain_timing.h"
#include "latladder_clock/clock_line.h"
#include "program/program_run.h"

namespace {

bool read_chains(const std::string& text, ChainTimes& times)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    times.adds_per_chain = std::stoull(text.substr(0, colon));
    size_t at = colon + 1;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t x = item.find('x');
        double ghz = std::stod(item.substr(0, x));
        int count = x == std::string::npos ? 1 : std::stoi(item.substr(x + 1));
        if (ghz <= 0 || count < 1)
            return false;
        for (int i = 0; i < count; ++i)
            times.seconds.push_back(static_cast<double>(times.adds_per_chain) / (ghz * 1e9));
        at = comma == std::string::npos ? text.size() : comma + 1;
    }
    return !times.seconds.empty();
}

int clock_text(const Program& program, const std::vector<std::string>& args)
{
    ClockSamples samples;
    if (args.size() != 2 || !read_chains(args[0], samples.long_chains)
        || !read_chains(args[1], samples.short_chains))
        return usage_error(program, "give the long and the short chains as ADDS:RATE[xCOUNT],...");
    ClockOutcome outcome = clock_outcome(samples);
    if (outcome.status != 0) {
        failure_lines(program, outcome.message);
        return outcome.status;
    }
    return print_text(program, outcome.line);
}

}  // namespace

int main(int argc, char* argv[])
{
    return run_program({"latladder-clock", "usage: clock_text LONG SHORT\n"}, clock_text, argc, argv);
}
