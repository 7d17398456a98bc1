// The programs as a user runs them: the real latladder where it ends at once,
// the same driver over a short ladder (small_ladder) where it measures.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/result_format.h"
#include "run_process.h"

namespace {

// Runs both programs as child processes through run_process and compares exit status, standard
// output and standard error with exact texts. expect_complete_run is the shared check for a ladder
// that went through to its prompt; the other tests state their expected output themselves. The
// statuses held to are 0 for a complete run, 1 for a refused option and 2 when output cannot be
// written or a block cannot be had.
const char* const kPrompt = "\nPress the ENTER key to continue...";

// The output of a complete small ladder of the given sizes: the header, one
// line per region with a latency, the prompt.
void expect_complete_run(const ProcessResult& run, const std::vector<std::string>& sizes)
{
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    std::string expected_start = "Region,Latency (ns)\n";
    ASSERT_EQ(run.out.substr(0, expected_start.size()), expected_start) << run.out;
    // `at` stands at the start of the next unread line, so after the loop only the prompt may be
    // left; a region too many shows up there.
    size_t at = expected_start.size();
    for (const std::string& size : sizes) {
        size_t end = run.out.find('\n', at);
        // An ASSERT leaves only this function, so a caller's loop still goes on to its next case.
        ASSERT_NE(end, std::string::npos) << run.out;
        std::string line = run.out.substr(at, end - at);
        // The comma is part of the comparison, or size 2 would also accept a line that starts with
        // 2048.
        ASSERT_EQ(line.substr(0, size.size() + 1), size + ",") << line;
        // In the form latladder writes, which reads back to the same text.
        double ns = std::strtod(line.c_str() + size.size() + 1, nullptr);
        // strtod stops quietly at trailing text; formatting the number again and comparing the
        // whole line catches it.
        EXPECT_EQ(line, result_line(std::stoi(size), ns));
        EXPECT_GT(ns, 0.0) << line;
        at = end + 1;
    }
    EXPECT_EQ(run.out.substr(at), kPrompt);
}

}  // namespace

TEST(CommandLine, AnOptionIsRefusedBeforeAnythingIsMeasured)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Only the first letter refused is named, so "-ab" reports a, and the second dash of "--x"
    // counts as a letter itself.
    const std::vector<Case> cases = {
        {{"-x"}, "Unknown option 'x' provided.\n"},
        {{"-ab"}, "Unknown option 'a' provided.\n"},
        {{"--x"}, "Unknown option '-' provided.\n"},
        {{"-h", "run.csv"}, "Unknown option 'h' provided.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {LATLADDER_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult run = run_process(argv);
        EXPECT_EQ(run.exit_status, 1) << c.args[0];
        EXPECT_EQ(run.out, c.message);
        EXPECT_EQ(run.err, "");
    }
}

TEST(CommandLine, WordsAfterWhichScanningStopsRunTheLadder)
{
    // "-x" is harmless here because "--" or a first plain word ends the scan before it.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-"}, {"--"}, {"--", "-x"}, {"run.csv"}, {"run.csv", "-x"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {SMALL_LADDER_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
        expect_complete_run(run_process(argv), {"2", "4", "8"});
    }
}

TEST(CommandLine, TheClosingWaitEndsOnACharacterOrEndOfInput)
{
    ProcessOptions enter;
    enter.stdin_text = "\n";
    ProcessOptions at_end;  // standard input from /dev/null
    for (const ProcessOptions& options : {enter, at_end}) {
        ProcessResult run = run_process({SMALL_LADDER_BIN}, options);
        expect_complete_run(run, {"2", "4", "8"});
    }
}

TEST(CommandLine, OutputThatCannotBeWrittenFailsAtOnce)
{
    ProcessOptions to_full;
    // /dev/full opens normally, but each write to it fails with ENOSPC, which gives the message
    // its ending.
    to_full.stdout_path = "/dev/full";
    for (const char* program : {LATLADDER_BIN, SMALL_LADDER_BIN}) {
        ProcessResult run = run_process({program}, to_full);
        EXPECT_EQ(run.exit_status, 2) << program;
        EXPECT_EQ(run.err, "latladder: cannot write to standard output: No space left on device\n");
    }
    // A refusal that cannot be written is still a refusal, and says why.
    ProcessResult refused = run_process({LATLADDER_BIN, "-x"}, to_full);
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err, "latladder: cannot write to standard output: No space left on device\n");
}

#ifndef LATLADDER_SANITIZE
TEST(CommandLine, ABlockThatCannotBeObtainedEndsTheRunKeepingWhatWasMeasured)
{
    if (!process_memory_limit_enforced())
        GTEST_SKIP() << "this system does not hold a program to a memory limit";
    ProcessOptions limited;
    // 1048576 KiB is 1 GiB, four times the 256 MiB limit below, so 2 and 4 are measured, the third
    // block fails and 8 is not reached.
    limited.env = {{"LATLADDER_TEST_SIZES", "2,4,1048576,8"}};
    limited.address_space_limit = 256ul << 20;
    ProcessResult run = run_process({SMALL_LADDER_BIN}, limited);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "latladder: cannot allocate 1048576 KiB for the region test\n");
    EXPECT_TRUE(run.out.starts_with("Region,Latency (ns)\n2,")) << run.out;
    EXPECT_NE(run.out.find("\n4,"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("1048576"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Press"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("\n")) << run.out;
}
#endif
