#include "report_table.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "caches/cache_sizes.h"

namespace {

// `value` over `base`, where both are latencies that make a ratio.
double ratio(double value, double base)
{
    if (!std::isfinite(value) || !std::isfinite(base) || base <= 0)
        return NAN;
    return value / base;
}

// "32K, 512K and 32M".
std::string size_list(const std::vector<int64_t>& sizes_kb)
{
    std::string text;
    for (size_t i = 0; i < sizes_kb.size(); ++i) {
        if (i > 0)
            text += i + 1 == sizes_kb.size() ? " and " : ", ";
        text += size_label(sizes_kb[i]);
    }
    return text;
}

std::string capacity_note(CapacitySource capacities, const std::vector<int64_t>& capacities_kb)
{
    switch (capacities) {
    case CapacitySource::kMachine: return "capacities: this machine's caches, " + size_list(capacities_kb);
    case CapacitySource::kGiven: return "capacities: as given, " + size_list(capacities_kb);
    case CapacitySource::kCurve: break;
    }
    return "capacities: found from the curve; --caches or --cache-sizes gives known ones";
}

const char* const kMemoryNote = "memory: what a load costs past the caches, page-table walks included (past "
                                "the TLB's reach every load also walks the page table)";

}  // namespace

LevelTable level_table(const std::vector<SeriesReport>& reports, CapacitySource capacities,
                       const std::vector<int64_t>& capacities_kb, std::optional<double> ghz)
{
    LevelTable table;
    table.capacities = capacities;
    table.capacities_kb = capacities_kb;
    table.ghz = ghz;
    table.ratios = reports.size() >= 2;
    table.notes.push_back(capacity_note(capacities, table.capacities_kb));

    const std::vector<LevelEstimate> no_levels;
    const std::vector<LevelEstimate>& first = reports.empty() ? no_levels : reports.front().report.levels;
    auto first_latency = [&first](const std::string& name) {
        for (const LevelEstimate& level : first)
            if (level.name == name)
                return level.latency_ns;
        return static_cast<double>(NAN);
    };

    table.series.reserve(reports.size());
    for (const SeriesReport& report : reports) {
        SeriesLevels series{report.name, report.runs, {}};
        series.rows.reserve(report.report.levels.size());
        for (const LevelEstimate& level : report.report.levels) {
            double cycles = ghz ? level.latency_ns * *ghz : NAN;
            double to_first = table.ratios ? ratio(level.latency_ns, first_latency(level.name)) : NAN;
            series.rows.push_back({level, cycles, to_first});
        }
        for (const std::string& note : report.report.notes)
            table.notes.push_back(report.name + ": " + note);
        table.series.push_back(std::move(series));
    }
    table.notes.emplace_back(kMemoryNote);
    return table;
}

RunSeries distinct_regions(RunSeries series)
{
    if (series.run_count != 1)
        return series;
    std::unordered_set<int64_t> seen;
    bool repeated = false;
    for (const SeriesPoint& p : series.points)
        repeated = !seen.insert(p.region_kb).second || repeated;
    if (!repeated)
        return series;
    std::vector<ResultPoint> run;
    run.reserve(series.points.size());
    for (const SeriesPoint& p : series.points)
        run.push_back({p.region_kb, p.median_ns, p.median_text});
    // With an empty second run, merge_runs takes each region's points as runs.
    RunSeries merged = merge_runs(std::move(series.name), {run, {}});
    merged.run_count = 1;
    return merged;
}

std::vector<LadderPoint> ladder_of(const RunSeries& series)
{
    std::vector<LadderPoint> ladder;
    ladder.reserve(series.points.size());
    for (const SeriesPoint& p : series.points)
        ladder.push_back({p.region_kb, p.median_ns});
    return ladder;
}

RegionTable region_table(const std::vector<RunSeries>& series)
{
    RegionTable table;
    std::unordered_map<int64_t, size_t> row_of;
    for (const RunSeries& s : series) {
        table.series.push_back(s.name);
        table.runs.push_back(s.run_count);
        for (const SeriesPoint& p : s.points)
            if (row_of.emplace(p.region_kb, table.rows.size()).second)
                table.rows.push_back({p.region_kb, {}});
    }
    std::sort(table.rows.begin(), table.rows.end(),
              [](const RegionRow& a, const RegionRow& b) { return a.region_kb < b.region_kb; });
    for (size_t i = 0; i < table.rows.size(); ++i) {
        row_of[table.rows[i].region_kb] = i;
        table.rows[i].cells.assign(series.size(), RegionCell{std::nullopt, NAN});
    }
    for (size_t s = 0; s < series.size(); ++s)
        for (const SeriesPoint& p : series[s].points)
            table.rows[row_of[p.region_kb]].cells[s].point = p;
    for (RegionRow& row : table.rows) {
        const std::optional<SeriesPoint>& first = row.cells.front().point;
        for (size_t s = 1; s < row.cells.size(); ++s)
            if (first && row.cells[s].point)
                row.cells[s].ratio = ratio(row.cells[s].point->median_ns, first->median_ns);
    }
    return table;
}
