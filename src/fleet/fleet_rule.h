// The fleet's judgement in numbers: every threshold by which machines are
// grouped into kinds, judged against their kind and named, each with the
// reason for its value. The words that give them are fleet_rule_text
// (report/fleet_format.h) and the fleet page.
#pragma once

#include <cstddef>

// Under this many machines that can be judged, none is named: the median
// and the deviation of so few say too little.
constexpr size_t kLeastMachines = 5;

// A value lies outside its kind's spread (a region's latency, a level's
// ratio, a cache's capacity) further from the kind's median than this many
// times the kind's median absolute deviation: about 4 standard deviations
// of normal noise, which one region in tens of thousands passes by chance.
constexpr double kMadMultiple = 6;

// ... and, for a latency or a level's ratio, further than this share of
// the median too: a fleet measured quieter than its machines vary from
// day to day (another tenant, a clock that moves) would name every run.
constexpr double kLeastShare = 0.10;

// A machine outside at this many adjacent regions or more, on one side,
// is outside at a stretch: a single region off is what one disturbance of
// a second makes.
constexpr size_t kLeastAdjacent = 2;

// A stretch of this many adjacent regions or more names a machine by
// itself: longer than a disturbance of a few seconds leaves, as long as
// most levels' regions.
constexpr size_t kShownRegions = 5;

// A level's ratio (its regions' median ratio to the kind's) stands on at
// least this many regions: one region is the noise of one region.
constexpr size_t kLeastRatioRegions = 2;

// A level of a machine is compared with its kind's only where its
// capacity and the one below it are the kind's within this factor, this
// factor itself included: its latency is fitted between them and moves
// with them, and the ladder's next region (64M to 96M) is 1.5 times or
// less, where the levels' fit may put a step a region either way.
constexpr double kSameCapacity = 1.5;

// A level lies off the band as a whole where more than a share of its
// regions lie this share of the kind's median or more off it on one side:
// the level, not two or three of its regions.
constexpr double kShiftedShare = kLeastShare / 2;
// More than this share of them shows a stretch of the machine there, on
// that side, as a level row outside the kind's spread does: a level 7%
// faster on huge pages, inside the spread, is still the whole level.
constexpr double kShowingShare = 0.5;
// More than this share, with its ratio outside the kind's spread, names the
// machine by the level alone: of memory's five regions, three off by the
// noise on one side is one machine in a few thousand at 5% noise.
constexpr double kByItselfShare = 0.65;
// ... and its ratio this share of the kind's median ratio or more off it:
// the spread of the ratios of a few dozen machines is itself known only to
// a few per cent, and a level off by less is what the noise of a level's
// six regions makes in one machine of a few hundred.
constexpr double kLevelShare = 0.12;

// A cache step borne out by the machine's curve: past both capacities
// the machine lies off the kind's median on the cache's side at this many
// of the kind's regions, by kLeastShare at the first (outside the band
// there) and by kLeastShare times the first region over the region past
// it, down to kShiftedShare (what the cache lacks is a share of each
// region: half of 96M is 38% of 128M and 19% of 256M), and, for a step
// moved by less than kShapeFactor,
// by kShiftedShare at the next too: the share of a cache a machine lacks
// (or has more) shows past it less and less as the region grows, where a
// disturbance of two regions past a step it moved comes back into the band.
constexpr size_t kBorneRegions = 2;

// A machine slower past its kind's last cache whose excess at the two
// largest regions is under this share of its excess at its stretch's furthest lacks
// part of that cache (its loss fades as the region grows), where slower
// memory is slowest at the largest region.
constexpr double kFadedShare = 0.5;

// A region that this share of a kind's machines or more leave out of their
// levels' latencies is the kind's own (the levels' curve misses it alike
// on every machine of the kind), not a disturbance of any one: it is kept
// in the band and judged on every machine.
constexpr double kKindLeftOutShare = 0.5;

// Kinds: two machines' shapes are alike when their L1s' capacities and
// their last caches' lie within this factor of each other (a cache of
// another size in a machine of one part is judged as a cache step inside
// its kind), ...
constexpr double kShapeFactor = 2;
// ... and their L1 latencies within this factor: an L1 12% slower is
// another clock or another part, not the noise of a few nanoseconds.
constexpr double kL1Factor = 1.12;
// A group of machines alike to a larger kind in their L1 but not in their
// last cache is a kind of its own only as this share of the two or more: a
// rack of another part is a large share, where the machines on huge pages
// (whose curve shows the last cache whole, past the TLB's reach) or with
// part of the cache disabled are a few, judged inside the kind by their
// cache steps.
constexpr double kLeastKindShare = 0.25;
// Most kinds looked for; the machines of no kind by then join the nearest.
constexpr size_t kMostKinds = 16;
