// latladder-report --fleet: the fleet's band, the machines it names, and
// each machine's levels, as text, Markdown, CSV or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fleet/fleet_analysis.h"
#include "fleet/fleet_machines.h"
#include "report_options.h"

struct FleetReportInput {
    const FleetInput& fleet;
    const FleetAnalysis& analysis;
    CapacitySource capacities;
    std::vector<int64_t> capacities_kb;  // as report_capacities gives them
};

// Text and Markdown: a summary line; the machines named, those that cannot
// be judged and those not read, one line each; the band per region; the
// fleet's median per level; each machine's level rows, as the level table
// gives them (its ratio to the fleet's median of the level), and their
// notes. CSV: one row per machine and level, with the machine's verdict and
// its words; the fleet's medians first. JSON: all of it, every field named.
std::string format_fleet_report(const FleetReportInput& input, ReportFormat format);

// The band per region alone (--fleet --regions).
std::string format_fleet_regions(const FleetAnalysis& analysis, ReportFormat format);

// The words of the rule by which machines are named.
std::string fleet_rule_text();

// What --fail-on-outliers and --fail-on-any-outliers say of a run that is
// not whole, after its note.
std::string not_whole_text();
