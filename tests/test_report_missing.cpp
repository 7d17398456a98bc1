// latladder-report on levels it has no latency for, runs that are cut off,
// and series at clocks of their own; on data made by hand.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_format.h"
#include "report/report_table.h"
#include "test_report_json.h"

namespace {

// These two reasons are written out again as literals in the text, Markdown and CSV expectations
// below, so a change of wording here has to be made there too.
const char* const kNoL3 = "not seen in this run: no region past 4M";
const char* const kNoMemory = "no step at 32M";

// A run cut off at 4M: L3 and memory have no latency the curve supports.
SeriesReport cut_short()
{
    // The 2.0 is the series' clock in GHz, so its cycles come out as twice its nanoseconds.
    SeriesReport series{"short", 1, {}, 2.0, {}, false};
    // A level without latency holds NAN, zero regions and a reason. Sizes are in KiB: 32768 is
    // printed as 32M, and memory's capacity of 0 as "-".
    series.report.levels = {{"L1", 32, 32, 1.5, 2, 32, 7, ""},
                            {"L2", 512, 512, 4.25, 48, 512, 7, ""},
                            {"L3", 32768, 32768, NAN, 0, 0, 0, kNoL3},
                            {"memory", 0, 0, NAN, 0, 0, 0, kNoMemory}};
    return series;
}

// A whole run; its L2 carries a reason beside a number, which must not be
// shown as one.
SeriesReport whole()
{
    // The clock matches that of cut_short(), so ratios between the two series are the same in
    // nanoseconds as in cycles.
    SeriesReport series{"whole", 1, {}, 2.0, {}, false};
    // L1 is exactly twice the 1.5 ns of cut_short(), which gives a ratio of 2. The 9.0 ns of L2
    // must not turn up in any output, because the reason beside it takes precedence.
    series.report.levels = {{"L1", 32, 32, 3.0, 2, 32, 7, ""},
                            {"L2", 512, 512, 9.0, 48, 512, 7, "no step at 512K"},
                            {"L3", 32768, 32768, 40.0, 600, 32768, 10, ""},
                            {"memory", 0, 0, 150, 49152, 1048576, 8, ""}};
    return series;
}

// The order matters: ratios are taken against the first series, here the one with gaps. The given
// sizes equal the capacities in both fixtures.
LevelTable both()
{
    return level_table({cut_short(), whole()}, CapacitySource::kGiven, {32, 512, 32768});
}

// A newline at the end of the text adds no empty last element, so size() is the number of lines.
// Empty text gives an empty vector, which callers must not index.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The line of `text` that holds `series` and `level` as words.
std::string row_of(const std::string& text, const std::string& series, const std::string& level)
{
    // Just the first two blank-separated words are compared, so this works for series names
    // without spaces. The first matching row wins.
    for (const std::string& line : lines(text)) {
        std::istringstream in(line);
        // Declared inside the loop so that a line with fewer than two words leaves the rest empty
        // instead of keeping words from the line before.
        std::string a, b;
        in >> a >> b;
        if (a == series && b == level)
            return line;
    }
    // With no such row the empty string fails the caller's ends_with check, which then prints the
    // whole text.
    return "";
}

}  // namespace

// Renders one table in all four formats, then swaps the series to see the gap from the side of the
// ratio's base.
TEST(ReportMissing, ALevelWithoutALatencyGivesItsReasonAndNoNumberInEachFormat)
{
    LevelTable table = both();

    // Text: "-" for ns, cycles and ratio, the reason at the end of the row.
    std::string text = format_level_table(table, ReportFormat::kText);
    EXPECT_EQ(lines(text)[0], "series  level   capacity      ns  cycles  ratio  regions        missing");
    // Rows are compared from the capacity cell on, which leaves the padding of the name columns
    // out of the check.
    struct Row {
        std::string series, level, ends_with;
    };
    // For whole's L1, 3.00 ns at 2 GHz is 6.0 cycles, and 3.0 / 1.5 is 2.00. Its L3 has 40 ns and
    // 80 cycles but no ratio, as the first series has no L3 latency. Its L2 loses the numbers yet
    // keeps its regions. Rows without a reason must end at the regions, with no trailing blanks.
    const std::vector<Row> rows = {
        {"short", "L3", "32M       -       -      -  none           not seen in this run: no region past 4M"},
        {"short", "memory", "-       -       -      -  none           no step at 32M"},
        {"whole", "L2", "512K       -       -      -  48K-512K (7)   no step at 512K"},
        {"whole", "L3", "32M   40.00    80.0      -  600K-32M (10)"},
        {"whole", "L1", "32K    3.00     6.0   2.00  2K-32K (7)"},
    };
    for (const Row& r : rows) {
        std::string line = row_of(text, r.series, r.level);
        EXPECT_TRUE(line.ends_with(r.ends_with)) << "'" << line << "'\n" << text;
    }

    // Markdown: the same cells, escaped.
    std::string markdown = format_level_table(table, ReportFormat::kMarkdown);
    EXPECT_NE(
        markdown.find("| short | L3 | 32M | - | - | - | none | not seen in this run: no region past 4M |\n"),
        std::string::npos)
        << markdown;

    // CSV: empty number cells, the reason in its own column.
    std::vector<std::string> csv = lines(format_level_table(table, ReportFormat::kCsv));
    // One header and two series of four levels make nine lines, so a row's index is 1 + 4 * series
    // + level: short's L3 is 3, whole's L2 is 6. It is an ASSERT because the lines below index
    // into the vector.
    ASSERT_EQ(csv.size(), 9u);
    EXPECT_EQ(csv[0],
              "series,level,capacity_kb,given_kb,latency_ns,cycles,ghz,ratio,first_region_kb,last_region_kb,"
              "regions,"
              "missing,range_from_kb,range_from_ns,range_to_kb,range_to_ns,left_out_kb");
    // The clock stays filled in where cycles are empty, and a region count of 0 is written while
    // its two bounds are left empty. The five trailing commas are the range and left_out_kb
    // columns.
    EXPECT_EQ(csv[3], "short,L3,32768,32768,,,2,,,,0,not seen in this run: no region past 4M,,,,,");
    EXPECT_EQ(csv[6], "whole,L2,512,512,,,2,,48,512,7,no step at 512K,,,,,");
    EXPECT_EQ(csv[7], "whole,L3,32768,32768,40,80,2,,600,32768,10,,,,,,")
        << "no ratio to a level without latency";

    // JSON: null numbers and the reason; null where there is a number.
    JsonRead read = read_json(format_level_table(table, ReportFormat::kJson));
    // Stops here on a parse error, since the lookups below need a whole document.
    ASSERT_EQ(read.error, "");
    struct Level {
        size_t series, level;
        std::string missing;  // "" for null
    };
    // Indices count from 0 in table order: {0, 2} is short's L3 and {1, 1} is whole's L2, the one
    // with a number of its own.
    for (const Level& l : std::vector<Level>{{0, 2, kNoL3}, {0, 3, kNoMemory}, {1, 1, "no step at 512K"}}) {
        const JsonValue& level = read.value["series"][l.series]["levels"][l.level];
        for (const char* field : {"latency_ns", "cycles", "ratio"})
            EXPECT_TRUE(level[field].is_null()) << field << " of " << level["level"].text;
        EXPECT_EQ(level["missing"].type, JsonValue::Type::kString);
        EXPECT_EQ(level["missing"].text, l.missing);
    }
    const JsonValue& l1 = read.value["series"][1]["levels"][0];
    EXPECT_TRUE(l1["missing"].is_null());
    // The text of a number is compared as it was written, so "3.0" would fail.
    EXPECT_EQ(l1["latency_ns"].text, "3");
    EXPECT_EQ(l1["ratio"].text, "2");

    // First, the level with a reason gives no ratio either, its number
    // notwithstanding.
    LevelTable reversed = level_table({whole(), cut_short()}, CapacitySource::kGiven, {32, 512, 32768});
    // Now whole comes first. Its L2 holds 9.0 beside a reason, so short's 4.25 has nothing to be
    // divided by, while L1 gives 1.5 / 3.0 = 0.5.
    EXPECT_TRUE(std::isnan(reversed.series[1].rows[1].ratio));
    EXPECT_DOUBLE_EQ(reversed.series[1].rows[0].ratio, 0.5);
}

TEST(ReportMissing, WithoutAReasonTextAndMarkdownHaveNoMissingColumn)
{
    SeriesReport series = whole();
    // L2 is the one level of whole() with a reason; clearing it leaves none in the table.
    series.report.levels[1].missing = "";
    std::string text =
        format_level_table(level_table({series}, CapacitySource::kCurve, {}), ReportFormat::kText);
    // The ratio column is absent as well, since a single series has nothing to be compared with.
    EXPECT_EQ(lines(text)[0], "series  level   capacity      ns  cycles  regions");
    EXPECT_EQ(text.find("missing"), std::string::npos);
}

TEST(ReportMissing, ACutOffRunGetsANoteNamingIt)
{
    // Builds a run from region sizes in KiB. The latency is the same throughout because the
    // expected notes depend on how far a run got.
    auto ladder = [](const std::vector<int64_t>& regions) {
        std::vector<RunPoint> points;
        points.reserve(regions.size());
        for (int64_t region : regions)
            points.push_back({region, 2.5});
        return points;
    };
    // This ending belongs to runs that stop before 1G or have no result. A run that reaches 1G and
    // lacks just the closing prompt goes without it.
    const std::string kMemory = "; memory is reported only if the curve shows it";
    struct Case {
        SeriesRun run;
        std::string note;  // "" for none
    };
    // The flag tells whether the closing prompt was seen. 1048576 KiB is 1G, and 1047552 / 1024
    // gives 1023M, one step short. The unsorted run shows that the largest region counts, not the
    // last one, and the 2G run that going past 1G is no fault.
    const std::vector<Case> cases = {
        {{"run.csv", ladder({2, 1024, 4096}), false},
         "s: run.csv is cut off: it stops at 4M, before 1G, without latladder's closing prompt" + kMemory},
        {{"runs/a.csv", ladder({2, 512}), true},
         "s: runs/a.csv is cut off: it stops at 512K, before 1G" + kMemory},
        {{"whole.csv", ladder({2, 1048576}), false},
         "s: whole.csv is cut off: it reaches 1G but lacks latladder's closing prompt"},
        {{"-", {}, false},
         "s: <stdin> is cut off: it has no result and no closing prompt of latladder's" + kMemory},
        {{"whole.csv", ladder({2, 1048576}), true}, ""},
        {{"unsorted.csv", ladder({1048576, 2}), true}, ""},
        {{"big.csv", ladder({2, 2097152}), true}, ""},
        {{"1023M.csv", ladder({2, 1047552}), true},
         "s: 1023M.csv is cut off: it stops at 1023M, before 1G" + kMemory},
    };
    for (const Case& c : cases) {
        std::vector<std::string> notes = cut_off_notes("s", {c.run});
        EXPECT_EQ(notes.size(), c.note.empty() ? 0u : 1u) << c.run.file;
        // Keeps a failed count above from turning into a read past the end.
        if (!notes.empty()) {
            EXPECT_EQ(notes[0], c.note);
        }
    }

    // In the table, after the series' own notes; a series made by hand,
    // with no runs known, gets none.
    SeriesReport series = cut_short();
    series.report.notes = {"L3: the curve shows no step at 32M"};
    // One cut-off run and one whole run: the second adds no note, so the table's memory note must
    // come right after the first one's.
    series.run_files = {cases[0].run, cases[4].run};
    SeriesReport by_hand = whole();
    LevelTable table = level_table({series, by_hand}, CapacitySource::kGiven, {32, 512, 32768});
    ASSERT_GE(table.notes.size(), 4u);
    EXPECT_EQ(table.notes[1], "short: L3: the curve shows no step at 32M");
    EXPECT_EQ(table.notes[2],
              "short: run.csv is cut off: it stops at 4M, before 1G, without latladder's closing prompt"
                  + kMemory);
    EXPECT_TRUE(table.notes[3].starts_with("memory: ")) << table.notes[3];
    std::string text = format_level_table(table, ReportFormat::kText);
    // The leading newline checks that the note starts a line of its own.
    EXPECT_NE(text.find("\nshort: run.csv is cut off: it stops at 4M"), std::string::npos) << text;
}

TEST(ReportMissing, EachSeriesCyclesAreAtItsOwnClockAndTheNotesSaySoWhereTheyDiffer)
{
    SeriesReport a = whole();
    a.name = "a";
    // Cleared before the copy, so that neither series has a gap and the two differ just in name
    // and clock.
    a.report.levels[1].missing = "";
    SeriesReport b = a;
    b.name = "b";
    b.ghz = 3.5;
    LevelTable table = level_table({a, b}, CapacitySource::kCurve, {});
    // Row 3 is memory at 150 ns: 150 * 2 = 300 cycles for a, 150 * 3.5 = 525 for b.
    EXPECT_DOUBLE_EQ(table.series[0].rows[3].cycles, 300);
    EXPECT_DOUBLE_EQ(table.series[1].rows[3].cycles, 525);
    EXPECT_FALSE(table.ghz.has_value()) << "no clock common to all";
    EXPECT_EQ(table.notes[1], "cycles: each series at its own clock: a at 2 GHz, b at 3.5 GHz");

    JsonRead read = read_json(format_level_table(table, ReportFormat::kJson));
    ASSERT_EQ(read.error, "");
    EXPECT_TRUE(read.value["ghz"].is_null());
    EXPECT_EQ(read.value["series"][0]["ghz"].text, "2");
    EXPECT_EQ(read.value["series"][1]["ghz"].text, "3.5");
    EXPECT_EQ(read.value["series"][1]["levels"][3]["cycles"].text, "525");

    // One clock for all: no note, and the document gives it once more.
    b.ghz = 2.0;
    LevelTable same = level_table({a, b}, CapacitySource::kCurve, {});
    // The clock is an optional, and an empty one would compare unequal to 2.0.
    EXPECT_EQ(same.ghz, 2.0);
    for (const std::string& note : same.notes)
        EXPECT_FALSE(note.starts_with("cycles:")) << note;
}
