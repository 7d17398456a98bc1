// The long sweep: machines drawn at random (tests/machine_sweep.h) through
// the report, and per kind of machine how much of what it says holds:
//   build/tests/machine_sweep [--machines N] [--seed S] [--texts N] [--check]
//   build/tests/machine_sweep --case I [--seed S]
//   build/tests/machine_sweep --wordings [--machines N] [--seed S]
// --texts N prints up to N of what did not hold per kind (each names its
// machine by I, its index in the sweep); --case I prints machine I, its
// ladders and the report's tables of them, with what did not hold;
// --wordings every note's and reason's wording (numbers as #), counted.
// The table counts with the machine's capacities given: the numbers
// stated, those more than 10% from the level they name, the levels whose
// regions' noise allows 5% and those within it, the notes and reasons
// that say what the model does not; with capacities found from the curve:
// the numbers off, the untrue notes and the rows for a cache the machine
// lacks; and the machines whose two drawings (other noise) give the same
// levels. --check exits 1 unless, with the capacities given, no number is
// off and no note untrue, every level the noise allows is within 5%, no
// row is a phantom, and 95% of the machines are stable.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "machine_sweep_check.h"
#include "report/report_format.h"

namespace {

// The share of machines drawn twice that must state the same levels.
constexpr double kStableShare = 0.95;

void print_case(uint64_t seed, uint64_t index)
{
    SweepCase c = sweep_case(seed, index);
    const SweepMachine& m = c.machine;
    std::printf("machine %llu: %s\n", static_cast<unsigned long long>(index), sweep_kind_name(c.kind));
    for (size_t i = 0; i < m.caches.size(); ++i)
        std::printf("  L%zu %lldK %.3f ns, step p %.2g (0: hard)\n", i + 1,
                    static_cast<long long>(m.caches[i].kb), m.caches[i].ns, m.caches[i].p);
    std::printf("  memory %.2f ns; exclusive %d, last cache rise %.2f, far tier x%.2f from %lldK\n",
                m.memory_ns, m.exclusive ? 1 : 0, m.rise, m.far_times, static_cast<long long>(m.far_from_kb));
    if (m.tlb1_reach_kb > 0)
        std::printf("  4 KiB pages: TLB reach %lldK and %lldK, a second-level hit %.2f ns, a walk %.2f ns, "
                    "colour p %.2g\n",
                    static_cast<long long>(m.tlb1_reach_kb), static_cast<long long>(m.tlb2_reach_kb),
                    m.tlb2_hit_ns, m.walk_ns, m.colour_p);
    std::vector<RunSeries> series = sweep_series(c);
    for (size_t s = 0; s < c.series.size(); ++s) {
        const SweepRun& run = c.series[s].runs.front();
        std::printf(
            "series %s: %zu run(s), %s pages, noise %.3f (tail %.3f), drift %.3f, clock %.3f, memory x%.3f\n",
            c.series[s].name.c_str(), c.series[s].runs.size(), run.huge_pages ? "huge" : "4 KiB", run.noise,
            run.tail_share, run.drift, run.clock, run.memory_times);
        for (const SweepLevelTruth& t : sweep_truth(m, run)) {
            std::printf("  truth ends %.0fK:", t.end_kb);
            for (const SweepSpan& span : t.spans)
                std::printf(" %.4g-%.4g ns", span.low, span.high);
            std::printf("\n");
        }
        std::printf("  ");
        for (const SeriesPoint& p : series[s].points) {
            bool disturbed = false;
            for (const SweepRun& each : c.series[s].runs) {
                SweepLadder ladder = sweep_ladder(m, each);
                for (size_t k = 0; k < ladder.regions_kb.size(); ++k)
                    disturbed = disturbed || (ladder.regions_kb[k] == p.region_kb && ladder.disturbed[k]);
            }
            std::printf("%lldK %.5g%s  ", static_cast<long long>(p.region_kb), p.median_ns,
                        disturbed ? "*" : "");
        }
        std::printf("\n");
    }
    for (bool given : {true, false}) {
        LevelTable table = sweep_report(c, series, given);
        SweepTally t;
        sweep_check(c, series, table, given, t);
        std::printf("\n%s", format_level_table(table, ReportFormat::kText).c_str());
        for (const std::string& text : t.texts)
            std::printf("  x %s\n", text.c_str());
    }
}

// Every note and reason of the first `machines` machines, their numbers
// and sizes as #, with how often each wording came.
void print_wordings(uint64_t seed, long machines)
{
    std::map<std::string, int> count;
    auto add = [&count](const std::string& text) {
        std::string shape;
        for (size_t i = 0; i < text.size(); ++i) {
            bool digit = text[i] >= '0' && text[i] <= '9';
            if (digit || (text[i] == '.' && !shape.empty() && shape.back() == '#')) {
                if (shape.empty() || shape.back() != '#')
                    shape += '#';
                continue;
            }
            shape += text[i];
        }
        ++count[shape];
    };
    for (long i = 0; i < machines; ++i) {
        SweepCase c = sweep_case(seed, static_cast<uint64_t>(i));
        std::vector<RunSeries> series = sweep_series(c);
        for (bool given : {true, false}) {
            LevelTable table = sweep_report(c, series, given);
            for (const std::string& note : table.notes)
                add(note);
            for (const SeriesLevels& s : table.series)
                for (const LevelRow& row : s.rows)
                    if (!row.level.missing.empty())
                        add(s.name + " " + row.level.name + ": " + row.level.missing);
        }
    }
    for (const auto& [shape, n] : count)
        std::printf("%6d  %s\n", n, shape.c_str());
}

void print_row(const char* name, const SweepTally& t)
{
    std::printf("%-28s %8d %8d %8d %6d of %-6d %8d %8d %8d %8d %6d of %-6d\n", name, t.machines, t.numbers,
                t.off, t.within_five, t.allowed, t.untrue, t.found_off, t.found_untrue, t.phantoms, t.stable,
                t.pairs);
}

}  // namespace

int main(int argc, char** argv)
{
    long machines = 10000, seed = 1, texts = 0, one = -1;
    bool check = false, wordings = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--check") {
            check = true;
        } else if (arg == "--wordings") {
            wordings = true;
        } else if (i + 1 < argc
                   && (arg == "--machines" || arg == "--seed" || arg == "--texts" || arg == "--case")) {
            long value = std::strtol(argv[++i], nullptr, 10);
            (arg == "--machines"    ? machines
                 : arg == "--seed"  ? seed
                 : arg == "--texts" ? texts
                                    : one) = value;
        } else {
            std::fprintf(stderr,
                         "usage: machine_sweep [--machines N] [--seed S] [--texts N] [--check] [--case I] "
                         "[--wordings]\n");
            return 2;
        }
    }
    if (wordings) {
        print_wordings(static_cast<uint64_t>(seed), machines);
        return 0;
    }
    if (one >= 0) {
        print_case(static_cast<uint64_t>(seed), static_cast<uint64_t>(one));
        return 0;
    }
    std::vector<SweepTally> kinds(kSweepKinds);
    for (long i = 0; i < machines; ++i) {
        SweepCase c = sweep_case(static_cast<uint64_t>(seed), static_cast<uint64_t>(i));
        sweep_case_tally(c, kinds[static_cast<size_t>(c.kind)]);
    }
    std::printf("%-28s %8s %8s %8s %16s %8s %8s %8s %8s %16s\n", "", "", "given:", "", "", "", "found:", "",
                "", "");
    std::printf("%-28s %8s %8s %8s %16s %8s %8s %8s %8s %16s\n", "kind", "machines", "numbers", "off>10%",
                "within 5%", "untrue", "off>10%", "untrue", "phantom", "stable");
    SweepTally all;
    for (size_t k = 0; k < kSweepKinds; ++k) {
        print_row(sweep_kind_name(static_cast<SweepKind>(k)), kinds[k]);
        all.add(kinds[k]);
    }
    print_row("all", all);
    if (texts > 0)
        for (size_t k = 0; k < kSweepKinds; ++k)
            for (size_t i = 0; i < kinds[k].texts.size() && i < static_cast<size_t>(texts); ++i)
                std::printf("  %s\n", kinds[k].texts[i].c_str());
    if (!check)
        return 0;
    bool holds = all.off == 0 && all.untrue == 0 && all.phantoms == 0 && all.within_five == all.allowed
        && all.stable >= kStableShare * all.pairs;
    return holds ? 0 : 1;
}
