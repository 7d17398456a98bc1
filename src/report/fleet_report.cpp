/*
 * Turns one --fleet command into a report and an exit status. Capacities are settled first because
 * loading the machines takes them, and the text is written before any status about the fleet is
 * chosen. That choice has an order: a failed write, then an unread machine, then outliers.
 */
#include "fleet_report.h"

#include <string>

#include "caches/cache_sizes.h"
#include "file_output/file_output.h"
#include "fleet/fleet_analysis.h"
#include "fleet/fleet_machines.h"
#include "fleet_format.h"
#include "report_capacities.h"

int fleet_report(const Program& program, const ReportCommand& command)
{
    if (std::string refused = output_is_an_input(command.out, command.series, "report"); !refused.empty())
        return failure(program, refused);
    MachineCaches machine;
    if (command.capacities == CapacitySource::kMachine)
        machine = machine_caches();
    ReportCapacities capacities = report_capacities(command, machine);
    if (!capacities.warning.empty())
        warn(program, capacities.warning);

    FleetInput fleet = load_fleet(command.series, capacities.sizes_kb);
    for (const std::string& warning : fleet.warnings)
        warn(program, warning);
    // The status failure returns is dropped here, so the machines that were read still get their
    // report.
    for (const UnreadMachine& unread : fleet.unread)
        failure(program, unread.message);
    FleetAnalysis analysis = analyse_fleet(fleet.machines);

    std::string text = command.regions
        ? format_fleet_regions(analysis, command.format)
        : format_fleet_report({fleet, analysis, capacities.source, capacities.sizes_kb}, command.format);
    std::string error =
        command.out.empty() ? write_to_standard_output(text) : write_to_file(command.out, text);
    if (!error.empty())
        return failure(program, error);
    // Decided ahead of the outlier options: with one machine unread and another named slower, the
    // status is kFailureStatus.
    if (!fleet.unread.empty())
        return kFailureStatus;
    if (!command.fail_on_outliers && !command.fail_on_any_outliers)
        return 0;
    // A health check: a run that is not whole fails it, whatever the others show.
    size_t not_whole = 0;
    // Counts notes, not machines: cut_off values of 2 and 1 add up to 3. unjudged must hold at
    // least cut_off entries.
    for (const FleetMachine& machine : fleet.machines)
        for (size_t k = 0; k < machine.cut_off; ++k, ++not_whole)
            failure(program, machine.name + ": " + machine.unjudged[k] + "; " + not_whole_text());
    const size_t failing = command.fail_on_any_outliers ? analysis.named.size() : named_slower(analysis);
    return failing + not_whole > 0 ? kOutliersStatus : 0;
}
