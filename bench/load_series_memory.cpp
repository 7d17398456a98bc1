// Loads result files as the companions do, and nothing more: the memory the
// loading takes on its own, for bench/input_memory.sh to measure with GNU
// time. "load_series_memory [--series] FILE..." loads each FILE as a series
// of its own, or all of them as the runs of one series, and prints the
// points it holds.
#include <cstdio>
#include <string>
#include <vector>

#include "results/run_series.h"

int main(int argc, char* argv[])
{
    std::vector<std::string> files(argv + 1, argv + argc);
    bool one_series = !files.empty() && files[0] == "--series";
    if (one_series)
        files.erase(files.begin());
    std::vector<std::vector<std::string>> series;
    if (one_series)
        series.push_back(files);
    else
        for (const std::string& file : files)
            series.push_back({file});
    std::vector<RunSeries> loaded;
    size_t points = 0;
    for (const std::vector<std::string>& runs : series) {
        LoadedSeries one = load_series("s", runs, false);
        if (!one.error.empty()) {
            std::fprintf(stderr, "%s\n", one.error.c_str());
            return 2;
        }
        points += one.series.points.size();
        loaded.push_back(std::move(one.series));
    }
    std::printf("%zu points in %zu series\n", points, loaded.size());
    return 0;
}
