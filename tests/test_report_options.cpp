// latladder-report's command line, read in-process.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/report_capacities.h"
#include "report/report_options.h"

namespace {

using Args = std::vector<std::string>;

// The command as one line: "out|format|capacities sizes|ghz|regions|series names|files".
std::string summary(const ReportCommand& command)
{
    // The enum's number is the index and nothing checks it, so these words must stay in the order
    // of the enumerators. A case with a format that has no word here would read past the table:
    // add the word first.
    const char* formats[] = {"text", "markdown", "csv", "json"};
    // Indexed in the same way, in the order curve, machine, given. The capacities test further
    // down keeps its own copy of this table, so a change of order has to reach both.
    const char* sources[] = {"curve", "machine", "given"};
    std::string text = command.out + "|" + formats[static_cast<int>(command.format)] + "|"
        + sources[static_cast<int>(command.capacities)];
    // Sizes are whole KiB, each after a space, so a command without any leaves the bare source
    // word. The parser hands them over sorted: 1G,2K shows as "given 2 1048576", 1G being 1024 *
    // 1024 KiB.
    for (int64_t size_kb : command.cache_sizes_kb)
        text += ' ' + std::to_string(size_kb);
    // Each series' clock, or "-" when no series has one.
    std::string clocks;
    // std::to_string writes six decimals, which is why the cases below expect 2.45 as "2.450000".
    // A series without a clock still takes a place, so position tells which series a clock belongs
    // to.
    for (const std::optional<double>& ghz : command.ghz)
        clocks += ghz ? std::to_string(*ghz) + ";" : std::string("none;");
    // Cases that give no clock would otherwise have to spell out "none;" once per series; a single
    // "-" stands for all of them.
    bool any = std::find_if(command.ghz.begin(), command.ghz.end(),
                            [](const std::optional<double>& ghz) { return ghz.has_value(); })
        != command.ghz.end();
    text += '|' + (any ? clocks : std::string("-")) + '|' + (command.regions ? "regions" : "levels") + '|';
    // Names and files go in separate fields, names first. The files are run together across
    // series, so the text gives their order but not where one series ends and the next begins.
    for (const SeriesFiles& series : command.series)
        text += series.name + ";";
    text += "|";
    for (const SeriesFiles& series : command.series)
        for (const std::string& file : series.files)
            text += file + ";";
    return text;
}

}  // namespace

// Each row is parsed from scratch and compared as one summary string. Together the rows cover a
// value attached to a short option, "=" values, abbreviations that fit one option only, options
// after file names, and "--" as the end of the options.
TEST(ReportOptions, AcceptsEachOptionAsGetoptLongWould)
{
    struct Case {
        Args args;
        std::string expected;
    };
    // Less obvious rows: a repeated --format keeps the last one, while a repeated --cache-sizes
    // shows the first (8), since the summary reads the command-wide field. "-o -" leaves the
    // output name empty, just as no -o does. --label X after x.csv still names x.csv. In the last
    // row "-" is a series called stdin, and "--ghz" after "--" is a file like any other.
    const std::vector<Case> cases = {
        {{"run.csv"}, "|text|curve|-|levels|run;|run.csv;"},
        {{"-o", "r.txt", "a.csv", "b.csv"}, "r.txt|text|curve|-|levels|a;b;|a.csv;b.csv;"},
        {{"-or.txt", "a.csv"}, "r.txt|text|curve|-|levels|a;|a.csv;"},
        {{"-o", "-", "a.csv"}, "|text|curve|-|levels|a;|a.csv;"},
        {{"--caches", "a.csv"}, "|text|machine|-|levels|a;|a.csv;"},
        {{"--cache-sizes", "32M,32K,512K", "a.csv"}, "|text|given 32 512 32768|-|levels|a;|a.csv;"},
        {{"--cache-sizes=1G,2K", "a.csv"}, "|text|given 2 1048576|-|levels|a;|a.csv;"},
        {{"--cache-sizes", "8K", "a.csv", "--cache-sizes", "16K", "b.csv"},
         "|text|given 8|-|levels|a;b;|a.csv;b.csv;"},
        {{"--ghz", "2.45", "a.csv"}, "|text|curve|2.450000;|levels|a;|a.csv;"},
        {{"--ghz=3", "a.csv"}, "|text|curve|3.000000;|levels|a;|a.csv;"},
        {{"--ghz", "0.1", "a.csv"}, "|text|curve|0.100000;|levels|a;|a.csv;"},
        {{"--ghz", "20", "a.csv"}, "|text|curve|20.000000;|levels|a;|a.csv;"},
        {{"--format", "markdown", "a.csv"}, "|markdown|curve|-|levels|a;|a.csv;"},
        {{"--format=csv", "a.csv"}, "|csv|curve|-|levels|a;|a.csv;"},
        {{"--fo", "json", "a.csv"}, "|json|curve|-|levels|a;|a.csv;"},
        {{"--format", "json", "--format", "text", "a.csv"}, "|text|curve|-|levels|a;|a.csv;"},
        {{"--regions", "--format", "csv", "a.csv"}, "|csv|curve|-|regions|a;|a.csv;"},
        {{"--reg", "a.csv"}, "|text|curve|-|regions|a;|a.csv;"},
        {{"--label", "one", "a.csv", "--label=two", "b.csv"}, "|text|curve|-|levels|one;two;|a.csv;b.csv;"},
        {{"--series", "zen3", "a.csv", "b.csv", "--se=m2", "c.csv"},
         "|text|curve|-|levels|zen3;m2;|a.csv;b.csv;c.csv;"},
        {{"x.csv", "--label", "X", "--series", "s", "a.csv", "--", "-o"},
         "|text|curve|-|levels|X;s;|x.csv;a.csv;-o;"},
        {{"-", "--", "--ghz"}, "|text|curve|-|levels|stdin;--ghz;|-;--ghz;"},
    };
    for (const Case& c : cases) {
        ReportCommand command = parse_report_command(c.args);
        // EXPECT rather than ASSERT, so that one refused row doesn't hide the results of the rows
        // after it; the parser's own error goes into the message.
        EXPECT_EQ(command.action, ReportAction::kReport) << c.expected << ": " << command.error;
        EXPECT_EQ(summary(command), c.expected);
    }
}

// Arguments are judged from left to right, so the order within a row is what is tested: "-h
// --bogus" asks for help, but "--bogus --help" is a mistake.
TEST(ReportOptions, TheFirstOfHelpVersionOrAMistakeDecides)
{
    struct Case {
        Args args;
        ReportAction action;
        std::string error;
    };
    const ReportAction kUsage = ReportAction::kUsageError;
    // A bad value stops the parse where it stands, so "--ghz 0 --help" is an error. A mistake that
    // shows only once the arguments have run out comes too late to beat --help: "--caches
    // --cache-sizes 32K --help" is help, though without --help and with a file the unused --caches
    // would be refused. The last three rows are such mistakes of the whole command.
    const std::vector<Case> cases = {
        {{"--help"}, ReportAction::kHelp, ""},
        {{"-h", "--bogus"}, ReportAction::kHelp, ""},
        {{"--version", "--ghz", "0"}, ReportAction::kVersion, ""},
        {{"--caches", "--cache-sizes", "32K", "--help"}, ReportAction::kHelp, ""},
        {{"--ghz", "0", "--help"},
         kUsage,
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 0"},
        {{"--bogus", "--help"}, kUsage, "unknown option --bogus"},
        {{"-x", "run.csv"}, kUsage, "unknown option -x"},
        {{"--c", "run.csv"}, kUsage, "option --c is ambiguous: --caches, --cache-sizes"},
        {{"--caches=1", "run.csv"}, kUsage, "option --caches takes no value"},
        {{"run.csv", "--ghz"}, kUsage, "option --ghz needs a value"},
        {{"-o", "", "run.csv"}, kUsage, "option -o needs a file name, not an empty one"},
        {{"--series", "", "run.csv"}, kUsage, "option --series needs a name, not an empty one"},
        {{}, kUsage, "no result file given"},
        {{"--label", "a", "--label", "b", "run.csv"}, kUsage, "more --label options than files"},
        {{"--series", "s"}, kUsage, "--series s has no result file"},
    };
    for (const Case& c : cases) {
        ReportCommand command = parse_report_command(c.args);
        // The row with no arguments has no args[0], and reading it would be undefined, hence the
        // test for empty before the message is built.
        EXPECT_EQ(command.action, c.action) << (c.args.empty() ? "no arguments" : c.args[0]);
        // Help and version must leave the error empty, so this comparison holds for those rows
        // too.
        EXPECT_EQ(command.error, c.error);
    }
}

// Messages are compared whole, so a change to the wording of an error has to be made here as well.
// They quote the value as typed, not as converted.
TEST(ReportOptions, RefusesValuesThatAreNotWhatTheOptionTakes)
{
    // No action is listed, because each row here has to end in a usage error.
    struct Case {
        Args args;
        std::string error;
    };
    // Sizes are compared after conversion: 1024K and 1M are both 1024 KiB, so the second spelling
    // is refused as a repeat. For --ghz, 0.0999 and 20.001 lie just outside a range whose ends,
    // 0.1 and 20, are accepted in the first test. "-1" is taken as the option's value in spite of
    // its dash. "--huge-pages a.csv" fails because the file a.csv makes a series called "a".
    const std::vector<Case> cases = {
        {{"--cache-sizes", "32K,32Q", "a.csv"},
         "option --cache-sizes: 32Q is not a size such as 32K, 512K or 32M (in 32K,32Q)"},
        {{"--cache-sizes", "32k", "a.csv"},
         "option --cache-sizes: 32k is not a size such as 32K, 512K or 32M (in 32k)"},
        {{"--cache-sizes", "0K", "a.csv"},
         "option --cache-sizes: 0K is not a size such as 32K, 512K or 32M (in 0K)"},
        {{"--cache-sizes", "32K,,1M", "a.csv"},
         "option --cache-sizes: an empty item is not a size such as 32K, 512K or 32M (in 32K,,1M)"},
        {{"--cache-sizes", "32K,", "a.csv"},
         "option --cache-sizes: an empty item is not a size such as 32K, 512K or 32M (in 32K,)"},
        {{"--cache-sizes=", "a.csv"},
         "option --cache-sizes needs sizes such as 32K,512K,32M, not an empty list"},
        {{"--cache-sizes", "1024K,1M", "a.csv"}, "option --cache-sizes: 1M is given twice (in 1024K,1M)"},
        // More digits than any size has: refused, not read as a number.
        {{"--cache-sizes", "32K,99999999999999999999K", "a.csv"},
         "option --cache-sizes: 99999999999999999999K is not a size such as 32K, 512K or 32M (in "
         "32K,99999999999999999999K)"},
        {{"--ghz", "-1", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not -1"},
        {{"--ghz", "inf", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not inf"},
        {{"--ghz", "nan", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not nan"},
        {{"--ghz", "1e999", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 1e999"},
        {{"--ghz", "2.45GHz", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 2.45GHz"},
        {{"--ghz=", "a.csv"}, "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not "},
        {{"--ghz", "1e308", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 1e308"},
        {{"--ghz", "1e-5", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 1e-5"},
        {{"--ghz", "0.0999", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 0.0999"},
        {{"--ghz", "20.001", "a.csv"},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 20.001"},
        {{"--format", "tidy", "a.csv"}, "--format tidy is a table of regions: it needs --regions"},
        // A name a pair's rows could have.
        {{"--label", "a vs b", "a.csv"},
         "a series called \"a vs b\" would read as the page-walk rows of a pair (\"4k vs huge\"): no series "
         "name may hold \" vs \" (--label; give it another)"},
        {{"--series", "x vs y", "a.csv"},
         "a series called \"x vs y\" would read as the page-walk rows of a pair (\"4k vs huge\"): no series "
         "name may hold \" vs \" (--series; give it another)"},
        {{"runs/4k vs huge.csv"},
         "a series called \"4k vs huge\" would read as the page-walk rows of a pair (\"4k vs huge\"): no "
         "series "
         "name may hold \" vs \" (the name of runs/4k vs huge.csv; give it another with --label)"},
        {{"--huge-pages", "b", "a.csv"}, "option --huge-pages: no series is called b"},
        {{"--huge-pages", "a.csv", "a.csv", "b.csv"}, "option --huge-pages: no series is called a.csv"},
        {{"--format", "xml", "a.csv"}, "option --format takes text, markdown, csv, json or tidy, not xml"},
        {{"--format", "JSON", "a.csv"}, "option --format takes text, markdown, csv, json or tidy, not JSON"},
        // Each applies to the series after it: one that none follows is refused.
        {{"--caches", "--cache-sizes", "32K", "a.csv"},
         "option --caches applies to no series: it is for the series after it, up to the next --caches or "
         "--cache-sizes"},
        {{"--cache-sizes", "32K", "a.csv", "--caches"},
         "option --caches applies to no series: it is for the series after it, up to the next --caches or "
         "--cache-sizes"},
        {{"--cache-sizes", "8K", "--cache-sizes", "16K", "a.csv"},
         "option --cache-sizes 8K applies to no series: it is for the series after it, up to the next "
         "--caches or --cache-sizes"},
        {{"--regions", "--ghz", "2", "a.csv"}, "option --ghz does not apply to --regions"},
        {{"--caches", "--regions", "a.csv"}, "option --caches does not apply to --regions"},
        {{"--regions", "--cache-sizes", "1M", "a.csv"}, "option --cache-sizes does not apply to --regions"},
    };
    for (const Case& c : cases) {
        ReportCommand command = parse_report_command(c.args);
        EXPECT_EQ(command.action, ReportAction::kUsageError) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(command.error, c.error);
    }
}

// The machine's caches are passed in as plain values, so the expected sizes don't depend on the
// computer that runs the test.
TEST(ReportOptions, CapacitiesAreTheGivenTheMachinesOrTheCurves)
{
    // L2 and the first L3 are both 1024 KiB on purpose: the expected "32 1024 32768" holds that
    // size once, so equal sizes must be merged.
    const MachineCaches machine{
        std::vector<CacheLevel>{{"L1d 32K", 32}, {"L2 1M", 1024}, {"L3 1M", 1024}, {"L3 32M", 32768}}, ""};
    // No list at all, with a reason, means the caches could not be read; the empty list below
    // means they were read and none was found. Both fall back to the curve, but with different
    // warnings.
    const MachineCaches unreadable{std::nullopt, "/sys/devices/system/cpu/cpu0/cache is missing"};
    const MachineCaches none{std::vector<CacheLevel>{}, ""};
    // The machine is held by reference, so the three constants above must outlive the rows.
    struct Case {
        Args args;
        const MachineCaches& machine;
        std::string expected;  // "source sizes|warning"
    };
    // The machine counts only when --caches asks for it: the first two rows pass a readable one
    // and it leaves no trace in the result. Given sizes come out sorted, 1M,64K as 64 1024.
    const std::vector<Case> cases = {
        {{"a.csv"}, machine, "curve|"},
        {{"--cache-sizes", "1M,64K", "a.csv"}, machine, "given 64 1024|"},
        {{"--caches", "a.csv"}, machine, "machine 32 1024 32768|"},
        {{"--caches", "a.csv"},
         unreadable,
         "curve|/sys/devices/system/cpu/cpu0/cache is missing; the capacities are found from the curve"},
        {{"--caches", "a.csv"},
         none,
         "curve|this machine reports no data or unified cache; the capacities are found from the curve"},
    };
    const char* sources[] = {"curve", "machine", "given"};
    for (const Case& c : cases) {
        ReportCapacities capacities = report_capacities(parse_report_command(c.args), c.machine);
        std::string shown = sources[static_cast<int>(capacities.source)];
        for (int64_t size_kb : capacities.sizes_kb)
            shown += ' ' + std::to_string(size_kb);
        EXPECT_EQ(shown + '|' + capacities.warning, c.expected) << c.args[0];
    }
}

TEST(ReportOptions, EachCapacitiesOptionIsForTheSeriesAfterItAndTheFirstAlsoForThoseBefore)
{
    // x.csv comes before either option and so takes the first one, --caches. "mine" follows
    // --caches directly, and zen3 follows --cache-sizes, which replaces it from there on.
    ReportCommand command =
        parse_report_command({"x.csv", "--caches", "--series", "mine", "a.csv", "--cache-sizes",
                              "32K,512K,32M", "--series", "zen3", "b.csv", "c.csv"});
    ASSERT_EQ(command.action, ReportAction::kReport) << command.error;
    // The entries are indexed below, so a wrong count has to end the test here. There is one per
    // series, not per file: four files, three entries.
    ASSERT_EQ(command.series_capacities.size(), 3u);  // x, mine, zen3 (b.csv and c.csv)
    EXPECT_EQ(command.series_capacities[0].source, CapacitySource::kMachine);
    EXPECT_EQ(command.series_capacities[1].source, CapacitySource::kMachine);
    EXPECT_EQ(command.series_capacities[2].source, CapacitySource::kGiven);
    EXPECT_EQ(command.series_capacities[2].sizes_kb, (std::vector<int64_t>{32, 512, 32768}));
    // The command-wide field follows the first option, not the last: still the machine, although
    // zen3 was given its sizes.
    EXPECT_EQ(command.capacities, CapacitySource::kMachine);
    // With no option each series still gets its entry, so the list can be indexed by series in
    // this case too.
    ReportCommand none = parse_report_command({"a.csv", "b.csv"});
    ASSERT_EQ(none.series_capacities.size(), 2u);
    EXPECT_EQ(none.series_capacities[1].source, CapacitySource::kCurve);
}

TEST(ReportOptions, EachGhzIsForTheSeriesAfterItAndTheFirstAlsoForThoseBefore)
{
    struct Case {
        Args args;
        std::string clocks;  // each series' GHz, or an error
    };
    // A clock belongs to a series, not a file. In the row with two --ghz around a1.csv, s began
    // under 2 and keeps it although a2.csv follows --ghz 3; t takes 3. With only the later --ghz
    // 3, s takes it as a series that came before the first one. A lone "--ghz 2" reports the
    // missing file, not the unused option.
    const std::vector<Case> cases = {
        {{"a.csv", "--ghz", "3"}, "3;"},
        {{"a.csv", "b.csv", "--ghz", "2"}, "2;2;"},
        {{"--ghz", "2", "a.csv", "--ghz", "3", "b.csv"}, "2;3;"},
        {{"a.csv", "--ghz", "2", "b.csv", "--ghz", "3", "c.csv"}, "2;2;3;"},
        {{"--series", "s", "a1.csv", "--ghz", "3", "a2.csv", "--series", "t", "b.csv"}, "3;3;"},
        {{"--ghz", "2", "--series", "s", "a1.csv", "--ghz", "3", "a2.csv", "--series", "t", "b.csv"}, "2;3;"},
        {{"a.csv", "b.csv"}, "none;none;"},
        {{"--ghz", "2", "a.csv", "--ghz", "3"},
         "option --ghz 3 applies to no series: it is for the series after it, up to the next --ghz"},
        {{"--ghz", "2", "--ghz", "3", "a.csv"},
         "option --ghz 2 applies to no series: it is for the series after it, up to the next --ghz"},
        {{"--ghz", "2"}, "no result file given"},
    };
    for (const Case& c : cases) {
        ReportCommand command = parse_report_command(c.args);
        // Starting from the error lets one string check both outcomes. It also checks that a
        // refused command carries no clocks, since they would be appended to the message.
        std::string clocks = command.error;
        for (const std::optional<double>& ghz : command.ghz) {
            // "%g" drops trailing zeros, so 3.0 reads "3" here, unlike the six decimals of the
            // summary above.
            char text[32] = "none";
            if (ghz)
                std::snprintf(text, sizeof text, "%g", *ghz);
            clocks += std::string(text) + ";";
        }
        // The message reads two arguments, so a new row needs at least two.
        EXPECT_EQ(clocks, c.clocks) << c.args[0] << " " << c.args[1];
        if (command.action == ReportAction::kReport) {
            // Clocks and series are matched by index, so the lists must be equally long even when
            // no series has a clock.
            EXPECT_EQ(command.ghz.size(), command.series.size());
        }
    }
}

TEST(ReportOptions, AHugePageSeriesPairsWithTheNearestBeforeItOrElseAfterIt)
{
    using Names = std::vector<std::string>;
    struct Case {
        Names series, huge;
        std::string pairs;  // "small-huge;" each, or the error
    };
    // In h1, a, b, h2 nothing precedes h1, so it takes a, the nearest after it; h2 takes b, the
    // nearest before: "1-0;2-3;". Another huge-page series is passed over in the search, so in a,
    // h1, h2 both reach a, an error. In h1, a, h2, b they clash over a as well: h2 is not moved on
    // to the free b. Pairs and names in errors follow the order of the series, not of the options.
    const std::vector<Case> cases = {
        {{"a", "h"}, {"h"}, "0-1;"},
        {{"h", "a"}, {"h"}, "1-0;"},
        {{"a", "b", "h"}, {"h"}, "1-2;"},
        {{"a", "h1", "b", "h2"}, {"h2", "h1"}, "0-1;2-3;"},
        {{"h1", "a", "b", "h2"}, {"h1", "h2"}, "1-0;2-3;"},
        {{"a", "h1", "h2"},
         {"h1", "h2"},
         "option --huge-pages: h1 and h2 would both pair with a; give each huge-page series its own series "
         "on 4 KiB pages"},
        {{"h1", "a", "h2", "b"},
         {"h2", "h1"},
         "option --huge-pages: h1 and h2 would both pair with a; give each huge-page series its own series "
         "on 4 KiB pages"},
        {{"a", "b"}, {}, ""},
        // Every series on huge pages: each is marked, none pairs.
        {{"h"}, {"h"}, ""},
        {{"h1", "h2"}, {"h1", "h2"}, ""},
        {{"a", "b"}, {"c"}, "option --huge-pages: no series is called c"},
    };
    for (const Case& c : cases) {
        HugePagePairing pairing = pair_huge_pages(c.series, c.huge);
        // As with the clocks, the error comes first, so a refused pairing that still held pairs
        // would fail the comparison.
        std::string shown = pairing.error;
        for (const HugePagePair& pair : pairing.pairs)
            shown += std::to_string(pair.small_pages) + "-" + std::to_string(pair.huge_pages) + ";";
        EXPECT_EQ(shown, c.pairs) << c.series[0];
    }

    // Each series marked is on huge pages, paired or not; a mistake marks none.
    struct Marks {
        Names series, huge;
        std::vector<size_t> marked;
    };
    // Marks are indices into the series in ascending order, whatever the order of the options: h1,
    // h2 over h2, a, b, h1 gives 0 and 3. The last row is the clash over a, where even the valid
    // names leave no mark.
    const std::vector<Marks> marks = {
        {{"a", "h"}, {"h"}, {1}},
        {{"h"}, {"h"}, {0}},
        {{"h2", "a", "b", "h1"}, {"h1", "h2"}, {0, 3}},
        {{"a", "b"}, {}, {}},
        {{"a", "h1", "h2"}, {"h1", "h2"}, {}},
    };
    for (const Marks& m : marks)
        EXPECT_EQ(pair_huge_pages(m.series, m.huge).huge_pages, m.marked)
            << m.series[0] << " " << m.series.back();

    // On the command line, by the names the report shows.
    ReportCommand command = parse_report_command(
        {"--huge-pages", "huge", "--series", "small", "a.csv", "--series", "huge", "b.csv"});
    ASSERT_EQ(command.action, ReportAction::kReport) << command.error;
    ASSERT_EQ(command.huge_pairs.size(), 1u);
    // --huge-pages came before the series it names, so names can be matched only after the whole
    // command line has been read.
    EXPECT_EQ(command.huge_pairs[0].small_pages, 0u);
    EXPECT_EQ(command.huge_pairs[0].huge_pages, 1u);
    // Without --series or --label the name is the file's, less folder and extension:
    // runs/epyc-huge.csv is "epyc-huge".
    command = parse_report_command({"runs/epyc.csv", "runs/epyc-huge.csv", "--huge-pages", "epyc-huge"});
    ASSERT_EQ(command.huge_pairs.size(), 1u) << command.error;
    EXPECT_EQ(command.huge_pairs[0].huge_pages, 1u);
    EXPECT_EQ(command.huge_pages, std::vector<size_t>{1});
    // A lone series on huge pages: marked, with no pair.
    command = parse_report_command({"runs/epyc-huge.csv", "--huge-pages", "epyc-huge"});
    ASSERT_EQ(command.action, ReportAction::kReport) << command.error;
    // Finding no partner is not a mistake: the command is still accepted, and only the mark below
    // records the page size.
    EXPECT_TRUE(command.huge_pairs.empty());
    EXPECT_EQ(command.huge_pages, std::vector<size_t>{0});
}
