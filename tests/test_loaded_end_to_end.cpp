// One real loaded run as the done line runs it: every step over the 1 GiB
// region, then its report.  No timing is judged: only that each step gives
// a row, that load threads drew in some of them, and that the report reads
// the file.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "latladder_loaded/loaded_cores.h"
#include "loaded_row_form.h"
#include "run_process.h"

TEST(LoadedEndToEnd, EveryStepOverTheLargestRegionAndItsReport)
{
    if (affinity_cores().size() < 2)
        GTEST_SKIP() << "one usable core: the run is refused";
    std::string path = testing::TempDir() + "loaded-end-to-end.csv";
    ProcessOptions options;
    options.stdout_path = path;
    ProcessResult run = run_process({LATLADDER_LOADED_BIN}, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Mix,Delay,Load threads,Bandwidth (GB/s),Latency (ns)");
    int rows = 0;
    double most = 0;
    for (; std::getline(in, line); ++rows) {
        LoadedRowForm form = loaded_row_form(line);
        ASSERT_TRUE(form.ok) << line;
        most = std::max(most, form.bandwidth_gbs);
    }
    EXPECT_EQ(rows, 15);
    EXPECT_GT(most, 0.0);
    ProcessResult report = run_process({LATLADDER_REPORT_BIN, path});
    EXPECT_EQ(report.exit_status, 0) << report.err;
    EXPECT_NE(report.out.find(": idle "), std::string::npos) << report.out;
    std::remove(path.c_str());
}
