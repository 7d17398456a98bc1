// The fleet tests' scratch folder: model fleets written as files, and both
// companions run on them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model_fleet.h"
#include "run_process.h"
#include "scratch_folder.h"

// Writes a fleet's runs to CSV files in a scratch folder and runs either companion program as a
// child process with its output captured. The paths from fleet_files go behind the options through
// with, and report or plot then puts its program's path in front.
class FleetCommand : public ScratchFolder {
protected:
    static ProcessResult report(std::vector<std::string> args, const ProcessOptions& options = {})
    {
        args.insert(args.begin(), REPORT_BIN);
        return run_process(args, options);
    }
    static ProcessResult plot(std::vector<std::string> args, const ProcessOptions& options = {})
    {
        args.insert(args.begin(), PLOT_BIN);
        return run_process(args, options);
    }
    // The runs as files FOLDER/nodeNN.csv in the scratch folder; their paths.
    std::vector<std::string> fleet_files(const std::vector<std::string>& runs,
                                         const std::string& folder = "results")
    {
        std::filesystem::create_directories(folder_ / folder);
        std::vector<std::string> paths;
        for (size_t i = 0; i < runs.size(); ++i) {
            // Padded to two digits: index 0 gives node01.csv and index 9 gives node10.csv, so
            // names sort in machine order up to 99.
            std::string name = "node" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + ".csv";
            std::string relative = folder;
            relative += '/';
            relative += name;
            paths.push_back(file(relative, runs[i]));
        }
        return paths;
    }
    static std::vector<std::string> with(std::vector<std::string> front,
                                         const std::vector<std::string>& files)
    {
        front.insert(front.end(), files.begin(), files.end());
        return front;
    }
};

// Indices count from 0, so fleet_files writes these machines as node17.csv and node33.csv;
// model_fleet plants both only in a fleet of at least 33.
inline const std::vector<std::pair<size_t, Planted>> kTwoPlanted = {{16, Planted::kSlowMemory},
                                                                    {32, Planted::kQuarterL3}};
