// latladder-plot's command line, read in-process.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plot/plot_options.h"

namespace {

using Args = std::vector<std::string>;

// The command as one line: "out|title|series names|log_y caches|files".
std::string summary(const PlotCommand& command)
{
    // Joins the parsed fields into one string, so that a case can state its whole expectation in
    // one literal. An absent title reads "(none)", which keeps it apart from the empty title that
    // --title= gives. Page pairs are not part of the text; they have a test of their own.
    std::string text = command.out + "|" + command.title.value_or("(none)") + "|";
    for (const SeriesFiles& series : command.series)
        text += series.name + ";";
    // The std::string around the bar is needed: adding two string literals directly would add
    // pointers, which does not compile.
    text += std::string("|") + (command.log_y ? "log" : "lin") + (command.caches ? " caches" : "");
    for (int64_t size_kb : command.cache_sizes_kb) {
        text += ' ';
        text += std::to_string(size_kb);
    }
    text += "|";
    // The files of the series follow one another in a single list, in series order, with no mark
    // where one series ends and the next begins.
    for (const SeriesFiles& series : command.series)
        for (const std::string& file : series.files)
            text += file + ";";
    return text;
}

}  // namespace

TEST(PlotOptions, AcceptsWhatGetoptLongAccepted)
{
    struct Case {
        Args args;
        std::string expected;
    };
    // The output name - means standard output and parses to the same empty string as no -o. A
    // value is taken even if it looks like an option, as in -o --help. A long option may be
    // shortened while it stays unique: --lo can only be --log-y. Cache sizes come out in KiB and
    // sorted, so 16M,32K,512K becomes 32 512 16384, and a second list replaces the first. After --
    // an argument such as -o is a file. Labels go in order to the files outside --series.
    const std::vector<Case> cases = {
        {{"run.csv"}, "|(none)|run;|log|run.csv;"},
        {{"-o", "c.svg", "a.csv", "b.csv"}, "c.svg|(none)|a;b;|log|a.csv;b.csv;"},
        {{"-oc.svg", "a.csv"}, "c.svg|(none)|a;|log|a.csv;"},
        {{"-o", "-", "a.csv"}, "|(none)|a;|log|a.csv;"},
        {{"-o", "--help", "a.csv"}, "--help|(none)|a;|log|a.csv;"},
        {{"-o", "x", "-o", "y", "a.csv"}, "y|(none)|a;|log|a.csv;"},
        {{"--title", "T", "--title=U V", "a.csv"}, "|U V|a;|log|a.csv;"},
        {{"--title=", "a.csv"}, "||a;|log|a.csv;"},
        {{"--title", "-x", "a.csv"}, "|-x|a;|log|a.csv;"},
        {{"--label", "one", "a.csv", "--label=two", "b.csv"}, "|(none)|one;two;|log|a.csv;b.csv;"},
        {{"a.csv", "--log-y", "--caches"}, "|(none)|a;|log caches|a.csv;"},
        {{"--ti", "T", "--lo", "--lab", "L", "--caches", "a.csv"}, "|T|L;|log caches|a.csv;"},
        {{"--cache-sizes", "16M,32K,512K", "a.csv"}, "|(none)|a;|log 32 512 16384|a.csv;"},
        {{"--cache-s=1G", "a.csv", "--cache-sizes", "48K"}, "|(none)|a;|log 48|a.csv;"},  // the last decides
        {{"--series", "zen3", "a.csv", "b.csv", "--se=m2", "c.csv"},
         "|(none)|zen3;m2;|log|a.csv;b.csv;c.csv;"},
        {{"x.csv", "--label", "X", "--series", "s", "a.csv", "--", "-o"}, "|(none)|X;s;|log|x.csv;a.csv;-o;"},
        {{"-", "--", "-o", "--log-y"}, "|(none)|stdin;-o;--log-y;|log|-;-o;--log-y;"},
        // The axis is logarithmic unless --linear-y; of the two the last decides.
        {{"--linear-y", "a.csv"}, "|(none)|a;|lin|a.csv;"},
        {{"--li", "a.csv", "--log-y"}, "|(none)|a;|log|a.csv;"},
        {{"--log-y", "a.csv", "--linear-y"}, "|(none)|a;|lin|a.csv;"},
    };
    for (const Case& c : cases) {
        PlotCommand command = parse_plot_command(c.args);
        // The parser's error is added to the message, since a refused command would otherwise show
        // only that the action differs.
        EXPECT_EQ(command.action, PlotAction::kDraw) << c.expected << ": " << command.error;
        EXPECT_EQ(summary(command), c.expected);
    }
}

TEST(PlotOptions, TheFirstOfHelpVersionOrAMistakeDecides)
{
    struct Case {
        Args args;
        PlotAction action;
        std::string error;
    };
    // Arguments are judged from left to right, so --version wins over a later --bogus, while
    // --bogus wins over a later --help. Checks that need the complete list of series come last:
    // --huge-pages b followed by --help gives the help although no series is called b, whereas an
    // empty -o is refused on the spot. Errors give the full option name, so --lo=1 is reported as
    // --log-y. When two marked series want the same partner, they are named in series order and
    // not in the order of the options.
    const std::vector<Case> cases = {
        {{"--help"}, PlotAction::kHelp, ""},
        {{"-h"}, PlotAction::kHelp, ""},
        {{"--he"}, PlotAction::kHelp, ""},
        {{"--version", "--bogus"}, PlotAction::kVersion, ""},
        {{"--v"}, PlotAction::kVersion, ""},
        {{"-hx"}, PlotAction::kHelp, ""},
        {{"--bogus", "--help"}, PlotAction::kUsageError, "unknown option --bogus"},
        {{"-xh"}, PlotAction::kUsageError, "unknown option -x"},
        {{"-xy", "run.csv"}, PlotAction::kUsageError, "unknown option -x"},
        {{"run.csv", "-qz"}, PlotAction::kUsageError, "unknown option -q"},
        {{"run.csv", "-q", "--help"}, PlotAction::kUsageError, "unknown option -q"},
        {{"--bogus=1", "run.csv"}, PlotAction::kUsageError, "unknown option --bogus"},
        {{"--=x", "run.csv"}, PlotAction::kUsageError, "unknown option --=x"},
        {{"--l", "x", "run.csv"},
         PlotAction::kUsageError,
         "option --l is ambiguous: --label, --log-y, --linear-y"},
        {{"--cache", "run.csv"},
         PlotAction::kUsageError,
         "option --cache is ambiguous: --caches, --cache-sizes"},
        {{"--caches", "--cache-sizes", "32K", "run.csv"},
         PlotAction::kUsageError,
         "options --caches and --cache-sizes exclude each other"},
        {{"--cache-sizes", "32K,32K", "run.csv"},
         PlotAction::kUsageError,
         "option --cache-sizes: 32K is given twice (in 32K,32K)"},
        {{"--cache-sizes", "32Q", "run.csv"},
         PlotAction::kUsageError,
         "option --cache-sizes: 32Q is not a size such as 32K, 512K or 32M (in 32Q)"},
        {{"--cache-sizes=", "run.csv"},
         PlotAction::kUsageError,
         "option --cache-sizes needs sizes such as 32K,512K,32M, not an empty list"},
        {{"--log-y=1", "run.csv"}, PlotAction::kUsageError, "option --log-y takes no value"},
        {{"--lo=1", "run.csv"}, PlotAction::kUsageError, "option --log-y takes no value"},
        {{"--linear-y=1", "run.csv"}, PlotAction::kUsageError, "option --linear-y takes no value"},
        {{"--h", "run.csv"}, PlotAction::kUsageError, "option --h is ambiguous: --huge-pages, --help"},
        {{"--huge-pages", "", "run.csv"},
         PlotAction::kUsageError,
         "option --huge-pages needs a series name, not an empty one"},
        {{"run.csv", "--huge-pages"}, PlotAction::kUsageError, "option --huge-pages needs a value"},
        {{"--huge-pages", "b", "a.csv"},
         PlotAction::kUsageError,
         "option --huge-pages: no series is called b"},
        {{"--huge-pages", "a.csv", "a.csv", "b.csv"},  // the legend's name, not the file's
         PlotAction::kUsageError,
         "option --huge-pages: no series is called a.csv"},
        {{"--huge-pages", "a", "a.csv"},
         PlotAction::kUsageError,
         "option --huge-pages: a has no series on 4 KiB pages to pair with (every series is marked)"},
        {{"--huge-pages", "a", "--hu=b", "a.csv", "b.csv"},
         PlotAction::kUsageError,
         "option --huge-pages: a has no series on 4 KiB pages to pair with (every series is marked)"},
        {{"a.csv", "b.csv", "c.csv", "--huge-pages", "c", "--huge-pages", "b"},
         PlotAction::kUsageError,
         "option --huge-pages: b and c would both pair with a; give each huge-page series its own series on "
         "4 KiB pages"},
        {{"--huge-pages", "a", "--huge-pages", "c", "a.csv", "b.csv", "c.csv"},
         PlotAction::kUsageError,
         "option --huge-pages: a and c would both pair with b; give each huge-page series its own series on "
         "4 KiB pages"},
        {{"--huge-pages", "b", "--help", "a.csv"}, PlotAction::kHelp, ""},
        {{"--help=1"}, PlotAction::kUsageError, "option --help takes no value"},
        {{"run.csv", "-o"}, PlotAction::kUsageError, "option -o needs a value"},
        {{"run.csv", "--title"}, PlotAction::kUsageError, "option --title needs a value"},
        {{"run.csv", "--lab"}, PlotAction::kUsageError, "option --label needs a value"},
        {{"-o", "", "run.csv"}, PlotAction::kUsageError, "option -o needs a file name, not an empty one"},
        {{"-o", "", "--help"}, PlotAction::kUsageError, "option -o needs a file name, not an empty one"},
        {{}, PlotAction::kUsageError, "no result file given"},
        {{"--log-y", "--"}, PlotAction::kUsageError, "no result file given"},
        {{"--label", "a", "--label", "b", "run.csv"},
         PlotAction::kUsageError,
         "more --label options than files"},
        {{"x.csv", "--label", "a", "--label", "b", "--series", "s", "run.csv"},
         PlotAction::kUsageError,
         "more --label options than files outside --series"},
        {{"--series", "s", "a.csv", "--series", "t"},
         PlotAction::kUsageError,
         "--series t has no result file"},
        {{"--series", "", "a.csv"},
         PlotAction::kUsageError,
         "option --series needs a name, not an empty one"},
        {{"a.csv", "--series"}, PlotAction::kUsageError, "option --series needs a value"},
    };
    for (const Case& c : cases) {
        PlotCommand command = parse_plot_command(c.args);
        // The case without arguments has no first element to show, so it gets a text of its own.
        std::string shown = c.args.empty() ? "(nothing)" : c.args[0];
        EXPECT_EQ(command.action, c.action) << shown;
        // The error is compared for help and version too, where it must be empty: a command that
        // is not refused may not carry a message.
        EXPECT_EQ(command.error, c.error) << shown;
    }
}

TEST(PlotOptions, AHugePageSeriesPairsWithTheNearestUnmarkedSeriesBeforeItElseAfterIt)
{
    struct Case {
        Args args;
        std::string pairs;  // "small>huge;" by series index
    };
    // Each expected pair gives the index of the series on 4 KiB pages first. With a, b, c, d and
    // the marks d and b, b takes a, and d takes c, its nearest unmarked neighbour before it:
    // 0>1;2>3. With a marked there is nothing before it, so it takes b after it: 1>0. The pairs
    // come in series order, whatever the order of the options.
    const std::vector<Case> cases = {
        {{"a.csv", "b.csv"}, ""},
        {{"a.csv", "b.csv", "--huge-pages", "b"}, "0>1;"},
        {{"--huge-pages", "a", "a.csv", "b.csv"}, "1>0;"},  // none before it: the one after
        {{"a.csv", "b.csv", "c.csv", "--huge-pages", "b"}, "0>1;"},
        {{"a.csv", "b.csv", "c.csv", "--huge-pages", "c"}, "1>2;"},
        {{"a.csv", "b.csv", "c.csv", "d.csv", "--huge-pages", "d", "--huge-pages", "b"}, "0>1;2>3;"},
        {{"a.csv", "b.csv", "c.csv", "d.csv", "--huge-pages", "a", "--huge-pages", "d"}, "1>0;2>3;"},
        {{"a.csv", "b.csv", "--huge-pages", "b", "--hu", "b"}, "0>1;"},  // given twice: once
        {{"--label", "zen", "--label", "zen huge", "a.csv", "b.csv", "--huge-pages=zen huge"}, "0>1;"},
        {{"x.csv", "--series", "h", "y.csv", "z.csv", "--huge-pages", "h"}, "0>1;"},
        {{"--series", "s", "y.csv", "--series", "h", "z.csv", "--huge-pages", "s"}, "1>0;"},
        {{"mA/run.csv", "mB/run.csv", "--huge-pages", "mB/run"}, "0>1;"},  // by the names made distinct
    };
    for (const Case& c : cases) {
        PlotCommand command = parse_plot_command(c.args);
        // The action is checked before the pairs, because a refused command would otherwise fail
        // with a mere difference between pair lists and hide its error.
        ASSERT_EQ(command.action, PlotAction::kDraw) << c.pairs << ": " << command.error;
        std::string pairs;
        // Both members are positions in command.series, where a merged --series counts as one
        // entry however many files it holds.
        for (const PagePair& pair : command.page_pairs)
            pairs += std::to_string(pair.small_pages) + ">" + std::to_string(pair.huge_pages) + ";";
        EXPECT_EQ(pairs, c.pairs) << c.args.back();
    }
}

TEST(PlotOptions, MoreSeriesThanTheChartTellsApartAreRefused)
{
    // 240 looks (series_style.h); a huge-page series shares its partner's.
    struct Case {
        size_t files;
        bool paired;
        std::string error;
    };
    // The limit is on looks and not on files. With a pair, 241 files need 241 - 1 = 240 looks and
    // are accepted; 242 files need 241 and are refused, and the message gives that number and not
    // the 242 files.
    const std::vector<Case> cases = {
        {240, false, ""},
        {241, false, "too many series: 241 to tell apart, and the chart has 240 looks"},
        {241, true, ""},
        {242, true, "too many series: 241 to tell apart, and the chart has 240 looks"},
    };
    for (const Case& c : cases) {
        Args args;
        // None of these files is created. Parsing works on the names alone, and distinct names
        // keep the series from being renamed to tell them apart.
        for (size_t i = 0; i < c.files; ++i)
            args.push_back("run" + std::to_string(i) + ".csv");
        // run1 is marked because run0 stands before it as an unmarked partner, so exactly one look
        // is saved.
        if (c.paired)
            args.insert(args.end(), {"--huge-pages", "run1"});
        PlotCommand command = parse_plot_command(args);
        EXPECT_EQ(command.error, c.error) << c.files;
        // The expected action follows from the expected error, so a new case needs only the
        // message: empty for a chart, otherwise a usage error.
        EXPECT_EQ(command.action, c.error.empty() ? PlotAction::kDraw : PlotAction::kUsageError) << c.files;
    }
}
