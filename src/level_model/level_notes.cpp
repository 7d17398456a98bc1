/*
 * Words, in plain sentences, what is odd about a level estimate: falls in the curve, regions left
 * out of a latency, rises, memory tiers and capacities found from the curve. The functions change
 * nothing they are given and return text, empty where there is nothing to tell. Regions are looked
 * up by binary search on region_kb, so `points` must ascend by it and hold the regions asked for.
 * Two tests split the left-out regions so that none is told twice: flat_fall_to between
 * left_out_note and flat_fall_notes, said_as_fall between curve_left_out_note and
 * left_out_fall_notes.
 */
#include "level_notes.h"

#include <algorithm>
#include <cstdio>

#include "caches/cache_sizes.h"
#include "level_text.h"

namespace {

const char* const kTellApart = "a huge-page run tells the TLB's reach apart";
// These three endings carry their own leading punctuation, as they are appended straight to a
// clause. curve_left_out_note tells them apart by address, not by text, so each must stay one
// object of its own.
const std::string kMayBeDisturbed = ": it may be disturbed; repeat the run and merge the runs with --series";
const std::string kRunsDisturbed = ": the runs were disturbed there";
const std::string kRunsAgree = "; the runs agree there";

// "32K", "32K and 512K", "32K, 512K and 9M".
std::string list_text(const std::vector<std::string>& items)
{
    std::string text;
    // The first item is tested before the last, so that a single item, which is both, gets no "
    // and ". No items give an empty text.
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// "48K (1.56 ns) is below 32K (1.64 ns) before it, left out of its
// latency: either may be disturbed; ...", the two latencies with the digits
// that tell them apart.
std::string fall_to_note(const std::string& name, const LadderPoint& from, const LadderPoint& to)
{
    std::string from_ns = sentence_ns(from.latency_ns), to_ns = sentence_ns(to.latency_ns);
    // Two latencies that read the same once rounded would make "is below" look wrong, so both are
    // written again with three significant digits. Both change together to stay at one precision.
    if (from_ns == to_ns) {
        char text[2][48];
        std::snprintf(text[0], sizeof text[0], "%.3g", from.latency_ns);
        std::snprintf(text[1], sizeof text[1], "%.3g", to.latency_ns);
        from_ns = text[0];
        to_ns = text[1];
    }
    std::string note = name;
    note += ": ";
    note += size_label(to.region_kb);
    note += " (";
    note += to_ns;
    note += " ns) is below ";
    note += size_label(from.region_kb);
    note += " (";
    note += from_ns;
    note += " ns) before it, left out of its latency: either may be disturbed; repeat the run and merge the "
            "runs with --series";
    return note;
}

// Of a level the curve does not carry: whether the region at `at` is
// below both its neighbours, a fall to it that one run does not tell from
// a disturbance of the region before (merged runs that agree there show
// none).
bool flat_fall_to(const std::vector<LadderPoint>& points, std::vector<LadderPoint>::const_iterator at,
                  double typical)
{
    // `at` must be an element, not end(). The two position tests come first because the latency
    // tests read the elements on either side. A region of one run passes on its latencies alone; a
    // merged one must also have runs that differ beyond `typical`.
    return at != points.begin() && at + 1 != points.end() && at->latency_ns < (at - 1)->latency_ns
        && at->latency_ns < (at + 1)->latency_ns && !(at->runs > 1 && !runs_differ(*at, typical));
}

}  // namespace

// Finds the deepest fall from the slowest region so far to a later one, by ratio and not by
// nanoseconds. With band 1.1 and latencies 2.0, 1.5, 3.0, 1.8: 1.5 x 1.1 = 1.65 is below 2.0, a
// fall of 1.33; then 1.8 x 1.1 = 1.98 is below 3.0, a fall of 1.67, which replaces it. Empty when
// no fall goes beyond the band.
std::string fall_note(const std::vector<LadderPoint>& points, const std::vector<int64_t>& left_out_kb,
                      double band)
{
    // The binary search needs left_out_kb ascending.
    auto left_out = [&left_out_kb](const LadderPoint& p) {
        return std::binary_search(left_out_kb.begin(), left_out_kb.end(), p.region_kb);
    };
    const LadderPoint* slowest = nullptr;  // of the regions so far
    const LadderPoint* from = nullptr;
    const LadderPoint* to = nullptr;
    for (const LadderPoint& p : points) {
        // A region left out can be neither end of the fall: it is skipped before it could become
        // the slowest, or else one disturbed peak would make all the regions after it look like a
        // fall.
        if (left_out(p))
            continue;
        // Strictly deeper, so of two equal falls the first is kept. `from` and `to` are set
        // together, which makes testing `from` alone enough.
        if (slowest && p.latency_ns * band < slowest->latency_ns
            && (!from || slowest->latency_ns / p.latency_ns > from->latency_ns / to->latency_ns)) {
            from = slowest;
            to = &p;
        }
        // On a tie the later region takes over, so the fall is told from the nearest region that
        // was as slow.
        if (!slowest || p.latency_ns >= slowest->latency_ns)
            slowest = &p;
    }
    if (!from)
        return "";
    std::string note = "the curve falls from " + at_text(from->latency_ns, from->region_kb) + " to "
        + at_text(to->latency_ns, to->region_kb);
    // Merged runs show whether they were disturbed there: their range at
    // either region against their spread elsewhere.
    if (from->runs < 2 || to->runs < 2)
        return note + ": it may be disturbed; repeat the run and merge the runs with --series";
    const double typical = typical_runs_range(points);
    auto differ = [typical](const LadderPoint& p) { return runs_differ(p, typical); };
    // Runs that differ at either end are enough to doubt the fall; only when both ends agree is it
    // told as real.
    if (differ(*from) || differ(*to))
        return note + ": the runs differ there beyond their spread elsewhere; they were disturbed there";
    return note + "; the runs agree there";
}

// Sorts the level's left-out regions into three groups, each with its own likely cause, and joins
// the groups that have any into one note. last_kb and each of left_out_kb must be regions of
// `points`, as what the search finds is read without a check.
std::string left_out_note(const LevelEstimate& level, const std::vector<LadderPoint>& points)
{
    auto point_at = [&points](int64_t kb) {
        return std::lower_bound(points.begin(), points.end(), kb,
                                [](const LadderPoint& p, int64_t region) { return p.region_kb < region; });
    };
    // Those among the last two of a cache, each slower than the region
    // before it and no slower than the first region past the cache: a walk
    // over about a cache's size already misses it now and then (its ways,
    // its pages), and costs less than the level above. The others were
    // disturbed.
    auto last = point_at(level.last_kb);
    // With no region past the cache the ceiling is 0, which no latency above 0 can meet: the top
    // group then stays empty and its regions fall to the other two.
    double ceiling = last + 1 < points.end() ? (last + 1)->latency_ns : 0;
    std::vector<std::string> top, disturbed, off;
    const double typical = typical_runs_range(points);
    bool all_agree = true;  // merged runs agree at every region left out
    for (int64_t kb : level.left_out_kb) {
        auto at = point_at(kb);
        // The distance counts regions, not sizes: with 16K, 24K and 32K up to last_kb, 24K (1) and
        // 32K (0) are near the top and 16K (2) is not. The level's first region is excepted, since
        // the region before it is not one of this level's to rise from.
        bool near_top = last - at < 2 && kb != level.first_kb;
        bool rising = at != points.begin() && at->latency_ns > (at - 1)->latency_ns;
        std::string text = size_label(kb) + " (" + sentence_ns(at->latency_ns) + " ns)";
        // Above or below both neighbours: what no curve of levels makes.
        bool alone = at != points.begin() && at + 1 != points.end()
            && ((at->latency_ns > (at - 1)->latency_ns && at->latency_ns > (at + 1)->latency_ns)
                || (at->latency_ns < (at - 1)->latency_ns && at->latency_ns < (at + 1)->latency_ns));
        // Merged runs that agree there show no disturbance.
        bool runs_agree = at->runs > 1 && !runs_differ(*at, typical);
        // flat_fall_notes words these with the same test. Skipping here, before all_agree is
        // updated, also keeps them from changing the advice that ends this note.
        if (flat_fall_to(points, at, typical))
            continue;
        all_agree = all_agree && runs_agree;
        // The order decides: a region that passes as the top of a cache is told so even if it also
        // stands above both its neighbours. A level of no capacity has no top. A lone region whose
        // merged runs agree goes to `off`, as a disturbance would have shown between the runs.
        if (level.capacity_kb > 0 && near_top && rising && at->latency_ns <= ceiling)
            top.push_back(text);
        else if (alone && !runs_agree)
            disturbed.push_back(text);
        else
            off.push_back(text);
    }
    std::string note;
    if (!disturbed.empty())
        note = level.name + ": " + list_text(disturbed) + (disturbed.size() == 1 ? " lies" : " lie")
            + " off the level's other regions beyond the noise, left out of its latency: it may be disturbed "
              "(repeat the run and merge the runs with --series), or the level does not end where its "
              "capacity says";
    // The level's name opens the note once; whichever group comes first writes it and the later
    // ones follow after "; ".
    if (!off.empty())
        note += (note.empty() ? level.name + ": " : "; ") + list_text(off)
            + (off.size() == 1 ? " lies" : " lie")
            + " off the level's other regions beyond the noise, left out of its latency: a step softer than "
              "the levels' curve, or a level that does not end where its capacity says, may make that";
    if (!top.empty())
        note += (note.empty() ? level.name + ": " : "; ") + list_text(top)
            + (top.size() == 1 ? ", at the top of the level, is" : ", at the top of the level, are")
            + " slower than its other regions show, left out of its latency: a walk over about a cache's "
              "size may already miss it now and then"
            + (all_agree
                   ? ""
                   : ", or the run may be disturbed there (repeat it and merge the runs with --series)");
    return note;
}

// True for a region below its neighbours unless merged runs agree there. It is never true of the
// ladder's first region, and left_out_fall_notes relies on that to step back to the region before.
bool said_as_fall(const LeftOutRegion& out, const std::vector<LadderPoint>& points)
{
    auto at = std::lower_bound(points.begin(), points.end(), out.region_kb,
                               [](const LadderPoint& p, int64_t region) { return p.region_kb < region; });
    return at != points.begin() && at != points.end() && out.why == LeftOut::kBelowNeighbours
        && !(at->runs > 1 && out.runs_agree);
}

std::vector<std::string> left_out_fall_notes(const LevelEstimate& level,
                                             const std::vector<LadderPoint>& points,
                                             const std::vector<LeftOutRegion>& left_out)
{
    // Looks among the regions left out of any level, not just this one's, because the region
    // before a fall may belong to the level above.
    auto left = [&left_out](int64_t kb) {
        return std::any_of(left_out.begin(), left_out.end(),
                           [kb](const LeftOutRegion& out) { return out.region_kb == kb; });
    };
    std::vector<std::string> notes;
    for (const LeftOutRegion& out : left_out) {
        if (std::find(level.left_out_kb.begin(), level.left_out_kb.end(), out.region_kb)
                == level.left_out_kb.end()
            || !said_as_fall(out, points))
            continue;
        auto at = std::lower_bound(points.begin(), points.end(), out.region_kb,
                                   [](const LadderPoint& p, int64_t region) { return p.region_kb < region; });
        // From the region before it the fit keeps: the fall is the data's,
        // and one run does not show which of the two was disturbed.
        auto from = at - 1;
        // With 32K kept and both 40K and 48K left out, a fall to 48K is told from 32K. The walk
        // stops at the ladder's first region, even if that one is left out too.
        while (from != points.begin() && left(from->region_kb))
            --from;
        notes.push_back(fall_to_note(level.name, *from, *at));
    }
    return notes;
}

// Takes up the regions that left_out_note skips. Each fall is told from the region directly
// before, whether or not that one is itself left out.
std::vector<std::string> flat_fall_notes(const LevelEstimate& level, const std::vector<LadderPoint>& points)
{
    const double typical = typical_runs_range(points);
    std::vector<std::string> notes;
    for (int64_t kb : level.left_out_kb) {
        auto at = std::lower_bound(points.begin(), points.end(), kb,
                                   [](const LadderPoint& p, int64_t region) { return p.region_kb < region; });
        if (flat_fall_to(points, at, typical))
            notes.push_back(fall_to_note(level.name, *(at - 1), *at));
    }
    return notes;
}

// Goes over the left-out regions once for each ending, so that those sharing an ending also share
// one clause and the ending is said once. Within a pass they are grouped by reason. Each region of
// this level must be in `points`, as its latency is read without a check.
std::string curve_left_out_note(const LevelEstimate& level, const std::vector<LadderPoint>& points,
                                const std::vector<LeftOutRegion>& left_out)
{
    std::vector<std::string> parts;
    for (const std::string* tail : {&kMayBeDisturbed, &kRunsDisturbed, &kRunsAgree}) {
        std::vector<std::string> above, below, differ, edge, inside;
        for (const LeftOutRegion& out : left_out) {
            if (std::find(level.left_out_kb.begin(), level.left_out_kb.end(), out.region_kb)
                == level.left_out_kb.end())
                continue;
            auto at =
                std::lower_bound(points.begin(), points.end(), out.region_kb,
                                 [](const LadderPoint& p, int64_t region) { return p.region_kb < region; });
            bool merged = at->runs > 1;
            // Each region gets exactly one ending and so turns up in one pass only. Runs that
            // disagree outrank the rest; agreement counts only for merged runs, since a single run
            // has nothing to agree with.
            const std::string* its = out.why == LeftOut::kRunsDisagree ? &kRunsDisturbed
                : merged && out.runs_agree                             ? &kRunsAgree
                                                                       : &kMayBeDisturbed;
            if (its != tail || said_as_fall(out, points))
                continue;
            std::string text = size_label(out.region_kb) + " (" + sentence_ns(at->latency_ns) + " ns)";
            // `edge` is asked before above or below, because a region at an edge has one neighbour
            // and "both neighbours" would be untrue of it. A region below its neighbours mostly
            // went to said_as_fall already; what reaches `below` is chiefly one whose merged runs
            // agree.
            std::vector<std::string>& said_as = out.why == LeftOut::kRunsDisagree ? differ
                : out.why == LeftOut::kInsideL1                                   ? inside
                : out.edge                                                        ? edge
                : out.why == LeftOut::kAboveNeighbours                            ? above
                                                                                  : below;
            said_as.push_back(text);
        }
        std::vector<std::string> said;
        if (!above.empty())
            said.push_back(
                list_text(above)
                + (above.size() == 1 ? " is above both neighbours" : " are above the regions around them")
                + " by more than the levels' curve allows");
        if (!below.empty())
            said.push_back(
                list_text(below)
                + (below.size() == 1 ? " is below both neighbours" : " are below the regions around them")
                + " by more than the levels' curve allows");
        if (!edge.empty())
            said.push_back(
                list_text(edge) + (edge.size() == 1 ? " is" : " are")
                + " where the curve falls, off its one neighbour by more than the levels' curve allows");
        if (!inside.empty())
            said.push_back(list_text(inside) + (inside.size() == 1 ? " is" : " are")
                           + " slower than the L1's other regions, inside its capacity, where an L1 (indexed "
                             "within the page, filled evenly) misses no load");
        if (!differ.empty())
            said.push_back(list_text(differ) + ": the runs differ there beyond their spread elsewhere");
        if (!said.empty())
            parts.push_back(list_text(said) + ", left out of its latency" + *tail);
    }
    if (parts.empty())
        return "";
    std::string note = level.name + ": ";
    for (size_t i = 0; i < parts.size(); ++i)
        note += (i == 0 ? "" : "; ") + parts[i];
    return note;
}

// Has three wordings: for a cache, for memory under capacities found from the curve, and for
// memory under given ones. The choice rests on `name` being exactly "memory". Only the last also
// gives the curve's own latencies, beside those the file holds.
std::string rise_note(const std::string& name, const LevelRise& rise, bool huge_pages, bool capacities_found)
{
    // The regions' own numbers, as the file holds them.
    const std::string regions =
        "from " + at_text(rise.from_file_ns, rise.from_kb) + " to " + at_text(rise.to_file_ns, rise.to_kb);
    // Its number is where the curve gives it: a region of the ladder, or
    // the middle of its regions, which the ladder may not have.
    const std::string number = rise.at_is_region
        ? "; its number is the one at " + size_label(rise.at_kb)
        : std::string("; its number is the curve's at the middle of its regions");
    // A cache's regions that rise past what its step leaves: its far
    // slices, or a step softer than the curve's, which one run does not
    // tell apart.
    if (name != "memory")
        return name + ": its regions rise, " + regions
            + " (a large cache's far slices, or a step softer than the levels' curve, may make that)"
            + number;
    if (capacities_found) {
        std::string causes = "memory in tiers, the last cache reaching past the step the curve shows";
        causes += huge_pages ? " may make that" : ", and on 4 KiB pages page walks, may make that";
        return name + ": its regions rise, " + regions + " (" + causes + ")" + number;
    }
    // Its own latency is the curve's: the caches' shares taken out of the
    // file's regions.
    const char* causes = huge_pages ? "memory in tiers may make that"
                                    : "memory in tiers, and on 4 KiB pages page walks, may make that";
    return name + ": its own latency rises with the region, by the levels' curve from "
        + at_text(rise.from_ns, rise.from_kb) + " to " + at_text(rise.to_ns, rise.to_kb) + " (the file holds "
        + sentence_ns(rise.from_file_ns) + " and " + sentence_ns(rise.to_file_ns) + " ns there) (" + causes
        + ")" + number;
}

std::string tiers_note(const MemoryTiers& tiers)
{
    std::string note = "memory: in two tiers, by the levels' curve: the near one "
        + sentence_ns(tiers.near_ns) + " ns over " + size_label(tiers.near_first_kb) + "-"
        + size_label(tiers.near_last_kb) + " (" + std::to_string(tiers.near_regions)
        + (tiers.near_regions == 1 ? " region" : " regions") + "), the far one " + sentence_ns(tiers.far_ns)
        + " ns past " + size_label(tiers.far_from_kb)
        + ", whose loads a growing share of each larger region pays";
    if (!tiers.past.empty()) {
        // The first and the last of them: how far the blend goes.
        std::vector<std::string> held{at_text(tiers.past.front().latency_ns, tiers.past.front().region_kb)};
        // A single region past the near tier is first and last at once, so it is listed once. Of
        // three, the first and third are named.
        if (tiers.past.size() > 1)
            held.push_back(at_text(tiers.past.back().latency_ns, tiers.past.back().region_kb));
        note += " (the file holds " + list_text(held) + ": the two tiers blended)";
    }
    return note + "; memory's number is the near tier's";
}

// `kb` is what the cache holds beyond the one below, not the total: 1024 KB over a 256 KB cache
// lets a region of 1280 KB fit in the two together.
std::string exclusive_note(const std::string& name, int64_t kb, const std::string& below, int64_t below_kb)
{
    return name + ": the curve fits it as exclusive of the " + below + " (a victim cache): it holds its "
        + size_label(kb) + " beyond the " + below + "'s " + size_label(below_kb)
        + ", so that a region fits in the two together up to " + size_label(kb + below_kb);
}

std::string smaller_note(const std::string& name, int64_t found_kb, int64_t given_kb, bool huge_pages)
{
    std::string note = name + ": the curve shows about " + size_label(found_kb) + " of it, not the "
        + size_label(given_kb) + " given: ";
    // On huge pages the TLB's reach is not offered as a cause, and so neither is the advice to
    // make a huge-page run.
    if (huge_pages)
        return note + "a smaller share of the cache, or a step softer than the levels' curve";
    return note + "a smaller share of the cache, a step softer than the levels' curve, or the TLB's reach; "
        + kTellApart;
}

// The wording states 4 KiB pages outright and there is no parameter for it, so call this only for
// steps found from such a curve. No steps give an empty text.
std::string found_steps_note(const std::vector<int64_t>& found_kb)
{
    std::vector<std::string> sizes;
    sizes.reserve(found_kb.size());
    for (int64_t kb : found_kb)
        sizes.push_back(size_label(kb));
    if (sizes.empty())
        return "";
    return std::string(sizes.size() == 1 ? "the step at " : "the steps at ") + list_text(sizes)
        + (sizes.size() == 1 ? " is" : " are") + " found from a curve on 4 KiB pages: "
        + (sizes.size() == 1 ? "a cache, a smaller share of one, or the TLB's reach; "
                             : "each a cache, a smaller share of one, or the TLB's reach; ")
        + kTellApart;
}
