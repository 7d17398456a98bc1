// A fleet's worth of result files: reading, parsing and merging 10,000 of
// them into one series and estimating its levels, against the
// straightforward form (iostreams, std::stod, a std::map of vectors); and
// the level estimate alone, with capacities given and found from the curve;
// and the capacity search on ladders of many regions, against its form
// before it was bounded (bench/level_estimate_before.cpp).
//   build/bench/report_bench
//   taskset -c 7 build/bench/report_bench --benchmark_filter=regions --benchmark_repetitions=5
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "level_model/level_estimate.h"
#include "results/run_series.h"

namespace before {
// Defined in level_estimate_before.cpp. It takes and returns the same types as the current
// estimate, so only the `before::` qualifier at a call decides which of the two is timed.
LevelReport estimate_levels(const std::vector<LadderPoint>& ladder,
                            const std::vector<int64_t>& capacities_kb);
}

namespace {

constexpr int kFleet = 10000;

// This machine's ladder, as latladder wrote it.
const std::vector<std::pair<int, double>> kRun = {
    {2, 1.4953},     {4, 1.494},       {8, 1.493},      {12, 1.4923},     {16, 1.4918},    {24, 1.4919},
    {32, 1.4928},    {48, 2.3639},     {64, 2.8105},    {96, 3.2114},     {128, 3.3999},   {192, 3.6617},
    {256, 3.9171},   {512, 5.7392},    {600, 6.5789},   {768, 8.0914},    {1024, 9.5891},  {1536, 11.043},
    {2048, 11.802},  {3072, 12.617},   {4096, 13.111},  {5120, 13.563},   {6144, 14.127},  {8192, 21.346},
    {10240, 32.276}, {12288, 52.27},   {16384, 75.583}, {24567, 87.447},  {32768, 104.75}, {65536, 124.38},
    {98304, 136.18}, {131072, 143.77}, {262144, 154.1}, {393216, 159.12}, {524288, 185.7}, {1048576, 258.04},
};

// 10,000 result files in a scratch folder, each the run above with every
// latency off by up to 5%, written once.
const std::vector<std::string>& fleet_files()
{
    // Built on the first call and shared by both fleet benchmarks, which call this ahead of their
    // timed loops: writing the files never counts in a result. The folder is not removed
    // afterwards; a later run writes over the same names.
    static const std::vector<std::string> files = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "latladder-report-bench";
        std::filesystem::create_directories(folder);
        std::vector<std::string> names;
        // A fixed seed gives the same files in every run of the program, and the state carries on
        // from file to file, so the files differ from one another.
        unsigned state = 1;
        for (int i = 0; i < kFleet; ++i) {
            std::string name = (folder / ("run-" + std::to_string(i) + ".csv")).string();
            std::FILE* out = std::fopen(name.c_str(), "w");
            std::fputs("Region,Latency (ns)\n", out);
            for (const auto& [region, ns] : kRun) {
                // Unsigned arithmetic wraps modulo 2^32, as this generator needs. The top 24 bits
                // over 2^23 lie in [0, 2), so jitter lies in [0.95, 1.05). The first step gives
                // 1015568748, shifted 3967065, jitter about 0.97365: the 1.4953 ns of the 2K
                // region is written as 1.4559.
                state = state * 1664525u + 1013904223u;
                double jitter = 1 + 0.05 * (static_cast<double>(state >> 8) / (1u << 23) - 1);
                std::fprintf(out, "%d,%.5g\n", region, ns * jitter);
            }
            // Neither the blank line nor this last one has a comma, so the straightforward reader
            // passes over both.
            std::fputs("\nPress the ENTER key to continue...", out);
            std::fclose(out);
            names.push_back(name);
        }
        return names;
    }();
    return files;
}

// Reduces each merged point to its region and median, the form in which the estimate takes a
// ladder.
std::vector<LadderPoint> medians(const RunSeries& series)
{
    std::vector<LadderPoint> ladder;
    for (const SeriesPoint& p : series.points)
        ladder.push_back({p.region_kb, p.median_ns});
    return ladder;
}

void fleet_ours(benchmark::State& state)
{
    const std::vector<std::string>& files = fleet_files();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        LoadedSeries loaded = load_series("fleet", files, false);
        // No capacities are passed, so the levels are found from the curve, as in the
        // straightforward form below.
        LevelReport report = estimate_levels(medians(loaded.series), {});
        benchmark::DoNotOptimize(report);
    }
    // Counts files, not points, so that the reported rate is files per second.
    state.SetItemsProcessed(state.iterations() * kFleet);
}

// The same work as one would first write it.
void fleet_straightforward(benchmark::State& state)
{
    const std::vector<std::string>& files = fleet_files();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        // The map keeps its regions in ascending order, so the ladder made from it needs no sort
        // of its own.
        std::map<int64_t, std::vector<double>> samples;
        for (const std::string& file : files) {
            std::ifstream in(file);
            std::string line;
            // Drops the heading. It has a comma, so the check below would let it through, and
            // std::stoll would throw on "Region".
            std::getline(in, line);
            while (std::getline(in, line)) {
                size_t comma = line.find(',');
                if (comma == std::string::npos)
                    continue;
                samples[std::stoll(line.substr(0, comma))].push_back(std::stod(line.substr(comma + 1)));
            }
        }
        std::vector<LadderPoint> ladder;
        for (auto& [region, values] : samples) {
            std::sort(values.begin(), values.end());
            size_t n = values.size();
            // The median. A region is in the map only once it has a value, so n is at least 1.
            // With one value from each of the 10,000 files n is even, and the mean of values[4999]
            // and values[5000] is taken.
            ladder.push_back({region, n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2});
        }
        LevelReport report = estimate_levels(ladder, {});
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * kFleet);
}

std::vector<LadderPoint> one_ladder()
{
    std::vector<LadderPoint> ladder;
    ladder.reserve(kRun.size());
    for (const auto& [region, ns] : kRun)
        ladder.push_back({region, ns});
    return ladder;
}

void estimate_found(benchmark::State& state)
{
    // Made outside the loop, so that the estimate alone is timed.
    std::vector<LadderPoint> ladder = one_ladder();
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(estimate_levels(ladder, {}));
}

void estimate_given(benchmark::State& state)
{
    std::vector<LadderPoint> ladder = one_ladder();
    // All three capacities are regions of kRun and split its 36 regions into 7, 7, 13 and 9, so
    // every level, memory included, has some to be fitted on.
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(estimate_levels(ladder, {32, 512, 16384}));
}

void estimate_found_before(benchmark::State& state)
{
    std::vector<LadderPoint> ladder = one_ladder();
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(before::estimate_levels(ladder, {}));
}

void estimate_given_before(benchmark::State& state)
{
    std::vector<LadderPoint> ladder = one_ladder();
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(before::estimate_levels(ladder, {32, 512, 16384}));
}

// A ladder of `count` distinct regions, one every KiB from 1K, its latency
// rising steadily from 1 ns: no level stands out, so no search can stop early.
std::vector<LadderPoint> many_regions(int64_t count)
{
    std::vector<LadderPoint> ladder;
    // 500 regions end at 5.99 ns, 100,000 at 1000.99 ns.
    for (int64_t k = 0; k < count; ++k)
        ladder.push_back({k + 1, 1 + 0.01 * static_cast<double>(k)});
    return ladder;
}

void regions_found(benchmark::State& state)
{
    std::vector<LadderPoint> ladder = many_regions(state.range(0));
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(estimate_levels(ladder, {}));
    state.SetComplexityN(state.range(0));
}

void regions_found_before(benchmark::State& state)
{
    std::vector<LadderPoint> ladder = many_regions(state.range(0));
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(before::estimate_levels(ladder, {}));
    state.SetComplexityN(state.range(0));
}

void regions_given(benchmark::State& state)
{
    std::vector<LadderPoint> ladder = many_regions(state.range(0));
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(estimate_levels(ladder, {32, 512, 32768}));
}

void regions_given_before(benchmark::State& state)
{
    std::vector<LadderPoint> ladder = many_regions(state.range(0));
    // With 2000 regions none lies above 32768K, so memory has nothing to fit, no fit is complete
    // and run_capacities tries no other capacity. With 100,000 it does: for the first cache alone,
    // the 510 regions from 1K to 511K other than 32K.
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(before::estimate_levels(ladder, {32, 512, 32768}));
}

}  // namespace

// Wall time, because the CPU time of the benchmark's thread leaves out waiting for files and work
// done on other threads.
BENCHMARK(fleet_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fleet_straightforward)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(estimate_found)->Unit(benchmark::kMicrosecond);
BENCHMARK(estimate_given)->Unit(benchmark::kMicrosecond);
BENCHMARK(estimate_found_before)->Unit(benchmark::kMicrosecond);
BENCHMARK(estimate_given_before)->Unit(benchmark::kMicrosecond);
BENCHMARK(regions_found)->Arg(500)->Arg(1000)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Stops at 2000 regions: at about cubic cost, four times the regions take some 64 times as long,
// and 100,000 would be out of reach.
BENCHMARK(regions_found_before)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(regions_given)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Goes up to 100,000 all the same, since with capacities given each one is tried against the
// regions in a single pass, not in combination with the others.
BENCHMARK(regions_given_before)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
