/*
 * Turns the level model's numbers and findings into the words of a report. The small helpers each
 * format one kind of value, a level, a size or a latency, and reason_text joins them into one
 * phrase according to the finding's kind. Nothing here decides whether a level has a latency: that
 * choice arrives in the LevelFinding, and the code keeps no state between calls.
 */
#include "level_text.h"

#include <cmath>
#include <cstdio>

#include "caches/cache_sizes.h"
#include "level_constants.h"

// Built in two steps: GCC 12 warns wrongly of an overlap in
// "L" + std::to_string(n).
std::string level_name(size_t index)
{
    std::string name = "L";
    name += std::to_string(index + 1);
    return name;
}

std::string size_text(double kb)
{
    // The cast drops any fraction, so 1536.9 is labelled as 1536 KiB.
    return size_label(static_cast<int64_t>(kb));
}

std::string sentence_ns(double ns)
{
    char text[48];
    // The size without its sign picks the decimals, so -3 and 3 get the same precision. NaN fails
    // both comparisons and takes the two-decimal format.
    std::snprintf(text, sizeof text,
                  std::fabs(ns) >= kNoDecimalsFrom         ? "%.0f"
                      : std::fabs(ns) >= kTwoDecimalsBelow ? "%.1f"
                                                           : "%.2f",
                  ns);
    return text;
}

namespace {

// "4 times": how many times a capacity a level shows from.
std::string times_text(double times)
{
    char text[32];
    // %g leaves out trailing zeros: 4.0 gives "4 times", 2.5 gives "2.5 times".
    std::snprintf(text, sizeof text, "%g times", times);
    return text;
}

}  // namespace

std::string at_text(double ns, int64_t region_kb)
{
    return sentence_ns(ns) + " ns at " + size_label(region_kb);
}

std::string reason_text(const LevelFinding& found, const std::string& name, const LatencyRange& range,
                        bool huge_pages)
{
    // Which fields of `found` hold a meaning depends on its kind; `range` is read for kDisagrees
    // alone.
    switch (found.kind) {
    case Finding::kLatency: return "";
    case Finding::kMerged:
        return "no step at " + size_text(static_cast<double>(found.up_to_kb))
            + ": it is as slow as the level above";
    case Finding::kNoRegion: return "not seen in this run: no region";
    case Finding::kNotSeenPast: return "not seen in this run: no region past " + size_label(found.at_kb);
    case Finding::kNoRegionUpTo: return "no region up to " + size_label(found.up_to_kb);
    case Finding::kNoRegionBetween:
        return "no region between " + size_label(found.from_kb) + " and " + size_label(found.up_to_kb);
    case Finding::kOneRegion:
        return "one region only, " + size_label(found.at_kb) + ": too few to show a latency";
    case Finding::kMemoryNotReached:
        // Here from_kb is the other level's capacity and up_to_kb the region memory shows from.
        // The sentence holds only if up_to_kb was derived with kMemoryFrom too: at 4 times, 32M
        // goes with 128M.
        return "not seen in this run: no region past " + size_label(found.at_kb) + "; memory shows only from "
            + size_label(found.up_to_kb) + ", " + times_text(kMemoryFrom) + " the " + level_name(found.other)
            + "'s " + size_label(found.from_kb);
    case Finding::kTopNotReached:
        return "not seen to its own latency: no region past " + size_label(found.at_kb)
            + "; the level past the last step shows it only from " + size_label(found.up_to_kb) + ", "
            + times_text(kMemoryFrom) + " the " + level_name(found.other) + "'s " + size_label(found.from_kb);
    case Finding::kNotAboveZero:
        return "its fitted latency, " + sentence_ns(found.latency_ns) + " ns, is not above 0";
    case Finding::kFalls:
        return "the curve falls here: its fitted latency, " + sentence_ns(found.latency_ns)
            + " ns, is below the " + level_name(found.other) + "'s " + sentence_ns(found.other_ns) + " ns";
    case Finding::kNoStepAbove:
        return "no step above the " + level_name(found.other) + "'s " + sentence_ns(found.other_ns) + " ns";
    case Finding::kDisagrees: {
        std::string shown =
            at_text(range.from_ns, range.from_kb) + " to " + at_text(range.to_ns, range.to_kb);
        if (!found.rises)
            return "its regions do not agree with one latency: " + shown;
        std::string text =
            "its regions rise from " + shown + ", more than one latency of the " + name + " makes";
        if (!huge_pages)
            text += "; on 4 KiB pages page walks may add to this; a huge-page run tells";
        return text;
    }
    case Finding::kRestsOn:
        return "it rests on the " + level_name(found.other)
            + "'s share, whose regions do not agree with one latency: over their range it moves from "
            + sentence_ns(found.low_ns) + " to " + sentence_ns(found.high_ns) + " ns";
    }
    // Reached only by a value no case names. A new Finding without a case would end here and read
    // like kLatency, as having no reason.
    return "";
}
