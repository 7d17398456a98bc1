/*
 * Checks the clock-rate program layer by layer: the add chain, the schedule that times it, the
 * arithmetic, the verdict, the text, the command line and the built binary. The verdict and text
 * tests feed invented timings through samples() into judge_clock, whose verdict goes on to
 * clock_line, unsteady_message or clock_outcome, so their expected figures do not depend on the
 * machine. What can move a clock is tested apart, on a made-up tree of system files. Where real
 * chains run, the tests hold under any load: they check counts, or accept either a rate or a
 * refusal.
 */
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "latladder_clock/add_chain.h"
#include "latladder_clock/chain_timing.h"
#include "latladder_clock/clock_judgement.h"
#include "latladder_clock/clock_line.h"
#include "latladder_clock/clock_mobility.h"
#include "latladder_clock/clock_options.h"
#include "latladder_clock/clock_rate.h"
#include "run_process.h"

namespace {

// Chains of `adds` adds that took `seconds` times each factor.
ChainTimes chains(uint64_t adds, double seconds, const std::vector<double>& factors)
{
    // The seconds start empty and gain one entry for each factor, so the number of factors is the
    // number of chains.
    ChainTimes times{adds, {}};
    for (double factor : factors)
        times.seconds.push_back(seconds * factor);
    return times;
}

// Nine long chains at `long_ghz` and ninety short ones at `short_ghz`, each
// length spread as its factors say (repeated to the count).
ClockSamples samples(double long_ghz, const std::vector<double>& long_factors, double short_ghz,
                     const std::vector<double>& short_factors)
{
    // The factors are reused in turn by the modulo, so neither list may be empty. Repetition
    // decides the median: three factors over nine long chains give three of each, and the fifth
    // shortest is then the middle factor.
    std::vector<double> longs;
    std::vector<double> shorts;
    for (size_t i = 0; i < 9; ++i)
        longs.push_back(long_factors[i % long_factors.size()]);
    for (size_t i = 0; i < 90; ++i)
        shorts.push_back(short_factors[i % short_factors.size()]);
    // At g GHz a chain of 200000000 adds takes 0.2 / g seconds and one of 1000000 takes 0.001 / g:
    // at 3.2 GHz, 0.0625 s and 0.0003125 s. The stated rate is that of a chain with factor 1.0, so
    // each list needs a 1.0 as its smallest factor for the best rate to come out as given.
    return {chains(200000000, 0.2 / long_ghz, longs), chains(1000000, 0.001 / short_ghz, shorts)};
}

// A quiet length: over nine chains the sorted factors have 1.002 in the middle, a spread of 0.2%,
// far inside the 5% limit.
const std::vector<double> kTight = {1.0, 1.002, 1.001, 1.004, 1.003};

// Builds the mobility a test feeds in or expects; an empty governor means none that moves the
// clock.
ClockMobility core(bool known, bool shared_host, bool turbo, const std::string& governor)
{
    ClockMobility mobility;
    mobility.known = known;
    mobility.shared_host = shared_host;
    mobility.turbo = turbo;
    mobility.governor = governor;
    return mobility;
}

}  // namespace

TEST(ClockChain, PerformsTheAddsItStates)
{
    // Each add is of 1, so the register ends at the number of adds done.
    EXPECT_EQ(run_add_chain(0), 0u);
    EXPECT_EQ(run_add_chain(1), kAddsPerRound);
    // The result must grow by exactly kAddsPerRound a round, since the rate is computed from the
    // adds stated and not from a count taken while timing. A chain that dropped or folded rounds
    // would report a wrong clock.
    EXPECT_EQ(run_add_chain(1001), 1001 * kAddsPerRound);
}

// Short chains are counted per long chain: 3 long ones with 4 short ones each make 12. The adds
// per chain come from the rounds, 300 and 7, times kAddsPerRound. With no warm-up and so few
// rounds the test is quick.
TEST(ClockChain, TheScheduleRunsEachLengthItsNumberOfTimes)
{
    // Counts and lengths only: what the chains took is not judged here.
    ClockSamples run = measure_clock({.long_rounds = 300,
                                      .short_rounds = 7,
                                      .long_chains = 3,
                                      .short_chains_per_long = 4,
                                      .warm_up_seconds = 0});
    EXPECT_EQ(run.long_chains.adds_per_chain, 300 * kAddsPerRound);
    EXPECT_EQ(run.short_chains.adds_per_chain, 7 * kAddsPerRound);
    EXPECT_EQ(run.long_chains.seconds.size(), 3u);
    EXPECT_EQ(run.short_chains.seconds.size(), 12u);
}

TEST(ClockRate, AddsPerNanosecondShortestAndMedian)
{
    // Adds per nanosecond equal gigahertz because each add waits for the one before, at one cycle
    // each: 200000000 adds in 0.0625 s are 3.2 per nanosecond. The first count, 3000000000, also
    // needs more than 32 signed bits.
    EXPECT_DOUBLE_EQ(gigahertz(3000000000, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(gigahertz(200000000, 0.0625), 3.2);
    std::vector<double> seconds = {0.0712, 0.0653, 0.0641, 0.0698, 0.0655};
    EXPECT_EQ(shortest_time(seconds), 0.0641);

    struct Case {
        std::vector<double> seconds;
        double spread;
    };
    // The spread is the median time over the shortest, less 1. For {1.2, 1.0, 5.0, 1.1} the sorted
    // middle pair is 1.1 and 1.2; the lower gives 0.1.
    const std::vector<Case> cases = {
        {{2.0}, 0.0},
        {{1.0, 1.0, 1.0}, 0.0},
        {{1.3, 1.0, 1.1}, 0.1},             // the middle of three
        {{1.2, 1.0, 5.0, 1.1}, 0.1},        // the lower middle of four
        {{1.5, 1.02, 1.0, 9.0, 8.0}, 0.5},  // outliers do not move it
    };
    // A ratio such as 1.1 / 1.0 less 1 is not exactly 0.1 in binary, hence a tolerance here and
    // not equality.
    for (const Case& c : cases)
        EXPECT_NEAR(median_spread(c.seconds), c.spread, 1e-12) << c.seconds.size() << " chains";
}

// Three independent checks share one limit of 5%: the gap between the two lengths' best rates, and
// the median spread within each length. Each case says which of them must trip, so a check that
// answers for another's fault shows up.
TEST(ClockJudgement, AgreeingChainsGiveTheLongChainsRateAndOthersNone)
{
    struct Case {
        const char* what;
        ClockSamples samples;
        bool lengths_disagree;
        bool long_chains_spread;
        bool short_chains_spread;
    };
    // The cases sit on both sides of the limit: 2.853 against 3.0 GHz is a gap of 4.9%, 2.847 one
    // of 5.1%. The changed clock's nine long chains sort to three at 1.0, two at 1.07 and four
    // above, so the median is 7% off. One short chain in three at 1.9 leaves the median at 1.001,
    // so rare interruptions are tolerated.
    const std::vector<Case> cases = {
        {"a quiet core", samples(3.21, kTight, 3.215, kTight), false, false, false},
        {"a core shared half and half", samples(1.15, kTight, 2.31, kTight), true, false, false},
        {"long chains faster than short", samples(3.3, kTight, 3.0, kTight), true, false, false},
        {"4.9% apart is within", samples(2.853, kTight, 3.0, kTight), false, false, false},
        {"5.1% apart is not", samples(2.847, kTight, 3.0, kTight), true, false, false},
        {"a clock that changed under the long chains",
         samples(3.2, {1.0, 1.08, 1.07, 1.09, 1.0}, 3.2, kTight), false, true, false},
        {"a median long chain 4.9% above the shortest", samples(3.2, {1.049, 1.0, 1.049}, 3.2, kTight), false,
         false, false},
        {"short chains interrupted more often than not", samples(3.2, kTight, 3.2, {1.0, 1.07, 1.08}), false,
         false, true},
        {"one short chain interrupted in three", samples(3.2, kTight, 3.2, {1.0, 1.001, 1.9}), false, false,
         false},
        {"everything at once", samples(1.0, {1.0, 1.2, 1.1}, 2.0, {1.1, 1.0, 1.1}), true, true, true},
    };
    for (const Case& c : cases) {
        ClockVerdict verdict = judge_clock(c.samples);
        EXPECT_EQ(verdict.lengths_disagree, c.lengths_disagree) << c.what;
        EXPECT_EQ(verdict.long_chains_spread, c.long_chains_spread) << c.what;
        EXPECT_EQ(verdict.short_chains_spread, c.short_chains_spread) << c.what;
        // Steady means that none of the three checks tripped; a single one is enough to withhold
        // the rate.
        EXPECT_EQ(verdict.steady(), !c.lengths_disagree && !c.long_chains_spread && !c.short_chains_spread)
            << c.what;
    }

    // The reported rate is the long chains' best, 1.15, even where the short ones reach 2.3. The
    // gap is taken against the faster length, 1 - 1.15 / 2.3 = 0.5, and worst() is the largest of
    // the gap and the spreads, here 0.5 over 0.002.
    ClockVerdict shared = judge_clock(samples(1.15, kTight, 2.3, kTight));
    EXPECT_NEAR(shared.ghz, 1.15, 1e-9);
    EXPECT_NEAR(shared.short_ghz, 2.3, 1e-9);
    EXPECT_NEAR(shared.length_gap, 0.5, 1e-9);
    EXPECT_NEAR(shared.long_spread, 0.002, 1e-9);
    EXPECT_NEAR(shared.worst(), 0.5, 1e-9);
}

TEST(ClockLine, TheRateOrWhyThereIsNone)
{
    // The 0.3% in the line is the worst of the three figures: the gap of 3.21 to 3.22 GHz is
    // 0.31%, above the 0.2% spreads.
    ClockSamples quiet = samples(3.21, kTight, 3.22, kTight);
    EXPECT_EQ(
        clock_line(quiet, judge_clock(quiet)),
        "3.21 GHz (best of 9 chains of 200000000 dependent adds; in this run they and 90 chains of 1000000 "
        "agree within 0.3%)");

    // The nine long chains sort to three each at 1.0, 1.03 and 1.05, so the median is 3.0% slower.
    // The ninety short ones split 45 and 45, and the lower middle is a 1.0: hence 0.0%, not 0.3%.
    // The gap alone refuses this run.
    ClockSamples shared = samples(1.15, {1.0, 1.05, 1.03}, 2.3, {1.0, 1.003});
    EXPECT_EQ(unsteady_message(shared, judge_clock(shared)),
              "no clock rate: the chains disagree by more than 5%\n"
              "  9 chains of 200000000 adds: 1.15 GHz at best, the median 3.0% slower\n"
              "  90 chains of 1000000 adds: 2.30 GHz at best, the median 0.0% slower\n"
              "  the two lengths' best rates are 50.0% apart\n"
              "This core is shared with another process, or its clock changed during the run.\n"
              "Pin latladder-clock to a core nothing else runs on (taskset -c N latladder-clock) and run it "
              "again.");

    // The program gives the line (and the note where the clock can move), or
    // the message and status 3, never both.
    const ClockMobility host = core(true, true, false, "");
    ClockOutcome given = clock_outcome(quiet, host);
    EXPECT_EQ(given.status, 0);
    EXPECT_EQ(given.line, clock_line(quiet, judge_clock(quiet)) + "\n");
    EXPECT_EQ(given.note, mobility_note(host));
    EXPECT_EQ(given.message, "");
    EXPECT_EQ(clock_outcome(quiet, core(true, false, false, "")).note, "");
    // The host's clock can move here too, yet the note stays empty: it qualifies a rate, and a
    // refusal gives none.
    ClockOutcome refused = clock_outcome(shared, host);
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.line, "");
    EXPECT_EQ(refused.note, "");
    EXPECT_EQ(refused.message, unsteady_message(shared, judge_clock(shared)));
}

TEST(ClockLine, WhereTheClockCanMoveAReadingAtAnotherMomentMayDiffer)
{
    // Starts with the parenthesis that closes the one each case opens, so a case spells out just
    // its reasons.
    const std::string check =
        "): a reading at another moment may differ.\n"
        "To check, read it just before and just after the ladder's run, on the same core, "
        "and give --ghz a rate they agree on.";
    struct Case {
        const char* what;
        ClockMobility mobility;
        std::string note;  // "" for none
    };
    // Not knowing counts as movable: silence is kept for a clock the system shows to be fixed.
    // Several reasons are joined by commas, turbo before the governor.
    const std::vector<Case> cases = {
        {"a fixed clock", core(true, false, false, ""), ""},
        {"nothing known", core(false, false, false, ""),
         "this core's clock can move (the system does not say it is fixed" + check},
        {"a virtual machine", core(true, true, false, ""),
         "this core's clock can move (a virtual machine, whose host sets it" + check},
        {"turbo and a governor", core(true, false, true, "schedutil"),
         "this core's clock can move (turbo, the schedutil frequency governor" + check},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mobility_note(c.mobility), c.note) << c.what;
}

TEST(ClockMobility, WhatMovesTheClockIsReadFromTheSystemsFiles)
{
    using Files = std::vector<std::pair<std::string, std::string>>;  // path, text
    // Ends in a space inside the flags line, so that each case can append further flags and the
    // newline.
    const std::string flags = "processor\t: 0\nflags\t\t: fpu vme sse2 ";
    struct Case {
        const char* what;
        Files files;
        ClockMobility mobility;
    };
    // Core 3 is the one asked about. The performance and userspace governors leave the governor
    // empty, while schedutil is kept without its newline. The hypervisor flag must match as a
    // whole word, so hypervisorx does not count. no_turbo is inverted: 0 there means turbo on, as
    // 1 does in a boost file. A cpuinfo alone is enough for known.
    const std::vector<Case> cases = {
        {"nothing there", {}, core(false, false, false, "")},
        {"bare metal, a fixed clock",
         {{"proc/cpuinfo", flags + "avx2\n"},
          {"sys/devices/system/cpu/cpu3/cpufreq/scaling_governor", "performance\n"},
          {"sys/devices/system/cpu/cpufreq/boost", "0\n"}},
         core(true, false, false, "")},
        {"a virtual machine without cpufreq",
         {{"proc/cpuinfo", flags + "hypervisor avx2\n"}},
         core(true, true, false, "")},
        {"a flag of another name", {{"proc/cpuinfo", flags + "hypervisorx\n"}}, core(true, false, false, "")},
        {"schedutil, and boost on",
         {{"proc/cpuinfo", flags + "\n"},
          {"sys/devices/system/cpu/cpu3/cpufreq/scaling_governor", "schedutil\n"},
          {"sys/devices/system/cpu/cpufreq/boost", "1\n"}},
         core(true, false, true, "schedutil")},
        {"another core's governor is not this one's",
         {{"proc/cpuinfo", flags + "\n"},
          {"sys/devices/system/cpu/cpu0/cpufreq/scaling_governor", "powersave\n"}},
         core(true, false, false, "")},
        {"intel_pstate with turbo",
         {{"proc/cpuinfo", flags + "\n"},
          {"sys/devices/system/cpu/cpu3/cpufreq/scaling_governor", "userspace\n"},
          {"sys/devices/system/cpu/intel_pstate/no_turbo", "0\n"}},
         core(true, false, true, "")},
        {"a policy's own boost",
         {{"proc/cpuinfo", flags + "\n"}, {"sys/devices/system/cpu/cpu3/cpufreq/boost", "1\n"}},
         core(true, false, true, "")},
    };
    const std::filesystem::path top = std::filesystem::temp_directory_path()
        / ("latladder-clock-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (const Case& c : cases) {
        // Each case starts from an empty tree; a boost or governor file left by the case before
        // would change what is read.
        std::filesystem::remove_all(top);
        std::filesystem::create_directories(top);
        for (const auto& [path, text] : c.files) {
            // The cases' paths have no leading slash: joining an absolute path would discard top
            // and point at the real system files.
            std::filesystem::create_directories((top / path).parent_path());
            // The unnamed stream is closed at the end of this statement, so the text is on disk
            // before it is read back.
            std::ofstream(top / path) << text;
        }
        ClockMobility read = read_clock_mobility(top.string(), 3);
        EXPECT_EQ(read.known, c.mobility.known) << c.what;
        EXPECT_EQ(read.shared_host, c.mobility.shared_host) << c.what;
        EXPECT_EQ(read.turbo, c.mobility.turbo) << c.what;
        EXPECT_EQ(read.governor, c.mobility.governor) << c.what;
        EXPECT_EQ(clock_can_move(read),
                  c.mobility.shared_host || c.mobility.turbo || !c.mobility.known
                      || !c.mobility.governor.empty())
            << c.what;
    }
    // Reached after failed checks as well, because the loop uses EXPECT and not ASSERT, which
    // would return early and leave the tree behind.
    std::filesystem::remove_all(top);
}

// The first argument decides and later ones are not looked at: --help wins over a bad option after
// it, and a bad option is refused though --help follows.
TEST(ClockCommandLine, TakesOnlyHelpAndVersion)
{
    EXPECT_EQ(parse_clock_command({}).action, ClockAction::kMeasure);
    EXPECT_EQ(parse_clock_command({"-h"}).action, ClockAction::kHelp);
    EXPECT_EQ(parse_clock_command({"--help", "-x"}).action, ClockAction::kHelp);
    EXPECT_EQ(parse_clock_command({"--version", "--help"}).action, ClockAction::kVersion);
    // Abbreviations and doubled short options are refused, and so is a bare --, which is not taken
    // as an end of options.
    for (std::string refused : {"-x", "--hel", "--vers", "--", "-hh"}) {
        ClockCommand command = parse_clock_command({refused, "--help"});
        EXPECT_EQ(command.action, ClockAction::kUsageError) << refused;
        EXPECT_EQ(command.error, "unknown option " + refused);
    }
    // A lone dash counts as an argument, not as an option, so it gets the other message.
    for (std::string refused : {"3", "-"}) {
        ClockCommand command = parse_clock_command({refused});
        EXPECT_EQ(command.action, ClockAction::kUsageError) << refused;
        EXPECT_EQ(command.error, "unexpected argument " + refused);
    }
    EXPECT_EQ(parse_clock_command({""}).error, "unexpected argument '' (an empty argument)");
}

TEST(ClockProgram, HelpVersionAndMistakes)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out_start;
        std::string err_start;
    };
    // Status 64 is the usual code for a usage error (EX_USAGE). Help and version go to standard
    // output with status 0, mistakes to standard error. In the control-character case the expected
    // text holds a backslash and an n, not a line break.
    const std::vector<Case> cases = {
        {{"--help"}, 0, "usage: latladder-clock\n", ""},
        {{"--version"}, 0, "latladder-clock " LATLADDER_VERSION "\n", ""},
        {{"-x"},
         64,
         "",
         "latladder-clock: unknown option -x\nTry 'latladder-clock --help' for more information.\n"},
        {{"3"},
         64,
         "",
         "latladder-clock: unexpected argument 3\nTry 'latladder-clock --help' for more information.\n"},
        {{""},
         64,
         "",
         "latladder-clock: unexpected argument '' (an empty argument)\nTry 'latladder-clock --help' for more "
         "information.\n"},
        // A control character is shown escaped: it can forge no line.
        {{"a\nb\x1b[2J"},
         64,
         "",
         "latladder-clock: unexpected argument a\\nb\\x1b[2J\nTry 'latladder-clock --help' for more "
         "information.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {LATLADDER_CLOCK_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult run = run_process(argv);
        EXPECT_EQ(run.exit_status, c.status) << c.args[0];
        EXPECT_TRUE(run.out.starts_with(c.out_start)) << c.args[0] << ": " << run.out;
        EXPECT_TRUE(run.err.starts_with(c.err_start)) << c.args[0] << ": " << run.err;
        // Any string starts with an empty one, so the prefix checks above prove nothing for a
        // stream that should be silent; equality does.
        if (c.out_start.empty()) {
            EXPECT_EQ(run.out, "") << c.args[0];
        }
        if (c.err_start.empty()) {
            EXPECT_EQ(run.err, "") << c.args[0];
        }
    }
}

TEST(ClockProgram, AMeasurementGivesARateOrSaysWhyNot)
{
    // Whichever the machine's load decides (or an emulator's translation of
    // the chain); what it measured is not judged.
    ProcessResult run = run_process({LATLADDER_CLOCK_BIN});
    if (run.exit_status == 0) {
        // The note goes to standard error, which leaves standard output with the rate line alone
        // for whoever reads it.
        std::string note = mobility_note(this_core_mobility());
        EXPECT_EQ(run.err, note.empty() ? "" : "latladder-clock: " + note + "\n");
        double ghz = 0;
        // The scan takes at most 127 characters, leaving room for the terminating zero. Its set
        // holds the percent sign and closing parenthesis, so a tail such as 0.3%) is taken whole
        // and the scan stops at the newline; the line's ending is therefore checked separately.
        char tail[128] = {};
        ASSERT_EQ(std::sscanf(run.out.c_str(),
                              "%lf GHz (best of 9 chains of 200000000 dependent adds; in this run they and "
                              "90 chains of 1000000 agree within %127[0-9.%)]",
                              &ghz, tail),
                  2)
            << run.out;
        EXPECT_GT(ghz, 0) << run.out;
        EXPECT_TRUE(run.out.ends_with("%)\n")) << run.out;
    } else {
        // Status 3 is the one failure accepted here; a crash or any other status fails the test.
        // The message is checked at both ends, since the figures between them depend on the load.
        EXPECT_EQ(run.exit_status, 3) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("latladder-clock: no clock rate: the chains disagree")) << run.err;
        EXPECT_TRUE(run.err.ends_with("and run it again.\n")) << run.err;
    }
}
