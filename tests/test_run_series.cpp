// Runs merged into one series, and the command line's grouping of files into series.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "command_line/series_arguments.h"
#include "results/result_format.h"
#include "results/run_series.h"

namespace {

using Points = std::vector<ResultPoint>;

// The number is parsed from the text, so the two can't disagree, yet the text stays exactly as
// given: "1.50" and "1.5e0" are the same number with different texts. std::stod throws on a text
// that doesn't start with a number.
Points run(const std::vector<std::pair<int64_t, std::string>>& points)
{
    Points r;
    for (const auto& [region, text] : points)
        r.push_back({region, std::stod(text), text});
    return r;
}

// A point as "REGION:MEDIAN[LOWEST..HIGHEST]xRUNS", from the texts.
std::string shown(const RunSeries& series)
{
    // Each point ends in a space, so the expected strings below end in one too.
    std::string text;
    for (const SeriesPoint& p : series.points)
        text += std::to_string(p.region_kb) + ":" + p.median_text + "[" + p.lowest_text + ".."
            + p.highest_text + "]x" + std::to_string(p.runs) + " ";
    return text;
}

}  // namespace

TEST(RunSeries, EachRegionIsTheMedianAndSpreadOfTheRunsThatHaveIt)
{
    struct Case {
        const char* what;
        std::vector<Points> runs;
        std::string expected;
    };
    // Runs are ranked by number, not by text: for 9, 10 and 30 the median is 10, where sorting the
    // texts would put "30" in the middle. For 1.5, 1.6, 1.8 and 9 the median is (1.6 + 1.8) / 2 =
    // 1.7, a text no run wrote. In the last case "1.50" and "1.5e0" tie and keep the order of
    // their runs, so the first is the lowest and the second the median.
    const std::vector<Case> cases = {
        {"one run: its points as they are, in file order, a repeated region twice",
         {run({{4, "2.5"}, {2, "1.5"}, {4, "2.7"}})},
         "4:2.5[2.5..2.5]x1 2:1.5[1.5..1.5]x1 4:2.7[2.7..2.7]x1 "},
        {"an odd count: the middle run, whatever the order of the files",
         {run({{2, "1.7"}, {4, "30"}}), run({{2, "1.5"}, {4, "9"}}), run({{2, "1.6"}, {4, "10"}})},
         "2:1.6[1.5..1.7]x3 4:10[9..30]x3 "},
        {"an even count: the mean of the middle two",
         {run({{2, "1.5"}}), run({{2, "1.8"}}), run({{2, "1.6"}}), run({{2, "9"}})},
         "2:1.7[1.5..9]x4 "},
        {"two runs", {run({{8, "100"}}), run({{8, "120.5"}})}, "8:110.25[100..120.5]x2 "},
        {"a region missing from some runs uses those that have it, in order of region size",
         {run({{2, "1.5"}, {8, "3"}}), run({{2, "1.7"}, {4, "2"}, {8, "5"}}), run({{2, "1.6"}})},
         "2:1.6[1.5..1.7]x3 4:2[2..2]x1 8:4[3..5]x2 "},
        {"a run with no points adds nothing", {run({{2, "1.5"}}), run({})}, "2:1.5[1.5..1.5]x1 "},
        {"the texts as the files wrote them",
         {run({{2, "1.50"}}), run({{2, "1.5e0"}}), run({{2, "2"}})},
         "2:1.5e0[1.50..2]x3 "},
    };
    for (const Case& c : cases) {
        RunSeries series = merge_runs("s", c.runs);
        EXPECT_EQ(shown(series), c.expected) << c.what;
        // run_count includes a run without points, while a point's own count does not: the case
        // with an empty run expects 2 here and x1 in the text.
        EXPECT_EQ(series.run_count, c.runs.size()) << c.what;
    }
}

TEST(RunSeries, TheMedianOfTwoExtremesDoesNotOverflow)
{
    // The sum of the two, 6.8e38, is past the largest float, about 3.4028e38, so a mean worked out
    // in float would come out infinite.
    RunSeries series = merge_runs("s", {run({{2, "3.4e38"}}), run({{2, "3.4e38"}})});
    EXPECT_DOUBLE_EQ(series.points[0].median_ns, 3.4e38);
}

TEST(SeriesArguments, FilesAfterSeriesAreItsRunsAndOthersAreSeriesOfTheirOwn)
{
    // The order of calls carries the meaning: a file added before start_series becomes a series of
    // its own, one added after it joins the series started last, and finish_series settles the
    // names at the end.
    SeriesArguments arguments;
    // --label names the files outside --series in order, wherever it stands.
    add_file(arguments, "runs/first.csv");
    add_file(arguments, "b.csv");
    // One label for two files: it goes to the first, and b.csv falls back on its own name.
    arguments.labels.push_back("one");
    // These calls return the error as text, empty on success.
    ASSERT_EQ(start_series(arguments, "zen3"), "");
    add_file(arguments, "zen3-1.csv");
    add_file(arguments, "-");
    ASSERT_EQ(start_series(arguments, "m2"), "");
    add_file(arguments, "m2.csv");
    ASSERT_EQ(finish_series(arguments), "");
    std::string text;
    for (const SeriesFiles& s : arguments.series) {
        // The star marks a series made by start_series. It holds even for m2, which has a single
        // file.
        text += s.name + (s.merged ? "*" : "") + "=";
        for (const std::string& file : s.files)
            text += file + ",";
        text += " ";
    }
    EXPECT_EQ(text, "one=runs/first.csv, b=b.csv, zen3*=zen3-1.csv,-, m2*=m2.csv, ");
}

namespace {

// The names finish_series gives `files`, each a series of its own after
// `labels` are used up.
std::string names_of(const std::vector<std::string>& files, const std::vector<std::string>& labels = {})
{
    SeriesArguments arguments;
    for (const std::string& file : files)
        add_file(arguments, file);
    arguments.labels = labels;
    // An error is returned in place of the names, so it shows up in the comparison of the caller.
    std::string error = finish_series(arguments);
    if (!error.empty())
        return error;
    std::string text;
    for (const SeriesFiles& s : arguments.series)
        text += s.name + ";";
    return text;
}

}  // namespace

TEST(SeriesArguments, NamesFromFilesTakeTheFoldersThatTellThemApart)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> labels;
        std::string names;
    };
    // A name takes only as many folders as it needs: c/y/run.csv is told apart by "y/run", while
    // the two files under x need "a/x/run" and "b/x/run". Where folders can't help, as for x/a.csv
    // and x/a.txt, the extension stays on. The same path given again gets a number, and "-" is
    // called stdin.
    const std::vector<Case> cases = {
        {{"mA/run.csv", "mB/run.csv"}, {}, "mA/run;mB/run;"},
        {{"mA/run.csv", "mB/run.csv", "zen3.csv"}, {}, "mA/run;mB/run;zen3;"},
        {{"run.csv", "mA/run.csv"}, {}, "run;mA/run;"},
        {{"a/x/run.csv", "b/x/run.csv", "c/y/run.csv"}, {}, "a/x/run;b/x/run;y/run;"},
        {{"./a/run.csv", "b/run.csv"}, {}, "a/run;b/run;"},
        {{"x/a.csv", "x/a.txt"}, {}, "x/a.csv;x/a.txt;"},
        {{"x/run", "run.csv"}, {}, "x/run;run;"},
        {{"a.csv", "a.csv", "a.csv"}, {}, "a;a (2);a (3);"},
        {{"-", "stdin.csv"}, {}, "stdin;stdin.csv;"},
        // A name given by --label is kept; the file's own gives way.
        {{"m/run.csv", "run.csv"}, {"run"}, "run;run.csv;"},
        {{"m/one.csv", "n/run.csv"}, {"run"}, "run;n/run;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names_of(c.files, c.labels), c.names) << c.names;
}

TEST(SeriesArguments, TwoSeriesGivenOneNameAreAMistake)
{
    struct Case {
        std::vector<std::string> labels;
        std::vector<std::string> series;  // --series names, each with one file
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"zen3", "zen3"},
         {},
         "two series are called \"zen3\" (--label and --label); give each a name of its own"},
        {{},
         {"zen3", "zen3"},
         "two series are called \"zen3\" (--series and --series); give each a name of its own"},
        {{"zen3"},
         {"zen3"},
         "two series are called \"zen3\" (--label and --series); give each a name of its own"},
        {{"zen3", "m2"}, {"zen4"}, ""},
    };
    for (const Case& c : cases) {
        SeriesArguments arguments;
        // One file for each label, so that no label is left over.
        for (size_t i = 0; i < c.labels.size(); ++i)
            add_file(arguments, "run" + std::to_string(i) + ".csv");
        arguments.labels = c.labels;
        for (const std::string& name : c.series) {
            // Starting a second series under a used name succeeds; the clash is reported only by
            // finish_series.
            ASSERT_EQ(start_series(arguments, name), "");
            add_file(arguments, name + ".csv");
        }
        EXPECT_EQ(finish_series(arguments), c.error) << c.error;
    }
}

TEST(LoadSeries, KeepsEachRunAsReadAndCountsAFileOnce)
{
    // The process id keeps test processes that run at the same time out of each other's folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("latladder-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Binary mode writes the line ends as they stand here. The stream is a temporary, so the file
    // is closed before the path is returned.
    auto write = [&folder](const std::string& name, const std::string& text) {
        std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    // This run has its closing "Press the ENTER key" line and so counts as closed; the nan row is
    // dropped when it is read.
    std::string whole =
        write("whole.csv", "Region,Latency (ns)\n4,2\n2,0\n8,nan\n\nPress the ENTER key to continue...");
    // Ends after its last row, without the closing line, so it is read as open.
    std::string cut = write("cut.csv", "Region,Latency (ns)\n2,1.5\n4,3\n");
    LoadedSeries loaded = load_series("s", {whole, cut, whole}, true);
    // Removed before the first ASSERT, which would leave the test and the folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.series.run_count, 2u);
    std::string runs;
    for (const SeriesRun& run : loaded.series.runs) {
        runs += std::filesystem::path(run.file).filename().string();
        runs += run.closed ? " closed:" : " open:";
        for (const RunPoint& p : run.points) {
            runs += ' ';  // in steps: g++ 12 sees a false overlap in " " + ...
            runs += std::to_string(p.region_kb);
            runs += '=';
            runs += latency_text(p.latency_ns);
        }
        runs += "; ";
    }
    // As read: in file order, a latency of 0 kept though the series leaves it out.
    EXPECT_EQ(runs, "whole.csv closed: 4=2 2=0; cut.csv open: 2=1.5 4=3; ");
    // At 2 KiB the 0 of whole.csv is left out, so 1.5 stands alone. At 4 KiB the runs have 2 and
    // 3, with the median 2.5.
    EXPECT_EQ(shown(loaded.series), "2:1.5[1.5..1.5]x1 4:2.5[2..3]x2 ");
    ASSERT_FALSE(loaded.warnings.empty());
    EXPECT_EQ(loaded.warnings.back(), "s: " + whole + " is given twice; counted once");
}
