/*
 * Sorts the machines into judged and unjudged, builds the fleet's bands and levels from the judged
 * ones alone, then compares each judged machine with them. Results refer to machines by index, so
 * named_text must get the vector that analyse_fleet was given, in the same order.
 */
#include "fleet_analysis.h"

FleetAnalysis analyse_fleet(const std::vector<FleetMachine>& machines)
{
    FleetAnalysis analysis;
    std::vector<const RunSeries*> curves;
    std::vector<const LevelReport*> levels;
    for (size_t i = 0; i < machines.size(); ++i) {
        if (!machines[i].unjudged.empty()) {
            analysis.unjudged.push_back(i);
            continue;
        }
        analysis.judged.push_back(i);
        // Pointers into the caller's vector, which outlives these local lists.
        curves.push_back(&machines[i].series);
        levels.push_back(&machines[i].levels);
    }
    analysis.bands = fleet_bands(curves);
    analysis.levels = fleet_levels(levels);
    analysis.robust = analysis.judged.size() >= kLeastMachines;
    // Bands and levels are already filled in here, so a small fleet still gets them, only with
    // `named` empty.
    if (!analysis.robust)
        return analysis;
    for (size_t i : analysis.judged) {
        std::vector<OutlierStretch> stretches = outlier_stretches(machines[i].series, analysis.bands);
        if (stretches.empty())
            continue;
        analysis.named.push_back(
            {i, std::move(stretches), step_differences(machines[i].levels, analysis.levels)});
    }
    return analysis;
}

std::string named_text(const NamedMachine& named, const std::vector<FleetMachine>& machines)
{
    std::string text = machines[named.machine].name + ": ";
    for (size_t i = 0; i < named.stretches.size(); ++i)
        text += (i == 0 ? "" : "; ") + stretch_text(named.stretches[i]);
    for (const StepDifference& step : named.steps)
        text += "; " + step_text(step);
    return text;
}
