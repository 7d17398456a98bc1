// latladder-report on loaded files: the figures on made-up rows, and the
// program on a real run of machine D.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/loaded_figures.h"
#include "report/loaded_file.h"
#include "report/loaded_report.h"
#include "run_process.h"

namespace {

// Builds a row as the reader would: -1 is the delay of the idle step, which has 0 load threads
// where the others have 7.
LoadedRow step(const std::string& mix, long delay, double gbs, double ns)
{
    return {mix, delay, mix == "idle" ? 0u : 7u, gbs, ns, 0};
}

const std::string kLoadedRun = std::string(TEST_DATA_DIR) + "/loaded-epyc-f26.csv";

}  // namespace

TEST(LoadedFigures, ThePeakAndTheKneeAreTheStepsThatCarryThem)
{
    // Out of order and not monotonic, as a busy machine's rows are: the
    // peak is the highest bandwidth, the knee the lowest bandwidth whose
    // latency is twice the idle one (200 ns) or more, not the first such row.
    const std::vector<LoadedRow> rows = {
        step("idle", -1, 0, 100),       step("read", 0, 150, 320),        step("read", 100, 160, 250),
        step("read", 300, 120, 200),    step("read", 1000, 60, 190),      step("read", 3000, 20, 120),
        step("read-write", 0, 90, 180), step("read-write", 100, 95, 170),
    };
    LoadedFigures figures = loaded_figures(rows);
    // The idle step is optional and is dereferenced next, so its absence has to stop the test.
    ASSERT_TRUE(figures.idle);
    EXPECT_EQ(figures.idle->latency_ns, 100);
    ASSERT_EQ(figures.mixes.size(), 2u);
    const MixFigures& read = figures.mixes[0];
    EXPECT_EQ(read.mix, "read");
    // The peak is 160 GB/s at delay 100, although delay 0 puts no pause between the loads: the
    // bandwidth decides, not the delay.
    EXPECT_EQ(read.peak.delay, 100);
    EXPECT_EQ(read.peak.bandwidth_gbs, 160);
    EXPECT_EQ(read.peak.latency_ns, 250);
    // Three read steps reach 200 ns, at 150, 160 and 120 GB/s, and the knee is the one at 120. The
    // step at 60 GB/s has 190 ns and falls short.
    ASSERT_TRUE(read.knee);
    EXPECT_EQ(read.knee->delay, 300);  // 200 ns reaches twice the idle: at, not only above
    EXPECT_EQ(read.knee->bandwidth_gbs, 120);
    // The slowest step is chosen by latency alone: 320 ns at delay 0, which is neither the peak
    // nor the knee.
    EXPECT_EQ(read.slowest.delay, 0);
    const MixFigures& both = figures.mixes[1];
    EXPECT_EQ(both.peak.delay, 100);
    // The highest read-write latency is 180 ns, below 200, so this mix has no knee while its peak
    // and slowest step are still given.
    EXPECT_FALSE(both.knee);
    EXPECT_EQ(both.slowest.latency_ns, 180);
}

TEST(LoadedFigures, WithoutAnIdleStepThereIsNoKnee)
{
    // Even 900 ns makes no knee here, because there is no idle latency to double. The peak needs
    // none and is still found.
    LoadedFigures figures = loaded_figures({step("read", 0, 150, 900), step("read", 100, 100, 800)});
    EXPECT_FALSE(figures.idle);
    ASSERT_EQ(figures.mixes.size(), 1u);
    EXPECT_EQ(figures.mixes[0].peak.delay, 0);
    EXPECT_FALSE(figures.mixes[0].knee);
}

TEST(LoadedFigures, RunsOfOneMachineMergeAsEachStepsMedian)
{
    std::vector<LoadedRow> merged = merge_loaded_runs({
        {step("idle", -1, 0, 100), step("read", 0, 150, 300)},
        {step("idle", -1, 0, 110), step("read", 0, 130, 280), step("read", 100, 90, 200)},
        {step("idle", -1, 0, 140), step("read", 0, 170, 400)},
    });
    ASSERT_EQ(merged.size(), 3u);
    // The middle of 100, 110 and 140; a mean would give about 117.
    EXPECT_EQ(merged[0].latency_ns, 110);
    // The middle of 150, 130 and 170 GB/s; the latency below is likewise the middle of 300, 280
    // and 400 ns.
    EXPECT_EQ(merged[1].bandwidth_gbs, 150);
    EXPECT_EQ(merged[1].latency_ns, 300);
    // A step that just one run has is kept with that run's values, not dropped.
    EXPECT_EQ(merged[2].delay, 100);
    EXPECT_EQ(merged[2].latency_ns, 200);
}

TEST(LoadedFile, RowsAreReadAndWhatIsNoRowIsNamed)
{
    const std::string header = "Mix,Delay,Load threads,Bandwidth (GB/s),Latency (ns)\n";
    // The idle delay "-" is read as -1, a carriage return before the newline does no harm, and the
    // "sum" line is passed over without an error.
    LoadedFile good = parse_loaded_file(
        header + "idle,-,0,0.00,181.5\r\nsum == 0 (?)\nread,100,7,120.07,271.35\n", "l.csv");
    ASSERT_EQ(good.error, "");
    ASSERT_EQ(good.rows.size(), 2u);
    EXPECT_EQ(good.rows[0].delay, -1);
    EXPECT_EQ(good.rows[1].delay, 100);
    EXPECT_EQ(good.rows[1].threads, 7u);
    EXPECT_EQ(good.rows[1].bandwidth_gbs, 120.07);
    EXPECT_EQ(good.rows[1].line, 4);
    // One fault to a row: idle with a delay, read without one, an unknown mix, a field too few, a
    // field too many, a negative bandwidth, a latency of zero, and a loaded step with no threads.
    const char* const bad[] = {"idle,0,0,0.00,181.5", "read,-,7,1,2",  "write,0,7,1,2", "read,0,7,1",
                               "read,0,7,1,2,",       "read,0,7,-1,2", "read,0,7,1,0",  "read,0,0,1,2"};
    for (const char* row : bad)
        EXPECT_EQ(
            parse_loaded_file(header + row + "\n", "l.csv").error,
            "l.csv:2: not a step's row (idle, read or read-write, the delay, the load threads, GB/s and ns)")
            << row;
    // Mix and delay identify a step, so a different latency does not make the second row a new
    // one. The message gives both lines.
    EXPECT_EQ(parse_loaded_file(header + "read,0,7,1,2\nread,0,7,1,3\n", "l.csv").error,
              "l.csv:3: a second row of the step on line 2");
    // A header alone is an error too, and has no line number because no line is at fault.
    EXPECT_EQ(parse_loaded_file(header, "l.csv").error, "l.csv: no step's row");
}

TEST(LoadedReportCommand, GivesTheFiguresWithTheStepsThatCarryThem)
{
    ProcessResult run = run_process({REPORT_BIN, kLoadedRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Twice the idle 169.27 ns is 338.54 ns. The highest read latency, 336.72 ns, just misses it,
    // hence the dashes; read-write reaches 350.88 ns at its peak step, so there peak and knee are
    // the same. The table rounds to one decimal where the sentences keep two.
    EXPECT_EQ(
        run.out,
        "series           mix         idle ns  peak GB/s  ns at peak  knee GB/s  ns at knee\n"
        "loaded-epyc-f26  read          169.3      203.2       297.0          -           -\n"
        "loaded-epyc-f26  read-write    169.3      295.5       350.9      295.5       350.9\n"
        "\n"
        "loaded-epyc-f26: idle 169.27 ns (the idle step)\n"
        "loaded-epyc-f26, read: peak 203.23 GB/s at 297.02 ns (read delay 0); no knee: no step reaches "
        "twice the idle latency, 338.54 ns (the highest, 336.72 ns, at read delay 300)\n"
        "loaded-epyc-f26, read-write: peak 295.47 GB/s at 350.88 ns (read-write delay 100); the latency "
        "first reaches twice the idle one at 295.47 GB/s, 350.88 ns (read-write delay 100)\n");
}

TEST(LoadedReportCommand, MachinesComparedAndLadderOptionsAndFilesRefused)
{
    // Series b is given the same run twice, and the median of equal runs is the run itself. Its
    // figures must therefore equal those of a, and both stand at 1.00x of the median.
    ProcessResult two = run_process({REPORT_BIN, "--format", "csv", "--series", "a", kLoadedRun, "--series",
                                     "b", kLoadedRun, kLoadedRun});
    ASSERT_EQ(two.exit_status, 0) << two.err;
    EXPECT_EQ(two.out,
              "series,mix,idle ns,peak GB/s,ns at peak,knee GB/s,ns at knee,idle vs median,peak vs median\n"
              "a,read,169.3,203.2,297.0,-,-,1.00x,1.00x\n"
              "a,read-write,169.3,295.5,350.9,295.5,350.9,1.00x,1.00x\n"
              "b,read,169.3,203.2,297.0,-,-,1.00x,1.00x\n"
              "b,read-write,169.3,295.5,350.9,295.5,350.9,1.00x,1.00x\n");
    ProcessResult regions = run_process({REPORT_BIN, "--regions", kLoadedRun});
    // As with the plot, an option for ladder files ends with 64, and the mixture of files below
    // ends with 2.
    EXPECT_EQ(regions.exit_status, 64);
    EXPECT_EQ(regions.err.substr(0, regions.err.find('\n')),
              "latladder-report: --regions reads a ladder's files, not loaded files such as " + kLoadedRun);
    std::string ladder = std::string(TEST_DATA_DIR) + "/epyc-f26-4k-pages.csv";
    ProcessResult mixed = run_process({REPORT_BIN, kLoadedRun, ladder});
    EXPECT_EQ(mixed.exit_status, 2);
    EXPECT_EQ(mixed.err,
              "latladder-report: " + ladder + ": not a loaded file (latladder-loaded's), as " + kLoadedRun
                  + " is\n");
}

TEST(LoadedReportFormat, EachMachineAgainstTheMachinesMedian)
{
    // Idle 100, 150 and 200 ns, peaks 60, 90 and 120 GB/s: the middle
    // machine is the median of both.
    std::vector<LoadedMachine> machines;
    const char* const names[] = {"m10", "m15", "m20"};
    for (int i = 0; i < 3; ++i) {
        // The scale runs 1.0, 1.5, 2.0 and applies to the idle latency and the peak, while the
        // loaded latency stays at 300 ns.
        double scale = 1.0 + 0.5 * i;
        machines.push_back(
            {names[i], 1,
             loaded_figures({step("idle", -1, 0, 100 * scale), step("read", 0, 60 * scale, 300)})});
    }
    // 300 ns is a knee for m10 (200 needed) and just so for m15 (exactly 300), but not for m20,
    // which needs 400. The ratios are against the middle machine: 100 / 150 is 0.67x and 200 / 150
    // is 1.33x, and the peaks 60 and 120 over 90 give the same.
    EXPECT_EQ(format_loaded_report(machines, ReportFormat::kCsv),
              "series,mix,idle ns,peak GB/s,ns at peak,knee GB/s,ns at knee,idle vs median,peak vs median\n"
              "m10,read,100.0,60.0,300.0,60.0,300.0,0.67x,0.67x\n"
              "m15,read,150.0,90.0,300.0,90.0,300.0,1.00x,1.00x\n"
              "m20,read,200.0,120.0,300.0,-,-,1.33x,1.33x\n");
}

TEST(LoadedReportCommand, AFileThatCannotBeReadOrParsedEndsTheRunNamingIt)
{
    // The header is borrowed from the real run, so the row after it is the one thing wrong with
    // the bad file.
    std::ifstream run(kLoadedRun);
    std::string header;
    std::getline(run, header);
    const std::string bad = ::testing::TempDir() + "loaded-bad-row.csv";
    // The unnamed stream is closed at the end of this statement, so the row is in the file before
    // the program opens it.
    std::ofstream(bad) << header << "\nread,0,7,not a number,2\n";
    const std::string missing = ::testing::TempDir() + "loaded-missing.csv";
    for (const std::string& second : {bad, missing}) {
        ProcessResult r = run_process({REPORT_BIN, kLoadedRun, second});
        EXPECT_EQ(r.exit_status, 2) << second;
        EXPECT_NE(r.err.find(second == bad ? "loaded-bad-row.csv:2:" : "loaded-missing.csv"),
                  std::string::npos)
            << r.err;
        // The first file is good, yet nothing is printed for it: a failure in a later file leaves
        // no partial report.
        EXPECT_EQ(r.out, "") << second;
    }
}
