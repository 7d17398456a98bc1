// latladder-loaded as a user runs it, on a small region with few loads and
// small buffers: its CSV, its progress and its command line.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "latladder_loaded/loaded_cores.h"
#include "loaded_row_form.h"
#include "run_process.h"

namespace {

const std::vector<std::string> kQuick = {
    LATLADDER_LOADED_BIN, "--region", "64K", "--loads", "200000", "--buffer", "64K", "--warm-up-ms", "0"};

// A newline at the end adds no empty line, and empty text gives no lines at all. The counts of 16
// below rest on this: one line ahead of 15 steps.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(LoadedCommand, WritesTheHeaderAndOneRowAStepWithProgressForEach)
{
    if (affinity_cores().size() < 2)
        GTEST_SKIP() << "one usable core: the run is refused";
    ProcessResult run = run_process(kQuick);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::vector<std::string> rows = lines_of(run.out);
    // Asserted and not just expected, because the loop below indexes rows up to 15.
    ASSERT_EQ(rows.size(), 16u) << run.out;
    EXPECT_EQ(rows[0], "Mix,Delay,Load threads,Bandwidth (GB/s),Latency (ns)");
    std::string loads = std::to_string(affinity_cores().size() - 1);
    const std::vector<std::string> steps = {
        "idle,-,0",       "read,0",          "read,100",        "read,300",         "read,1000",
        "read,3000",      "read,10000",      "read,30000",      "read-write,0",     "read-write,100",
        "read-write,300", "read-write,1000", "read-write,3000", "read-write,10000", "read-write,30000"};
    // A step's threads may all be kept off their cores during so short a
    // walk on a busy machine, but not those of every step.
    double drawn = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string& row = rows[i + 1];
        // rfind with position 0 looks at the start of the row alone. The added comma matters:
        // without it "read,100" would also match a row of delay 1000.
        EXPECT_EQ(row.rfind(steps[i] + ",", 0), 0u) << row;
        LoadedRowForm form = loaded_row_form(row);
        EXPECT_TRUE(form.ok) << row;
        if (i == 0) {
            // The idle step must show no load threads and a bandwidth of exactly 0.00; only its
            // latency is left open.
            EXPECT_EQ(row.rfind("idle,-,0,0.00,", 0), 0u) << row;
        } else {
            EXPECT_EQ(form.threads, loads) << row;
            // The largest bandwidth of the loaded steps is kept, so one step that drew something
            // is enough for the check after the loop.
            drawn = std::max(drawn, form.bandwidth_gbs);
        }
    }
    EXPECT_GT(drawn, 0.0) << run.out;
    std::vector<std::string> progress = lines_of(run.err);
    // One line describes the plan before the steps, so progress[n] is the line of step n.
    ASSERT_EQ(progress.size(), 16u) << run.err;
    // Only the beginning is compared, because what follows the chase's core depends on the
    // machine's siblings and core count.
    EXPECT_EQ(progress[0].rfind(
                  "latladder-loaded: the chase on core " + std::to_string(affinity_cores().front()), 0),
              0u)
        << progress[0];
    EXPECT_NE(progress[0].find(", each over a buffer of its own of 64K; the chase over 64K, 15 steps"),
              std::string::npos)
        << progress[0];
    EXPECT_EQ(progress[1].rfind("latladder-loaded: step 1 of 15, idle: 0.00 GB/s, ", 0), 0u) << progress[1];
    EXPECT_EQ(progress[15].rfind("latladder-loaded: step 15 of 15, read-write delay 30000: ", 0), 0u)
        << progress[15];
}

TEST(LoadedCommand, MistakesOnTheCommandLineAreNamed)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // These cover a value off the ladder, a size out of range, a count of zero, an unknown option
    // and a stray argument.
    const Case cases[] = {
        {{"--region", "3K"},
         "option --region: 3K is not one of the ladder's regions (2K to 1G, such as 64M, 256M or 1G)"},
        {{"--buffer", "6K"}, "option --buffer: 6K is not a size of 4K to 64G in whole 4K, such as 128M"},
        {{"--loads", "0"}, "option --loads: 0 is not a number of loads from 1"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"run.csv"}, "unexpected argument run.csv"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {LATLADDER_LOADED_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessResult run = run_process(argv);
        // 64 is the conventional exit status for a usage error (EX_USAGE), and differs from the 2
        // given when the machine has too few cores.
        EXPECT_EQ(run.exit_status, 64) << c.message;
        // Standard output carries the CSV, so a mistake must leave it empty and speak on standard
        // error.
        EXPECT_EQ(run.out, "") << c.message;
        // Only the first line is compared, so more help may follow it. at(0) throws when there is
        // no line, which fails the test instead of reading past the end.
        EXPECT_EQ(lines_of(run.err).at(0), "latladder-loaded: " + c.message);
    }
}
