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
    std::string text = command.out + "|" + command.title.value_or("(none)") + "|";
    for (const SeriesFiles& series : command.series)
        text += series.name + ";";
    text += std::string("|") + (command.log_y ? "log" : "lin") + (command.caches ? " caches" : "");
    for (int64_t size_kb : command.cache_sizes_kb) {
        text += ' ';
        text += std::to_string(size_kb);
    }
    text += "|";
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
    const std::vector<Case> cases = {
        {{"run.csv"}, "|(none)|run;|lin|run.csv;"},
        {{"-o", "c.svg", "a.csv", "b.csv"}, "c.svg|(none)|a;b;|lin|a.csv;b.csv;"},
        {{"-oc.svg", "a.csv"}, "c.svg|(none)|a;|lin|a.csv;"},
        {{"-o", "-", "a.csv"}, "|(none)|a;|lin|a.csv;"},
        {{"-o", "--help", "a.csv"}, "--help|(none)|a;|lin|a.csv;"},
        {{"-o", "x", "-o", "y", "a.csv"}, "y|(none)|a;|lin|a.csv;"},
        {{"--title", "T", "--title=U V", "a.csv"}, "|U V|a;|lin|a.csv;"},
        {{"--title=", "a.csv"}, "||a;|lin|a.csv;"},
        {{"--title", "-x", "a.csv"}, "|-x|a;|lin|a.csv;"},
        {{"--label", "one", "a.csv", "--label=two", "b.csv"}, "|(none)|one;two;|lin|a.csv;b.csv;"},
        {{"a.csv", "--log-y", "--caches"}, "|(none)|a;|log caches|a.csv;"},
        {{"--ti", "T", "--lo", "--lab", "L", "--caches", "a.csv"}, "|T|L;|log caches|a.csv;"},
        {{"--cache-sizes", "16M,32K,512K", "a.csv"}, "|(none)|a;|lin 32 512 16384|a.csv;"},
        {{"--cache-s=1G", "a.csv", "--cache-sizes", "48K"}, "|(none)|a;|lin 48|a.csv;"},  // the last decides
        {{"--series", "zen3", "a.csv", "b.csv", "--se=m2", "c.csv"},
         "|(none)|zen3;m2;|lin|a.csv;b.csv;c.csv;"},
        {{"x.csv", "--label", "X", "--series", "s", "a.csv", "--", "-o"}, "|(none)|X;s;|lin|x.csv;a.csv;-o;"},
        {{"-", "--", "-o", "--log-y"}, "|(none)|stdin;-o;--log-y;|lin|-;-o;--log-y;"},
    };
    for (const Case& c : cases) {
        PlotCommand command = parse_plot_command(c.args);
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
        {{"--l", "x", "run.csv"}, PlotAction::kUsageError, "option --l is ambiguous: --label, --log-y"},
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
        std::string shown = c.args.empty() ? "(nothing)" : c.args[0];
        EXPECT_EQ(command.action, c.action) << shown;
        EXPECT_EQ(command.error, c.error) << shown;
    }
}
