#include "machine_sweep_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "report/page_walks_report.h"
#include "results/result_file.h"

namespace {

// The checks' bounds, each once.
// A number stated more than this share from every value its level takes is off.
constexpr double kOffShare = 0.10;
// Where the noise allows, within this share.
constexpr double kWithinShare = 0.05;
// The noise allows 5% where the level's latency, fitted from its own
// regions alone (those not disturbed, of which it serves half the loads or
// more), has a standard error of 1% or less: 5% is then five of them.
constexpr double kAllowedError = 0.01;
constexpr double kOwnShare = 0.5;
// The bell of three uniforms over [-1, 1] has a standard deviation of 1/3.
constexpr double kBellDeviation = 1.0 / 3;
// A region's noise beyond 1.5 times the run's bulk is its heavy tail: a
// disturbance a note may name.
constexpr double kTailBeyond = 1.5;
// A number in a note is the file's value where it is that value to the
// digits the note gives, and a hair more for the file's own rounding.
constexpr double kFileHair = 1e-9;
// The words that say a number is the fitted curve's, not the file's.
constexpr const char* kCurveMarks[] = {"curve's", "fitted", "by the levels' curve", "the curve gives"};
// A capacity found within 3 times a cache's end, either way, is that
// cache; a step within 2 times a TLB's reach may be that reach.
constexpr double kMatchTimes = 3;
constexpr double kReachTimes = 2;
// A step found 5% or more below where the last cache ends is short of it
// (capacities found lie at regions or sizes caches have, 6% apart or more).
constexpr double kShortOfEnd = 1.05;
// A region up to 1.5 times a cache's end is just past it: the next region
// of the ladder, or the one after.
constexpr double kJustPast = 1.5;
// Two drawings' numbers agree within twice the runs' noise (a number that
// stands on one region, as memory's at the largest, is off by up to the
// noise in each), and at least 2% (what the estimate's choice of regions
// moves it by).
constexpr double kStableNoise = 2, kStableLeast = 0.02;

const SweepSeries* case_series(const SweepCase& c, const std::string& name)
{
    for (const SweepSeries& s : c.series)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Sizes as the report writes them: "24567K", "12M", "1G", "1536K".
struct SizeToken {
    size_t at, end;
    int64_t kb;
};

std::vector<SizeToken> size_tokens(const std::string& text)
{
    std::vector<SizeToken> tokens;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] >= '0' && text[i] <= '9')
            || (i > 0 && ((text[i - 1] >= '0' && text[i - 1] <= '9') || text[i - 1] == '.')))
            continue;
        size_t j = i;
        while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '.'))
            ++j;
        if (j >= text.size() || (text[j] != 'K' && text[j] != 'M' && text[j] != 'G'))
            continue;
        if (j + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[j + 1])))
            continue;  // "KiB"
        double value = std::strtod(text.substr(i, j - i).c_str(), nullptr);
        double times = text[j] == 'K' ? 1 : text[j] == 'M' ? 1024 : 1048576;
        tokens.push_back({i, j + 1, static_cast<int64_t>(std::llround(value * times))});
    }
    return tokens;
}

// A number as a note writes it, and half a unit of its last digit: what
// rounding to those digits may move it by.
struct Written {
    double value, rounding;
};

Written written(const std::string& digits)
{
    size_t point = digits.find('.');
    int decimals = point == std::string::npos ? 0 : static_cast<int>(digits.size() - point - 1);
    return {std::strtod(digits.c_str(), nullptr), 0.5 * std::pow(10.0, -decimals)};
}

// A number ending right before `end` ("5.95" of "5.95 against").
std::optional<Written> number_before(const std::string& text, size_t end)
{
    size_t i = end;
    while (i > 0 && ((text[i - 1] >= '0' && text[i - 1] <= '9') || text[i - 1] == '.'))
        --i;
    if (i == end)
        return std::nullopt;
    return written(text.substr(i, end - i));
}

std::optional<Written> number_at(const std::string& text, size_t at, size_t* end = nullptr)
{
    size_t j = at;
    while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == '.'))
        ++j;
    if (j == at)
        return std::nullopt;
    if (end)
        *end = j;
    return written(text.substr(at, j - at));
}

// The clause around `at`, between the marks that end one.
std::string clause_of(const std::string& text, size_t at)
{
    size_t from = text.find_last_of(";:", at), to = text.find_first_of(";:", at);
    from = from == std::string::npos ? 0 : from;
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// A region named and the numbers given for it in a note.
struct NamedRegion {
    int64_t kb;
    std::vector<Written> ns;  // the numbers given as its latency (none: only named)
    bool curve = false;       // said to be the curve's
};

// The regions a note names, as regions: "768K (4.8 ns)", "4.8 ns at 768K",
// "at 512K (6.97 against 5.74 ns)", "at 2K-24K", "the one at 1G".
std::vector<NamedRegion> named_regions(const std::string& text)
{
    std::vector<NamedRegion> named;
    for (const SizeToken& t : size_tokens(text)) {
        NamedRegion r{t.kb, {}, false};
        bool region = false;
        // Said to be the curve's: so marked earlier in its clause.
        std::string clause = clause_of(text, t.at);
        clause.resize(std::min(clause.size(), clause.find(text.substr(t.at, t.end - t.at))));
        r.curve = std::any_of(std::begin(kCurveMarks), std::end(kCurveMarks),
                              [&clause](const char* mark) { return clause.find(mark) != std::string::npos; });
        if (text.compare(t.end, 2, " (") == 0) {
            size_t end = 0;
            std::optional<Written> first = number_at(text, t.end + 2, &end);
            // "(4.8 ns", "(6.97 against 5.74 ns": a latency; "(4 regions)" is none.
            if (first && (text.compare(end, 3, " ns") == 0 || text.compare(end, 9, " against ") == 0)) {
                region = true;
                r.ns.push_back(*first);
                if (text.compare(end, 9, " against ") == 0)
                    if (std::optional<Written> second = number_at(text, end + 9))
                        r.ns.push_back(*second);
            }
        }
        if (t.at >= 7 && text.compare(t.at - 7, 7, " ns at ") == 0) {
            region = true;
            // "1.28 ns at 2K-24K" is the regions' median, no region's.
            if (std::optional<Written> ns = number_before(text, t.at - 7);
                ns && text.compare(t.end, 1, "-") != 0)
                r.ns.push_back(*ns);
        }
        if (t.at >= 3 && text.compare(t.at - 3, 3, "at ") == 0 && text.compare(t.end, 1, "-") == 0)
            region = true;
        if (t.at >= 1 && text[t.at - 1] == '-') {
            // The end of a range "2K-24K" whose start is named "at".
            size_t start = text.rfind("at ", t.at);
            if (start != std::string::npos && start + 3 < t.at && text.find(' ', start + 3) > t.at)
                region = true;
        }
        if (t.at >= 11 && text.compare(t.at - 11, 11, "the one at ") == 0)
            region = true;
        // "32K on huge (4k 1.31 ns, huge 3.44 ns)": a pair's region, with
        // each series' value there.
        if (text.compare(t.end, 4, " on ") == 0) {
            size_t open = text.find(" (", t.end);
            size_t close = open == std::string::npos ? open : text.find(')', open);
            if (close != std::string::npos && text.find_first_of(",:", t.end) > open) {
                region = true;
                for (size_t ns = text.find(" ns", open); ns < close; ns = text.find(" ns", ns + 1))
                    if (std::optional<Written> v = number_before(text, ns))
                        r.ns.push_back(*v);
            }
        }
        if (region)
            named.push_back(r);
    }
    // "from 148 ns at 128M to 173 ns at 1G (the file holds 111 and 165 ns
    // there)": the file's values at those two regions.
    const std::string holds = "(the file holds ";
    for (size_t at = text.find(holds); at != std::string::npos; at = text.find(holds, at + 1)) {
        size_t end = 0;
        std::optional<Written> first = number_at(text, at + holds.size(), &end);
        if (!first || text.compare(end, 5, " and ") != 0)
            continue;
        size_t second_end = 0;
        std::optional<Written> second = number_at(text, end + 5, &second_end);
        if (!second || text.compare(second_end, 9, " ns there") != 0)
            continue;
        std::vector<SizeToken> tokens = size_tokens(text.substr(0, at));
        std::vector<int64_t> at_kb;
        for (const SizeToken& t : tokens)
            if (t.at >= 7 && text.compare(t.at - 7, 7, " ns at ") == 0)
                at_kb.push_back(t.kb);
        if (at_kb.size() >= 2) {
            named.push_back({at_kb[at_kb.size() - 2], {*first}, false});
            named.push_back({at_kb.back(), {*second}, false});
        }
    }
    return named;
}

double file_value(const RunSeries& s, int64_t kb)
{
    for (const SeriesPoint& p : s.points)
        if (p.region_kb == kb)
            return p.median_ns;
    return std::numeric_limits<double>::quiet_NaN();
}

// Whether region `kb` of a case's series was disturbed: in any of its runs,
// or by its noise's heavy tail.
bool disturbed_in(const SweepCase& c, const SweepSeries& s, int64_t kb)
{
    for (const SweepRun& run : s.runs) {
        SweepLadder ladder = sweep_ladder(c.machine, run);
        for (size_t i = 0; i < ladder.regions_kb.size(); ++i)
            if (ladder.regions_kb[i] == kb
                && (ladder.disturbed[i]
                    || (run.noise > 0 && std::fabs(ladder.noise[i]) > kTailBeyond * run.noise)))
                return true;
    }
    return false;
}

bool any_disturbed(const SweepCase& c, const std::vector<const SweepSeries*>& of,
                   const std::vector<int64_t>& kb)
{
    for (const SweepSeries* s : of)
        for (int64_t r : kb)
            if (disturbed_in(c, *s, r))
                return true;
    return false;
}

bool all_disturbed(const SweepCase& c, const std::vector<const SweepSeries*>& of,
                   const std::vector<int64_t>& kb)
{
    for (int64_t r : kb) {
        bool some = false;
        for (const SweepSeries* s : of)
            some = some || disturbed_in(c, *s, r);
        if (!some)
            return false;
    }
    return true;
}

// The cache a note's level names ("L3: ..."), as an index; none for
// memory or no level.
std::optional<size_t> note_cache(const std::string& text)
{
    if (text.size() > 3 && text[0] == 'L' && std::isdigit(static_cast<unsigned char>(text[1]))
        && text.find(": ") != std::string::npos)
        return static_cast<size_t>(std::stoul(text.substr(1))) - 1;
    return std::nullopt;
}

// Whether a cache's end is less sure than a hard step at its capacity
// shows: a gradual step, an exclusive last cache, far slices, or on 4 KiB
// pages the page colouring and the TLB.
bool end_unsure(const SweepMachine& m, size_t i, bool huge_pages)
{
    if (i >= m.caches.size())  // memory: where the last cache ends
        i = m.caches.size() - 1;
    bool last = i + 1 == m.caches.size();
    return sweep_step_p(m, i, huge_pages) > 0 || (last && (m.exclusive || m.rise > 0))
        || (!huge_pages && m.tlb1_reach_kb > 0);
}

// Whether each region lies just past where one of the machine's caches
// ends (a capacity found from the curve may take it in): a walk over it
// misses that cache now and then.
bool past_an_end(const SweepMachine& m, const std::vector<int64_t>& kb)
{
    std::vector<double> ends = sweep_ends(m);
    return !kb.empty() && std::all_of(kb.begin(), kb.end(), [&ends](int64_t r) {
        return std::any_of(ends.begin(), ends.end(), [r](double end) {
            return static_cast<double>(r) > end && static_cast<double>(r) <= kJustPast * end;
        });
    });
}

// "L1", "L2", ...: a cache's row.
bool cache_name(const std::string& name)
{
    return name.size() > 1 && name[0] == 'L'
        && std::all_of(name.begin() + 1, name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

void SweepTally::add(const SweepTally& o)
{
    machines += o.machines;
    numbers += o.numbers;
    off += o.off;
    allowed += o.allowed;
    within_five += o.within_five;
    notes += o.notes;
    untrue += o.untrue;
    found_numbers += o.found_numbers;
    found_off += o.found_off;
    found_notes += o.found_notes;
    found_untrue += o.found_untrue;
    phantoms += o.phantoms;
    pairs += o.pairs;
    stable += o.stable;
    texts.insert(texts.end(), o.texts.begin(), o.texts.end());
}

std::vector<RunSeries> sweep_series(const SweepCase& c)
{
    std::vector<RunSeries> all;
    for (const SweepSeries& s : c.series) {
        std::vector<std::vector<ResultPoint>> runs;
        std::vector<SeriesRun> files;
        for (size_t k = 0; k < s.runs.size(); ++k) {
            SweepLadder ladder = sweep_ladder(c.machine, s.runs[k]);
            std::vector<ResultPoint> points;
            SeriesRun file{s.name + "-" + std::to_string(k + 1) + ".csv", {}, true};
            for (size_t i = 0; i < ladder.ns.size(); ++i) {
                char text[32];
                std::snprintf(text, sizeof text, "%.5g", ladder.ns[i]);
                double value = std::stod(text);
                points.push_back({ladder.regions_kb[i], value, LatencyText(text)});
                file.points.push_back({ladder.regions_kb[i], value});
            }
            runs.push_back(std::move(points));
            files.push_back(std::move(file));
        }
        RunSeries series = merge_runs(s.name, runs);
        series.runs = std::move(files);
        all.push_back(distinct_regions(std::move(series)));
    }
    return all;
}

std::vector<int64_t> sweep_capacities(const SweepMachine& m)
{
    std::vector<int64_t> kb;
    for (const SweepCache& cache : m.caches)
        kb.push_back(cache.kb);
    return kb;
}

LevelTable sweep_report(const SweepCase& c, const std::vector<RunSeries>& series, bool given)
{
    const std::vector<int64_t> capacities = given ? sweep_capacities(c.machine) : std::vector<int64_t>{};
    const CapacitySource source = given ? CapacitySource::kGiven : CapacitySource::kCurve;
    std::vector<HugePagePair> huge_pairs;
    if (series.size() == 2)
        huge_pairs.push_back({0, 1});
    std::vector<std::vector<int64_t>> each(series.size(), capacities);
    std::vector<PairReport> pairs = pair_reports(series, huge_pairs, each);
    std::vector<SeriesReport> reports;
    for (size_t i = 0; i < series.size(); ++i) {
        bool huge = c.series[i].runs.front().huge_pages;
        reports.push_back({series[i].name, series[i].run_count,
                           estimate_levels(ladder_of(series[i]), capacities, LevelOptions{huge, false}),
                           std::nullopt, series[i].runs, huge, SeriesCapacityOption{source, capacities}, ""});
    }
    for (const PairReport& pair : pairs) {
        if (!pair.walks.refused.empty())
            continue;
        std::vector<int64_t> shown;
        for (const LevelEstimate& level : reports[pair.huge_pages].report.levels)
            if (level.capacity_kb > 0)
                shown.push_back(level.capacity_kb);
        if (shown.empty())
            continue;
        SeriesReport& small = reports[pair.small_pages];
        small.report = estimate_levels(ladder_of(series[pair.small_pages]), shown, LevelOptions{false, true});
        small.capacities_from = reports[pair.huge_pages].name;
    }
    for (const PairReport& pair : pairs)
        reports[pair.huge_pages].huge_pages = true;
    return level_table(std::move(reports), source, capacities, pairs, "build/", TableNames::kShown);
}

std::string sweep_untrue(const SweepCase& c, const std::vector<const RunSeries*>& of, const std::string& text,
                         bool given, const std::vector<int64_t>& found_kb)
{
    // A level's note of several regions, "L3: 5M (...) ...: ...; 8M (...)
    // ...": each part for itself, with the level.
    size_t level_end = text.find(": ");
    if (level_end != std::string::npos && (note_cache(text) || text.starts_with("memory: "))) {
        std::string level = text.substr(0, level_end + 2);
        std::vector<std::string> parts;
        size_t from = level_end + 2;
        for (size_t at = text.find("; ", from); at != std::string::npos; at = text.find("; ", at + 2))
            if (at + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 2]))) {
                parts.push_back(level + text.substr(from, at - from));
                from = at + 2;
            }
        if (!parts.empty()) {
            parts.push_back(level + text.substr(from));
            for (const std::string& part : parts)
                if (std::string why = sweep_untrue(c, of, part, given, found_kb); !why.empty())
                    return why;
            return "";
        }
    }
    const SweepMachine& m = c.machine;
    std::vector<const SweepSeries*> drawn;
    for (const RunSeries* s : of)
        if (const SweepSeries* d = case_series(c, s->name))
            drawn.push_back(d);
    const bool huge = !drawn.empty() && std::all_of(drawn.begin(), drawn.end(), [](const SweepSeries* s) {
        return s->runs.front().huge_pages;
    });
    const std::vector<int64_t> ladder = sweep_regions();

    // The regions it names, and the numbers it gives them.
    std::vector<int64_t> named;
    if (!text.starts_with("the steps at"))
        for (const NamedRegion& r : named_regions(text)) {
            if (std::find(ladder.begin(), ladder.end(), r.kb) == ladder.end())
                return "names a region the ladder does not have";
            named.push_back(r.kb);
            if (r.curve || of.empty())
                continue;
            for (const Written& ns : r.ns) {
                bool file = false;
                double v = 0;
                for (const RunSeries* s : of) {
                    v = file_value(*s, r.kb);
                    file = file || (v > 0 && std::fabs(ns.value - v) <= ns.rounding + kFileHair * v);
                }
                if (!file) {
                    char line[96];
                    std::snprintf(line, sizeof line, "a number that is not the file's (%.5g at %lldK)", v,
                                  static_cast<long long>(r.kb));
                    return line;
                }
            }
        }

    // Pairs: one machine, or not.
    if (contains(text, "they are not one machine on two page sizes") || contains(text, "two clock rates"))
        return c.one_machine ? "one machine on one clock said to be two" : "";
    if (contains(text, "is cut off"))
        return "no run is cut off";
    if (contains(text, "the curve shows no step"))
        return "every machine has steps";
    // Causes a huge-page run cannot have.
    if (huge && !contains(text, "4 KiB")
        && (contains(text, "page walks grow") || contains(text, "TLB's reach")))
        return "page walks or the TLB named on huge pages";

    if (text.starts_with("the steps at")) {
        // Each a cache, or on 4 KiB pages the TLB's reach.
        std::vector<double> ends = sweep_ends(m);
        for (int64_t kb : found_kb) {
            bool cache = std::any_of(ends.begin(), ends.end(), [kb](double e) {
                return std::fabs(std::log(static_cast<double>(kb) / e)) <= std::log(kMatchTimes);
            });
            bool reach = !huge && m.tlb1_reach_kb > 0
                && (std::fabs(std::log(static_cast<double>(kb) / static_cast<double>(m.tlb1_reach_kb)))
                        <= std::log(kReachTimes)
                    || std::fabs(std::log(static_cast<double>(kb) / static_cast<double>(m.tlb2_reach_kb)))
                        <= std::log(kReachTimes));
            if (!cache && !reach)
                return "a step found that is no cache and no TLB's reach";
        }
        return "";
    }

    std::optional<size_t> cache = note_cache(text);
    if (text.starts_with("memory: "))
        cache = m.caches.size();
    const bool memory = text.starts_with("memory: ") && !text.starts_with("memory: what a load costs");
    if (text.starts_with("memory: what a load costs"))
        return "";

    // The level's own shape as the curve fits it.
    if (contains(text, "as exclusive of"))
        return m.exclusive && cache && *cache + 1 == m.caches.size()
            ? ""
            : "a cache said to be exclusive that is not";
    if (memory && contains(text, "in two tiers"))
        return m.far_from_kb > 0 || (!huge && m.walk_ns > 0) ? ""
                                                             : "memory said to be in two tiers that has one";

    // A capacity found smaller than given.
    if (contains(text, "not the ") && contains(text, " given")) {
        if (contains(text, "that is what this run had"))
            return "the machine's capacity said not to be what the run had";
        if (cache && end_unsure(m, *cache, huge))
            return "";
        return "a capacity found smaller where the machine's step is at it";
    }

    if (contains(text, "disturbed") || text.starts_with("the curve falls")
        || contains(text, ": the curve falls")) {
        if (named.empty())
            return "a disturbance named at no region";
        if (contains(text, "either may be disturbed") || contains(text, "the curve falls"))
            return any_disturbed(c, drawn, named) ? "" : "a fall where neither region is disturbed";
        bool unsure_end = !given || (cache && end_unsure(m, *cache, huge));
        if (contains(text, "or the level does not end where its capacity says"))
            return all_disturbed(c, drawn, named) || unsure_end ? "" : "disturbed regions that are not";
        if (contains(text, "or the run may be disturbed"))
            return all_disturbed(c, drawn, named) || unsure_end ? "" : "the top of a hard step said to miss";
        if (contains(text, "the runs agree there"))
            return "";
        return all_disturbed(c, drawn, named) ? "" : "regions said to be disturbed that are not";
    }
    if (contains(
            text,
            "a step softer than the levels' curve, or a level that does not end where its capacity says"))
        return !given || (cache && end_unsure(m, *cache, huge)) || any_disturbed(c, drawn, named)
            ? ""
            : "a level's end said unsure where it is a hard step at its capacity";
    if (contains(text, "at the top of the level"))
        return (cache && end_unsure(m, *cache, huge)) || any_disturbed(c, drawn, named)
                || (!given && past_an_end(m, named))
            ? ""
            : "the top of a hard step said to miss";

    if (memory && (contains(text, "rises with the region") || contains(text, "may make that"))) {
        // Its own latency said to rise, or the causes a rise is given: one
        // of them the machine's.
        bool tiers = m.far_from_kb > 0;
        bool walks = !huge && m.walk_ns > 0;
        int64_t last_found = found_kb.empty() ? 0 : found_kb.back();
        bool last_past = !given && contains(text, "the last cache reaching past")
            && (static_cast<double>(last_found) * kShortOfEnd < sweep_ends(m).back()
                || end_unsure(m, m.caches.size() - 1, huge));
        return tiers || walks || last_past ? "" : "memory said to rise where it has one latency";
    }
    if (cache
        && (contains(text, "may make that") || contains(text, "rises with the region")
            || contains(text, "page walks may add"))) {
        if (contains(text, "page walks may add") && !huge)
            return "";
        bool last = *cache + 1 == m.caches.size();
        bool slices = last && m.rise > 0;
        bool softer = (*cache < m.caches.size() && sweep_step_p(m, *cache, huge) > 0)
            || (*cache + 1 < m.caches.size() && sweep_step_p(m, *cache + 1, huge) > 0) || (!given);
        return slices || softer ? "" : "a cache said to rise where it has one latency";
    }
    return "";
}

namespace {

// The truth a row of the report names, or none: a cache the machine lacks.
struct RowTruth {
    std::vector<SweepSpan> spans;
    bool phantom = false;
};

bool within(const std::vector<SweepSpan>& spans, double v, double share)
{
    return std::any_of(spans.begin(), spans.end(), [v, share](const SweepSpan& s) {
        return v >= s.low * (1 - share) && v <= s.high * (1 + share);
    });
}

// The caches of a report matched to the machine's, in order: a row's
// capacity within kMatchTimes of a cache's end is that cache, the closest
// way over all of them; a row matched to none is a phantom. The index of
// each row's cache, or none.
std::vector<std::optional<size_t>> match_caches(const std::vector<int64_t>& rows_kb,
                                                const std::vector<double>& ends)
{
    const size_t a = rows_kb.size(), b = ends.size();
    const double phantom = std::log(kMatchTimes) * 1.01;
    const double never = 1e18;
    // best[i][j]: the least cost of the first i rows over the first j caches.
    std::vector<std::vector<double>> best(a + 1, std::vector<double>(b + 1, never));
    for (size_t j = 0; j <= b; ++j)
        best[0][j] = 0;
    for (size_t i = 1; i <= a; ++i) {
        best[i][0] = best[i - 1][0] + phantom;
        for (size_t j = 1; j <= b; ++j) {
            double cost = std::fabs(std::log(static_cast<double>(rows_kb[i - 1]) / ends[j - 1]));
            double match = cost <= std::log(kMatchTimes) ? best[i - 1][j - 1] + cost : never;
            best[i][j] = std::min({best[i][j - 1], best[i - 1][j] + phantom, match});
        }
    }
    std::vector<std::optional<size_t>> matched(a);
    size_t i = a, j = b;
    while (i > 0) {
        if (j > 0 && best[i][j] == best[i][j - 1]) {
            --j;
        } else if (best[i][j] == best[i - 1][j] + phantom) {
            --i;
        } else {
            matched[i - 1] = j - 1;
            --i;
            --j;
        }
    }
    return matched;
}

// Whether the noise of a series' regions allows its level `i` within 5%.
bool noise_allows(const SweepCase& c, const SweepSeries& s, size_t i, const SweepLevelTruth& truth)
{
    const SweepRun& run = s.runs.front();
    double sum = 0;
    int own = 0;
    const std::vector<int64_t> regions = sweep_regions();
    for (size_t k = 0; k < regions.size(); ++k) {
        if (std::find(truth.regions_kb.begin(), truth.regions_kb.end(), regions[k]) == truth.regions_kb.end())
            continue;
        if (disturbed_in(c, s, regions[k]))
            continue;
        std::vector<double> shares = sweep_shares(c.machine, run.huge_pages, static_cast<double>(regions[k]));
        if (shares[i] < kOwnShare)
            continue;
        ++own;
        double part = shares[i] * truth.spans.front().low / sweep_latency(c.machine, run, k);
        sum += part * part;
    }
    if (own < 2)
        return false;
    return run.noise * kBellDeviation / std::sqrt(sum) <= kAllowedError;
}

// What page walks add at region k, as the machine has them: the 4 KiB
// run less the huge-page one, on one clock, noise-free.
double walk_truth(const SweepCase& c, size_t k)
{
    SweepRun small = c.series[0].runs.front(), huge = c.series[1].runs.front();
    huge.clock = small.clock;
    huge.drift = small.drift;
    huge.memory_times = small.memory_times;
    return sweep_latency(c.machine, small, k) - sweep_latency(c.machine, huge, k);
}

// How far the noise may move the difference of a pair's series at region
// k: each series' latency there times its run's noise, added.
double pair_noise_ns(const SweepCase& c, size_t k)
{
    double ns = 0;
    for (const SweepSeries& s : c.series)
        ns += sweep_latency(c.machine, s.runs.front(), k) * s.runs.front().noise;
    return ns;
}

void note_text(SweepTally& t, const SweepCase& c, bool given, const std::string& what)
{
    t.texts.push_back(std::string(sweep_kind_name(c.kind)) + " #" + std::to_string(c.index)
                      + (given ? " (given): " : " (found): ") + what);
}

}  // namespace

void sweep_check(const SweepCase& c, const std::vector<RunSeries>& series, const LevelTable& table,
                 bool given, SweepTally& t)
{
    const SweepMachine& m = c.machine;
    int& numbers = given ? t.numbers : t.found_numbers;
    int& off = given ? t.off : t.found_off;
    int& notes = given ? t.notes : t.found_notes;
    int& untrue = given ? t.untrue : t.found_untrue;
    for (const SeriesLevels& sl : table.series) {
        const SweepSeries* drawn = case_series(c, sl.name);
        const RunSeries* file = nullptr;
        for (const RunSeries& s : series)
            if (s.name == sl.name)
                file = &s;
        if (!drawn || !file)
            continue;
        std::vector<SweepLevelTruth> truth = sweep_truth(m, drawn->runs.front());
        std::vector<int64_t> rows_kb;
        std::vector<size_t> cache_rows;
        for (size_t r = 0; r < sl.rows.size(); ++r)
            if (cache_name(sl.rows[r].level.name)) {
                int64_t kb = sl.rows[r].level.capacity_kb;
                rows_kb.push_back(kb > 0 ? kb : 2 * sweep_regions().back());
                cache_rows.push_back(r);
            }
        std::vector<double> ends;
        for (size_t i = 0; i + 1 < truth.size(); ++i)
            ends.push_back(truth[i].end_kb);
        std::vector<std::optional<size_t>> matched = match_caches(rows_kb, ends);
        for (size_t r = 0; r < sl.rows.size(); ++r) {
            const LevelEstimate& level = sl.rows[r].level;
            std::optional<size_t> index;
            if (level.name.starts_with("memory")) {
                index = truth.size() - 1;  // memory, or a tier of it
            } else if (!cache_name(level.name)) {
                continue;  // no row the checks know
            } else if (given) {
                size_t i = static_cast<size_t>(std::stoul(level.name.substr(1))) - 1;
                if (i < m.caches.size())
                    index = i;
            } else {
                size_t at = static_cast<size_t>(std::find(cache_rows.begin(), cache_rows.end(), r)
                                                - cache_rows.begin());
                index = matched[at];
            }
            if (!index && !given) {
                ++t.phantoms;
                note_text(t, c, given,
                          sl.name + " " + level.name + " " + std::to_string(level.capacity_kb)
                              + "K: a row for a cache the machine lacks");
            }
            if (!level.missing.empty()) {
                ++notes;
                std::string why = sweep_untrue(c, {file}, level.name + ": " + level.missing, given, {});
                if (!why.empty()) {
                    ++untrue;
                    note_text(t, c, given, why + ": " + sl.name + " " + level.name + ": " + level.missing);
                }
                continue;
            }
            if (!std::isfinite(level.latency_ns))
                continue;
            ++numbers;
            if (!index || !within(truth[*index].spans, level.latency_ns, kOffShare)) {
                ++off;
                char line[160];
                std::snprintf(line, sizeof line, "%s %s %.4g ns, the machine's %.4g-%.4g", sl.name.c_str(),
                              level.name.c_str(), level.latency_ns,
                              index ? truth[*index].spans.front().low : 0.0,
                              index ? truth[*index].spans.back().high : 0.0);
                note_text(t, c, given, line);
            }
        }
        if (given)
            for (size_t i = 0; i < truth.size(); ++i) {
                if (!noise_allows(c, *drawn, i, truth[i]))
                    continue;
                ++t.allowed;
                std::string name = i + 1 == truth.size() ? std::string("memory")
                                                         : std::string("L").append(std::to_string(i + 1));
                bool five = std::any_of(sl.rows.begin(), sl.rows.end(), [&](const LevelRow& row) {
                    return row.level.name == name && row.level.missing.empty()
                        && std::isfinite(row.level.latency_ns)
                        && within(truth[i].spans, row.level.latency_ns, kWithinShare);
                });
                if (five)
                    ++t.within_five;
                else
                    note_text(t, c, given,
                              sl.name + " " + name + ": no number within 5% where the noise allows one");
            }
    }
    for (const PairLevels& pl : table.pairs) {
        const std::vector<int64_t> regions = sweep_regions();
        for (const LevelRow& row : pl.rows) {
            const LevelEstimate& level = row.level;
            if (!level.missing.empty() || !std::isfinite(level.latency_ns))
                continue;
            ++numbers;
            SweepSpan span;
            bool first = true;
            double noise_ns = 0;
            for (size_t k = 0; k < regions.size(); ++k) {
                bool at_1g = level.name == "page walks at 1G";
                if (at_1g ? k + 1 == regions.size()
                          : regions[k] >= level.first_kb && regions[k] <= level.last_kb) {
                    sweep_widen(span, walk_truth(c, k), first);
                    noise_ns = std::max(noise_ns, pair_noise_ns(c, k));
                }
            }
            // A difference of two series is off where it is beyond 10% and
            // beyond what their noise there moves it by.
            if (first || level.latency_ns < span.low * (1 - kOffShare) - noise_ns
                || level.latency_ns > span.high * (1 + kOffShare) + noise_ns) {
                ++off;
                char line[160];
                std::snprintf(line, sizeof line, "%s %.4g ns, the machine's %.4g-%.4g", level.name.c_str(),
                              level.latency_ns, span.low, span.high);
                note_text(t, c, given, line);
            }
        }
    }
    for (const std::string& note : table.notes) {
        ++notes;
        std::vector<const RunSeries*> of;
        std::string text = note;
        for (const RunSeries& s : series) {
            if (note.starts_with(s.name + ": ")) {
                of = {&s};
                text = note.substr(s.name.size() + 2);
            }
        }
        if (series.size() == 2 && note.starts_with(series[0].name + " vs " + series[1].name + ": ")) {
            of = {&series[0], &series[1]};
            text = note.substr(series[0].name.size() + series[1].name.size() + 6);
        }
        std::vector<int64_t> found;
        if (!given && of.size() == 1)
            for (const SeriesLevels& sl : table.series)
                if (sl.name == of.front()->name)
                    for (const LevelRow& row : sl.rows)
                        if (cache_name(row.level.name) && row.level.capacity_kb > 0)
                            found.push_back(row.level.capacity_kb);
        std::string why = sweep_untrue(c, of, text, given, found);
        if (!why.empty()) {
            ++untrue;
            note_text(t, c, given, why.append(": ").append(note));
        }
    }
}

std::string sweep_unstable(const SweepCase& c, const LevelTable& a, const LevelTable& b)
{
    auto rows_of = [](const LevelTable& t) {
        std::vector<std::pair<std::string, const LevelRow*>> rows;
        for (const SeriesLevels& s : t.series)
            for (const LevelRow& r : s.rows)
                rows.push_back({s.name + " " + r.level.name, &r});
        for (const PairLevels& p : t.pairs)
            for (const LevelRow& r : p.rows)
                rows.push_back({p.name + " " + r.level.name, &r});
        return rows;
    };
    auto ra = rows_of(a), rb = rows_of(b);
    if (ra.size() != rb.size())
        return "other rows";
    double noise = 0;
    for (const SweepSeries& s : c.series)
        for (const SweepRun& run : s.runs)
            noise = std::max(noise, run.noise);
    double apart = std::max(kStableLeast, kStableNoise * noise);
    // A pair's row, a difference of two series, within twice what their
    // noise moves it by at the 1G region.
    double pair_apart_ns =
        c.series.size() == 2 ? kStableNoise * pair_noise_ns(c, sweep_regions().size() - 1) : 0;
    for (size_t i = 0; i < ra.size(); ++i) {
        if (ra[i].first != rb[i].first)
            return "other rows: " + ra[i].first + ", " + rb[i].first;
        double x = ra[i].second->level.latency_ns, y = rb[i].second->level.latency_ns;
        bool hx = ra[i].second->level.missing.empty() && std::isfinite(x);
        bool hy = rb[i].second->level.missing.empty() && std::isfinite(y);
        if (hx != hy)
            return ra[i].first + ": a number in one only";
        bool pair_row = ra[i].first.find(" vs ") != std::string::npos;
        if (hx && std::fabs(x - y) > std::max(apart * (x + y) / 2, pair_row ? pair_apart_ns : 0)) {
            char line[120];
            std::snprintf(line, sizeof line, "%s: %.4g against %.4g ns", ra[i].first.c_str(), x, y);
            return line;
        }
    }
    return "";
}

void sweep_case_tally(const SweepCase& c, SweepTally& tally)
{
    ++tally.machines;
    SweepCase again = sweep_redrawn(c, 1);
    std::vector<RunSeries> series = sweep_series(c), series_again = sweep_series(again);
    bool stable = true;
    std::string why;
    for (bool given : {true, false}) {
        LevelTable table = sweep_report(c, series, given);
        sweep_check(c, series, table, given, tally);
        LevelTable other = sweep_report(again, series_again, given);
        std::string unstable = sweep_unstable(c, table, other);
        if (!unstable.empty() && stable) {
            stable = false;
            why = std::string(given ? "(given) " : "(found) ") + unstable;
        }
    }
    ++tally.pairs;
    if (stable)
        ++tally.stable;
    else
        tally.texts.push_back(std::string(sweep_kind_name(c.kind)) + " #" + std::to_string(c.index)
                              + " unstable " + why);
}
