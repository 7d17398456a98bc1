// A fleet read as a whole: which machines are judged, the fleet's band and
// levels, and the machines it names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fleet_bands.h"
#include "fleet_levels.h"
#include "fleet_machines.h"
#include "fleet_outliers.h"

struct NamedMachine {
    size_t machine;                         // index into the fleet's machines
    std::vector<OutlierStretch> stretches;  // where it lies outside the band, smallest first
    std::vector<StepDifference> steps;      // its caches that lie elsewhere than the fleet's
};

struct FleetAnalysis {
    std::vector<size_t> judged;       // the machines with no reason not to be judged, in order
    std::vector<size_t> unjudged;     // those cut off or disturbed, in order
    std::vector<RegionBand> bands;    // over the judged machines
    std::vector<FleetLevel> levels;   // over the judged machines
    bool robust = false;              // kLeastMachines judged or more: machines can be named
    std::vector<NamedMachine> named;  // in order of the machines
};

// Bands and levels over the machines that can be judged; with kLeastMachines
// of them or more, each that lies outside the band at kLeastAdjacent
// adjacent regions or more named with its stretches and its steps.
FleetAnalysis analyse_fleet(const std::vector<FleetMachine>& machines);

// "node17: 64M-1G, 1.62x the fleet's median (243 ns against 150 ns at 1G); L3 share 8M, the fleet's 32M".
std::string named_text(const NamedMachine& named, const std::vector<FleetMachine>& machines);
