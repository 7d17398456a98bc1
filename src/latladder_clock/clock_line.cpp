/*
 * Turns a measurement into the text the program prints, and decides whether a rate is given at
 * all. clock_outcome has judge_clock weigh the samples. A steady verdict goes on to clock_line and
 * mobility_note, an unsteady one to unsteady_message alone. The functions share no state, and they
 * return their text without printing it.
 */
#include "latladder_clock/clock_line.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr double kPercent = 100;

// One length's row in the unsteady message. `spread` is a fraction, so 0.02 prints as "2.0%".
// snprintf cuts the text at the array's size, so longer wording needs a larger array.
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
    std::snprintf(line, sizeof line,
                  "%.2f GHz (best of %zu chains of %" PRIu64
                  " dependent adds; in this run they and %zu chains of %" PRIu64 " agree within %.1f%%)",
                  verdict.ghz, samples.long_chains.seconds.size(), samples.long_chains.adds_per_chain,
                  samples.short_chains.seconds.size(), samples.short_chains.adds_per_chain,
                  verdict.worst() * kPercent);
    return line;
}

std::string mobility_note(const ClockMobility& mobility)
{
    // Each condition in clock_can_move has its own branch below, so `why` is not empty past this
    // point. A new condition there needs a branch here, or the note could give empty parentheses.
    if (!clock_can_move(mobility))
        return "";
    std::string why;
    // The separator goes before every reason but the first: turbo with schedutil reads "turbo, the
    // schedutil frequency governor".
    auto add = [&why](const std::string& reason) { why += (why.empty() ? "" : ", ") + reason; };
    if (!mobility.known)
        add("the system does not say it is fixed");
    if (mobility.shared_host)
        add("a virtual machine, whose host sets it");
    if (mobility.turbo)
        add("turbo");
    if (!mobility.governor.empty())
        add("the " + mobility.governor + " frequency governor");
    return "this core's clock can move (" + why
        + "): a reading at another moment may differ.\n"
          "To check, read it just before and just after the ladder's run, on the same core, and give "
          "--ghz a rate they agree on.";
}

ClockOutcome clock_outcome(const ClockSamples& samples, const ClockMobility& mobility)
{
    ClockVerdict verdict = judge_clock(samples);
    if (!verdict.steady())
        return {kUnsteadyStatus, "", "", unsteady_message(samples, verdict)};
    // The values follow ClockOutcome's field order: status, line, note, message. The line end is
    // added here because clock_line gives none.
    return {0, clock_line(samples, verdict) + "\n", mobility_note(mobility), ""};
}

std::string unsteady_message(const ClockSamples& samples, const ClockVerdict& verdict)
{
    char head[96];
    std::snprintf(head, sizeof head, "no clock rate: the chains disagree by more than %.0f%%\n",
                  kClockTolerance * kPercent);
    char gap[96];
    std::snprintf(gap, sizeof gap, "  the two lengths' best rates are %.1f%% apart\n",
                  verdict.length_gap * kPercent);
    // length_line's std::string makes this a string concatenation; `head` and `gap` are plain
    // arrays and could not be added to each other.
    return head + length_line(samples.long_chains, verdict.ghz, verdict.long_spread)
        + length_line(samples.short_chains, verdict.short_ghz, verdict.short_spread) + gap
        + "This core is shared with another process, or its clock changed during the run.\n"
          "Pin latladder-clock to a core nothing else runs on (taskset -c N latladder-clock) and run it "
          "again.";
}
