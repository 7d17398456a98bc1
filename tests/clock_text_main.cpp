// What latladder-clock prints for chains of given rates, so that a sample of
// its output shown in the documentation can be checked against the program's
// own lines: clock_text LONG SHORT [CORE], each ADDS:RATE[xCOUNT][,RATE[xCOUNT]]...,
// rates in GHz ("200000000:3.05,3.01x8 1000000:3.12x90"), and CORE what can
// move the core's clock, words apart by commas: fixed, host (a virtual
// machine), turbo, governor=NAME; without it nothing is known. Prints what
// latladder-clock prints for them and exits with its status.
#include <algorithm>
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

bool read_core(const std::string& text, ClockMobility& mobility)
{
    mobility.known = true;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = std::min(text.find(',', at), text.size());
        std::string word = text.substr(at, comma - at);
        if (word == "host")
            mobility.shared_host = true;
        else if (word == "turbo")
            mobility.turbo = true;
        else if (word.starts_with("governor=") && word.size() > 9)
            mobility.governor = word.substr(9);
        else if (word != "fixed")
            return false;
        at = comma + 1;
    }
    return true;
}

int clock_text(const Program& program, const std::vector<std::string>& args)
{
    ClockSamples samples;
    ClockMobility mobility;
    if (args.size() < 2 || args.size() > 3 || !read_chains(args[0], samples.long_chains)
        || !read_chains(args[1], samples.short_chains) || (args.size() == 3 && !read_core(args[2], mobility)))
        return usage_error(program,
                           "give the long and the short chains as ADDS:RATE[xCOUNT],..., "
                           "and what moves the clock (fixed, host, turbo, governor=NAME)");
    ClockOutcome outcome = clock_outcome(samples, mobility);
    if (outcome.status != 0) {
        failure_lines(program, outcome.message);
        return outcome.status;
    }
    int status = print_text(program, outcome.line);
    if (status == 0 && !outcome.note.empty())
        failure_lines(program, outcome.note);
    return status;
}

}  // namespace

int main(int argc, char* argv[])
{
    return run_program({"latladder-clock", "usage: clock_text LONG SHORT [CORE]\n"}, clock_text, argc, argv);
}
