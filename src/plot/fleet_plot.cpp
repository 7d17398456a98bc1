/*
 * Draws the fleet chart in one pass: it settles the cache capacities, loads the machines at them,
 * analyses them together and hands the rendered chart to write_chart. A machine that cannot be
 * read does not stop the run: its message is printed, the others are drawn, and the exit status
 * still ends as kFailureStatus.
 */
#include "fleet_plot.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cache_lines.h"
#include "chart_writing.h"
#include "file_output/file_output.h"
#include "fleet/fleet_analysis.h"
#include "fleet/fleet_machines.h"
#include "fleet_chart.h"

int fleet_plot(const Program& program, const PlotCommand& command, const ChartOutput& output)
{
    FleetChartOptions chart;
    // The machines are judged as the report judges them: at the capacities
    // given, this machine's with --caches, or those each curve shows.
    std::vector<int64_t> capacities_kb = command.cache_sizes_kb;
    if (command.title)
        chart.title = *command.title;
    chart.log_y = command.log_y;
    if (command.caches) {
        MachineCaches caches = machine_caches();
        if (caches.levels) {
            chart.caches = machine_cache_lines(*caches.levels);
            // As latladder-report --caches takes them: each size once, in order.
            for (const CacheLevel& level : *caches.levels)
                capacities_kb.push_back(level.size_kb);
            // std::unique drops only neighbouring equals, so the sort must come first: 32, 512, 32
            // becomes 32, 32, 512 and then 32, 512.
            std::sort(capacities_kb.begin(), capacities_kb.end());
            capacities_kb.erase(std::unique(capacities_kb.begin(), capacities_kb.end()), capacities_kb.end());
        } else
            warn(program, caches.unavailable + "; no cache sizes marked");
    } else {
        chart.caches = given_cache_lines(command.cache_sizes_kb);
    }
    FleetInput fleet = load_fleet(command.series, capacities_kb);
    for (const std::string& warning : fleet.warnings)
        warn(program, warning);
    for (const UnreadMachine& unread : fleet.unread)
        failure(program, unread.message);
    FleetAnalysis analysis = analyse_fleet(fleet.machines);
    // front() on an empty vector is undefined, so kinds is tested before the bands of its first
    // entry are looked at.
    if (analysis.kinds.empty() || analysis.kinds.front().bands.empty())
        return failure(program, "no machine of the fleet can be judged: nothing to plot");
    std::string error = write_chart(command.out, output, render_fleet_chart(fleet, analysis, chart));
    if (!error.empty())
        return failure(program, error);
    return fleet.unread.empty() ? 0 : kFailureStatus;
}
