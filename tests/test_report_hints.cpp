// The commands latladder-report suggests for memory's own latency: as the
// user types them where they stand, with their own files, never the
// command they have just run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/huge_page_hint.h"
#include "run_process.h"

namespace {

struct HintCase {
    const char* what;
    HintPlace place;
    std::vector<std::string> files;
    std::string expected;
};

// The last line of the report's text.
std::string last_line(const std::string& out)
{
    size_t end = out.find_last_not_of('\n');
    size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

// The folder of the program as it was started, with its separator.
std::string folder_of(const std::string& program)
{
    return program.substr(0, program.find_last_of("/\\") + 1);
}

}  // namespace

TEST(ReportHints, AHugePageRunGoesBesideTheUsersOwnRun)
{
    const HintCase cases[] = {
        {"run from the build folder, with the capacities given",
         {"build/", CapacitySource::kGiven, {48, 1024, 32768}},
         {"run.csv"},
         "taskset -c N build/latladder-huge </dev/null | tee huge.csv (N a quiet core, the one run.csv ran "
         "on), then build/latladder-report --cache-sizes 48K,1M,32M run.csv huge.csv --huge-pages huge"},
        {"an installed copy, this machine's caches, a file in a folder with a space",
         {"", CapacitySource::kMachine, {}},
         {"results/node 7.csv"},
         "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one "
         "'results/node 7.csv' ran on), then latladder-report --caches 'results/node 7.csv' huge.csv "
         "--huge-pages huge"},
        {"a run called huge.csv keeps its name",
         {"./", CapacitySource::kCurve, {}},
         {"huge.csv"},
         "taskset -c N ./latladder-huge </dev/null | tee huge-pages.csv (N a quiet core, the one huge.csv "
         "ran on), then ./latladder-report huge.csv huge-pages.csv --huge-pages huge"},
        {"a file whose name holds a line end, a tab, a quote and a C1 control: in $'...', as text",
         {"", CapacitySource::kCurve, {}},
         {"a\nb\t'c\\\xC2\x85.csv"},
         "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one "
         "$'a\\nb\\t\\'c\\\\\\xc2\\x85.csv' ran on), then latladder-report $'a\\nb\\t\\'c\\\\\\xc2\\x85.csv' "
         "huge.csv --huge-pages huge"},
        {"several series, or standard input: no run is named",
         {"build/", CapacitySource::kGiven, {32, 512}},
         {},
         "taskset -c N build/latladder-huge </dev/null | tee huge.csv (N a quiet core, the one the machine's "
         "4 KiB run ran on), then give build/latladder-report huge.csv --huge-pages huge after that run"},
    };
    for (const HintCase& c : cases)
        EXPECT_EQ(huge_page_commands(c.place, "run", c.files), c.expected) << c.what;
    // Several runs of one machine stay one series beside the huge-page run.
    EXPECT_EQ(
        huge_page_commands({"", CapacitySource::kCurve, {}}, "vm", {"vm-1.csv", "vm-2.csv"}),
        "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one its runs ran on), "
        "then latladder-report --series vm vm-1.csv vm-2.csv --series huge huge.csv --huge-pages huge");
    EXPECT_EQ(huge_page_commands({"", CapacitySource::kCurve, {}}, "in", {"-"}),
              huge_page_commands({"", CapacitySource::kCurve, {}}, "", {}));
}

TEST(ReportHints, ARefusedPairGetsANewPairBackToBackMergedWithItsRuns)
{
    const HintPlace place{"build/", CapacitySource::kGiven, {32, 512, 8192}};
    EXPECT_EQ(
        new_pair_commands(place, "4k", {"4k.csv"}, "huge", {"huge.csv"}),
        "a new run of each, back to back on one quiet core N: taskset -c N build/latladder </dev/null | "
        "tee 4k-2.csv; taskset -c N build/latladder-huge </dev/null | tee huge-2.csv; then merge them "
        "with the runs there are: build/latladder-report --cache-sizes 32K,512K,8M --series 4k 4k.csv "
        "4k-2.csv --series huge huge.csv huge-2.csv --huge-pages huge");
    // Runs merged already: the new one takes the next free name.
    std::string again =
        new_pair_commands({"", CapacitySource::kCurve, {}}, "m", {"m.csv", "m-2.csv"}, "h", {"data/h"});
    EXPECT_NE(again.find("| tee m-3.csv;"), std::string::npos) << again;
    EXPECT_NE(again.find("| tee data/h-2;"), std::string::npos) << again;
    EXPECT_NE(again.find(": latladder-report --series m m.csv m-2.csv m-3.csv --series h data/h data/h-2 "
                         "--huge-pages h"),
              std::string::npos)
        << again;
}

TEST(ReportHints, TheReportNamesItselfAsInvokedAndOnlyFilesGiven)
{
    const std::string report = REPORT_BIN, programs = folder_of(REPORT_BIN);
    const std::string small = std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv";
    const std::string huge = std::string(TEST_DATA_DIR) + "/epyc-f23-huge-pages.csv";
    const std::string other = std::string(TEST_DATA_DIR) + "/epyc-f26-huge-pages.csv";

    ProcessResult one = run_process({report, "--cache-sizes", "32K,512K,8M", small});
    ASSERT_EQ(one.exit_status, 0) << one.err;
    EXPECT_NE(last_line(one.out).find(": taskset -c N " + programs
                                      + "latladder-huge </dev/null | tee huge.csv"
                                        " (N a quiet core, the one "
                                      + small + " ran on), then " + programs
                                      + "latladder-report --cache-sizes 32K,512K,8M " + small
                                      + " huge.csv --huge-pages huge"),
              std::string::npos)
        << one.out;

    // Two series, no pair: the hint names no run.
    ProcessResult two = run_process({report, small, other});
    ASSERT_EQ(two.exit_status, 0) << two.err;
    EXPECT_EQ(last_line(two.out).find("run.csv"), std::string::npos) << two.out;
    EXPECT_NE(last_line(two.out).find("latladder-report huge.csv --huge-pages huge after that run"),
              std::string::npos)
        << two.out;

    // A pair refused (two machines): not the command just run, but a new
    // pair, back to back, merged with these runs.
    ProcessResult refused = run_process({report, small, other, "--huge-pages", "epyc-f26-huge-pages"});
    ASSERT_EQ(refused.exit_status, 0) << refused.err;
    std::string advice = last_line(refused.out);
    EXPECT_NE(advice.find("back to back on one quiet core N: taskset -c N " + programs + "latladder "),
              std::string::npos)
        << advice;
    EXPECT_NE(advice.find("--series epyc-f23-4k-pages " + small + " "), std::string::npos) << advice;
    EXPECT_NE(advice.find("--series epyc-f26-huge-pages " + other + " "), std::string::npos) << advice;
    EXPECT_EQ(advice.find(small + " " + other + " --huge-pages"), std::string::npos) << advice;

    // A pair accepted needs no command.
    ProcessResult paired = run_process({report, small, huge, "--huge-pages", "epyc-f23-huge-pages"});
    ASSERT_EQ(paired.exit_status, 0) << paired.err;
    EXPECT_EQ(last_line(paired.out).find("taskset"), std::string::npos) << paired.out;
}
