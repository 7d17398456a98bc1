// The words and numbers the level estimate's reasons and notes are made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "level_types.h"
#include "level_judgement.h"

// "L1", "L2", ... for the level of index 0, 1, ...
std::string level_name(size_t index);

// A capacity or region as the ladder writes it: "32K", "1536K", "1G".
std::string size_text(double kb);

// A latency in a sentence: "100", "3.0", "0.85".
std::string sentence_ns(double ns);

// A region's latency in a sentence: "33.7 ns at 768K".
std::string at_text(double ns, int64_t region_kb);

// Why a level has no latency, as its row says it: `found` of the level
// `name` (its index `index`; "memory" for memory), with the `range` of its
// regions where they disagree. `huge_pages`: the run was on huge pages,
// where no rise is page walks'.
std::string reason_text(const LevelFinding& found, const std::string& name, const LatencyRange& range,
                        bool huge_pages);
