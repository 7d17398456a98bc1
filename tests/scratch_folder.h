// Command-line tests of latladder-plot and latladder-report: a scratch
// folder of each test's own, files in it, and the programs run on them.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.h"

// A real run of latladder, as it wrote it.
inline const std::string kRealRun = std::string(TEST_DATA_DIR) + "/zen3-run.csv";

class ScratchFolder : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path()
            / ("latladder-test-" + std::to_string(getpid()) + "-"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string file(const std::string& name, const std::string& text)
    {
        std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
};

#ifdef PLOT_BIN
class PlotFolder : public ScratchFolder {
protected:
    static ProcessResult plot(std::vector<std::string> args, const ProcessOptions& options = {})
    {
        args.insert(args.begin(), PLOT_BIN);
        return run_process(args, options);
    }
};
#endif
