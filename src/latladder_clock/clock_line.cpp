/*
 * Turns clock samples into either a one-line result or a refusal of several lines. clock_outcome
 * has the samples judged and chooses by steady(), filling only the text that goes with the status.
 * The numbers are formatted into fixed buffers with snprintf, which cuts a long text short instead
 * of writing past the end.
 */
#include "latladder_clock/clock_line.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Verdicts hold fractions and the messages show percentages: 0.004 prints as 0.4%.
constexpr double kPercent = 100;

std::string length_line(const ChainTimes& times, double ghz, double spread)
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "  %zu chains of %" PRIu64 " adds: %.2f GHz at best, the median %.1f%% slower\n",
                  times.seconds.size(), times.adds_per_chain, ghz, spread * kPercent);
    return line;
}

}  // namespace

std::string clock_line(const ClockSamples& samples, const ClockVerdict& verdict)
{
    char line[192];
    // The worst of the three disagreements is the one printed, so the stated bound also covers the
    // other two.
    std::snprintf(line, sizeof line,
                  "%.2f GHz (best of %zu chains of %" PRIu64
                  " dependent adds; they and %zu chains of %" PRIu64 " agree within %.1f%%)",
                  verdict.ghz, samples.long_chains.seconds.size(), samples.long_chains.adds_per_chain,
                  samples.short_chains.seconds.size(), samples.short_chains.adds_per_chain,
                  verdict.worst() * kPercent);
    return line;
}

ClockOutcome clock_outcome(const ClockSamples& samples)
{
    ClockVerdict verdict = judge_clock(samples);
    if (!verdict.steady())
        return {kUnsteadyStatus, "", unsteady_message(samples, verdict)};
    // clock_line leaves off the line end, so it is added here.
    return {0, clock_line(samples, verdict) + "\n", ""};
}

std::string unsteady_message(const ClockSamples& samples, const ClockVerdict& verdict)
{
    char head[96];
    std::snprintf(head, sizeof head, "no clock rate: the chains disagree by more than %.0f%%\n",
                  kClockTolerance * kPercent);
    char gap[96];
    std::snprintf(gap, sizeof gap, "  the two lengths' best rates are %.1f%% apart\n",
                  verdict.length_gap * kPercent);
    // length_line returns a std::string, which is what makes + join the char arrays on either
    // side.
    return head + length_line(samples.long_chains, verdict.ghz, verdict.long_spread)
        + length_line(samples.short_chains, verdict.short_ghz, verdict.short_spread) + gap
        + "This core is shared with another process, or its clock changed during the run.\n"
          "Pin latladder-clock to a core nothing else runs on (taskset -c N latladder-clock) and run it "
          "again.";
}
