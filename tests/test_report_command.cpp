// latladder-report as a user runs it. The levels' numbers are the
// estimate's; these tests check what the report makes of them: its rows,
// columns, fields, messages and statuses.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "report/hint_shell.h"
#include "run_process.h"
#include "scratch_folder.h"
#include "test_report_json.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsageLine = "usage: latladder-report [options] FILE...";
// After a usage mistake's message, as coreutils and git write it.
const char* const kTryHelp = "Try 'latladder-report --help' for more information.\n";

class ReportCommand : public ScratchFolder {
protected:
    // Puts the program's path in front of `args`, which is taken by value for that, and hands back
    // the status with both output streams. It needs no folder, hence static.
    static ProcessResult report(std::vector<std::string> args, const ProcessOptions& options = {})
    {
        args.insert(args.begin(), REPORT_BIN);
        return run_process(args, options);
    }
    // Counts what lies directly in the test's folder, so a temporary file left beside a report
    // shows as one entry too many.
    size_t entries() const
    {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            (void)entry;
            ++count;
        }
        return count;
    }
};

// Splits without the line ends: "a\n\nb\n" gives a, an empty line and b, with no further empty
// line for the last line end.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Starts with one empty field, so n separators always give n + 1 fields and empty cells are kept:
// "2,,3" gives 2, an empty one and 3. Quotes are ordinary characters here, so it suits only rows
// without quoted cells.
std::vector<std::string> fields(const std::string& line, char separator)
{
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == separator)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Splits at runs of whitespace, which undoes the padding of the text tables; a cell with a space
// in it counts as more than one word.
std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// The first `count` lines of `text`, each with its line end.
std::string first_lines(const std::string& text, size_t count)
{
    size_t end = 0;
    // Each turn moves `end` past one more line end. Where the last line has none, find gives npos
    // and the minimum makes that the end of the text: for "a\nbc" and 2 lines, `end` goes 0, 2, 4.
    // The loop's condition keeps size() - 1 from being reached with empty text.
    for (size_t i = 0; i < count && end < text.size(); ++i)
        end = std::min(text.find('\n', end), text.size() - 1) + 1;
    return text.substr(0, end);
}

// The level names of a series' JSON levels, in order.
std::string level_names(const JsonValue& series)
{
    // A space follows each name, the last one too, so four levels read "L1 L2 L3 memory ".
    std::string names;
    for (const JsonValue& level : series["levels"].items)
        names += level["level"].text + " ";
    return names;
}

}  // namespace

TEST_F(ReportCommand, UsageMistakesExit64NamingWhatWasRefused)
{
    // A result file that can be read, so that only the options can be what is refused.
    std::string good = file("good.csv", "Region,Latency (ns)\n2,1.5\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The two clock rates lie on either side of the range the message gives. --caches is followed
    // at once by --cache-sizes, so no series is left for it. In the last case h1 and h2 are both
    // huge-page series, which leaves a as the only partner for either.
    const std::vector<Case> cases = {
        {{}, "no result file given"},
        {{"-q", good}, "unknown option -q"},
        {{good, "-o"}, "option -o needs a value"},
        {{"-o", "", good}, "option -o needs a file name, not an empty one"},
        {{"--ghz", "0", good}, "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 0"},
        {{"--ghz", "1e308", good},
         "option --ghz needs a clock rate in GHz from 0.1 to 20, such as 2.45, not 1e308"},
        {{"--format", "tidy", good}, "--format tidy is a table of regions: it needs --regions"},
        {{good, "--huge-pages", "huge"}, "option --huge-pages: no series is called huge"},
        {{"--cache-sizes", "32K,big", good},
         "option --cache-sizes: big is not a size such as 32K, 512K or 32M (in 32K,big)"},
        {{"--format", "yaml", good}, "option --format takes text, markdown, csv, json or tidy, not yaml"},
        {{"--caches", "--cache-sizes", "1M", good},
         "option --caches applies to no series: it is for the series after it, up to the next --caches or "
         "--cache-sizes"},
        {{"--regions", "--ghz", "3", good}, "option --ghz does not apply to --regions"},
        {{"--label", "a", "--label", "b", good}, "more --label options than files"},
        {{"--label", "a", good, "--label", "h1", good, "--label", "h2", good, "--huge-pages", "h1",
          "--huge-pages", "h2"},
         "option --huge-pages: h1 and h2 would both pair with a; give each huge-page series its own series "
         "on "
         "4 KiB pages"},
    };
    for (const Case& c : cases) {
        ProcessResult run = report(c.args);
        EXPECT_EQ(run.exit_status, 64) << c.message;
        // The whole of standard error is compared, so a mistake gives one message and the hint,
        // and nothing else, such as a second complaint about the same arguments.
        EXPECT_EQ(run.err, "latladder-report: " + c.message + "\n" + kTryHelp);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(ReportCommand, HelpListsEveryOptionAndVersionPrintsIt)
{
    ProcessResult help = report({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_TRUE(help.out.starts_with(kUsageLine)) << help.out;
    // Each option is looked for with its value's name as the help spells it, so renaming a value
    // there needs a change here.
    for (const char* option :
         {"-o OUT", "--series NAME", "--label NAME", "--caches", "--cache-sizes LIST", "--ghz F",
          "--huge-pages NAME", "--regions", "--format FORMAT", "-h, --help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    ProcessResult version = report({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "latladder-report " LATLADDER_VERSION "\n");
}

TEST_F(ReportCommand, BadInputNamesFileAndLineAndWritesNothing)
{
    std::string bad = file("bad.csv", "Region,Latency (ns)\n2,1.5\n4 1.7\n");
    std::string empty = file("empty.csv", "");
    // A nan is a well-formed line without a latency: it is left out with a warning, and becomes an
    // error only when nothing else is left to report.
    std::string no_latency = file("nan.csv", "Region,Latency (ns)\n2,nan\n");
    std::string no_latency_again = file("nan-again.csv", "Region,Latency (ns)\n2,nan\n");
    std::string missing = (folder_ / "missing.csv").string();
    std::string out = (folder_ / "report.txt").string();
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The good run comes before the bad one in two of the cases, so a report begun before all the
    // files are read would show as output. Where two files make one series, the last message names
    // the series, both, and not a file.
    const std::vector<Case> cases = {
        {{bad}, "latladder-report: " + bad + ":3: expected REGION,LATENCY\n"},
        {{"-o", out, "--format", "json", kRealRun, bad},
         "latladder-report: " + bad + ":3: expected REGION,LATENCY\n"},
        {{"--regions", "--series", "s", kRealRun, bad},
         "latladder-report: " + bad + ":3: expected REGION,LATENCY\n"},
        {{"-o", out, empty}, "latladder-report: " + empty + ": empty file\n"},
        {{missing}, "latladder-report: cannot read " + missing + ": No such file or directory\n"},
        {{"-o", out, no_latency},
         "latladder-report: warning: " + no_latency
             + ":2: region 2 KiB has no latency (nan), left out\n"
               "latladder-report: "
             + no_latency + ": no latency to report\n"},
        {{"--series", "both", no_latency, no_latency_again},
         "latladder-report: warning: " + no_latency
             + ":2: region 2 KiB has no latency (nan), left out\n"
               "latladder-report: warning: "
             + no_latency_again
             + ":2: region 2 KiB has no latency (nan), left out\n"
               "latladder-report: both: no latency to report\n"},
    };
    for (const Case& c : cases) {
        ProcessResult run = report(c.args);
        // Input that cannot be used ends with 2, apart from the 64 of a usage mistake.
        EXPECT_EQ(run.exit_status, 2) << c.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        // The cases with -o must not leave even an empty file behind.
        EXPECT_FALSE(fs::exists(out)) << c.err;
    }

    // Standard input goes by <stdin> in every message, "-" in none.
    ProcessOptions options;
    options.stdin_text = "Region,Latency (ns)\n2,nan\n";
    ProcessResult from_stdin = report({"-"}, options);
    EXPECT_EQ(from_stdin.exit_status, 2);
    EXPECT_EQ(from_stdin.err,
              "latladder-report: warning: <stdin>:2: region 2 KiB has no latency (nan), left out\n"
              "latladder-report: <stdin>: no latency to report\n");
    EXPECT_EQ(from_stdin.out, "");
}

TEST_F(ReportCommand, EachFormatHasARowPerLevelOfEachSeriesWithCyclesAndRatios)
{
    // The same run twice: whatever the estimate, each ratio is 1 and each
    // cycle count the latency times the clock rate.
    std::vector<std::string> args = {"--cache-sizes", "32K,512K,32M", "--ghz", "2.5",   "--label", "a",
                                     kRealRun,        "--label",      "b",     kRealRun};
    const std::vector<std::string> levels = {"L1", "L2", "L3", "memory"};

    // The format goes first so that args[0] can be replaced for the other three formats, with all
    // the other arguments the same.
    args.insert(args.begin(), "--format=json");
    ProcessResult json = report(args);
    ASSERT_EQ(json.exit_status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    JsonRead read = read_json(json.out);
    ASSERT_EQ(read.error, "") << json.out;
    // Refers into `read`, which has to live as long as `doc` is used.
    const JsonValue& doc = read.value;
    EXPECT_EQ(doc["report"].text, "levels");
    EXPECT_EQ(doc["capacities"].text, "given");
    ASSERT_EQ(doc["capacities_kb"].items.size(), 3u);
    // Sizes are in KiB: 32M is 32 * 1024 = 32768. Comparing `text` checks the number as it is
    // printed, not only its value.
    EXPECT_EQ(doc["capacities_kb"][2].text, "32768");
    EXPECT_EQ(doc["ghz"].text, "2.5");
    ASSERT_EQ(doc["series"].items.size(), 2u);
    for (const JsonValue& series : doc["series"].items) {
        EXPECT_EQ(level_names(series), "L1 L2 L3 memory ");
        EXPECT_EQ(series["runs"].text, "1");
        for (const JsonValue& level : series["levels"].items) {
            // Both numbers were rounded when printed, so the product is compared within a small
            // share of itself, not exactly.
            EXPECT_NEAR(level["cycles"].number, level["latency_ns"].number * 2.5,
                        1e-5 * level["cycles"].number);
            // A level without a latency has nothing to compare, so its ratio has to be null, whose
            // text is empty.
            EXPECT_EQ(level["ratio"].text, level["latency_ns"].is_null() ? "" : "1");
        }
        EXPECT_EQ(series["levels"][0]["given_kb"].text, "32");
        // Memory is the last level and has no capacity of its own.
        EXPECT_TRUE(series["levels"][3]["capacity_kb"].is_null());
    }
    EXPECT_EQ(doc["series"][1]["name"].text, "b");
    EXPECT_EQ(doc["notes"][0].text, "capacities: as given, 32K, 512K and 32M");
    EXPECT_TRUE(
        doc["notes"].items.back().text.starts_with("memory: what a load costs past the caches, page-table "
                                                   "walks included"));

    args[0] = "--format=csv";
    ProcessResult csv = report(args);
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    std::vector<std::string> rows = lines(csv.out);
    // The header and four levels for each of two series: 1 + 2 * 4.
    ASSERT_EQ(rows.size(), 9u) << csv.out;
    EXPECT_EQ(rows[0],
              "series,level,capacity_kb,given_kb,latency_ns,cycles,ghz,ratio,first_region_kb,last_region_kb,"
              "regions,missing,range_from_kb,range_from_ns,range_to_kb,range_to_ns,left_out_kb");
    // Rows 1 to 4 are a's and 5 to 8 are b's, each in the order of `levels`: row 6 has (6 - 1) % 4
    // = 1, b's L2. A cell left empty still counts among the 17.
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> cells = fields(rows[i], ',');
        ASSERT_EQ(cells.size(), 17u) << rows[i];
        EXPECT_EQ(cells[0], i <= 4 ? "a" : "b");
        EXPECT_EQ(cells[1], levels[(i - 1) % 4]);
        EXPECT_EQ(cells[6], "2.5");
        EXPECT_EQ(cells[7], cells[4].empty() ? "" : "1");
    }

    args[0] = "--format=text";
    ProcessResult text = report(args);
    ASSERT_EQ(text.exit_status, 0) << text.err;
    rows = lines(text.out);
    // The header, eight rows, an empty line and at least one note.
    ASSERT_GE(rows.size(), 11u) << text.out;
    // Every level of this run has a number: no column of reasons.
    EXPECT_EQ(words(rows[0]),
              (std::vector<std::string>{"series", "level", "capacity", "ns", "cycles", "ratio", "regions"}));
    for (size_t i = 1; i <= 8; ++i) {
        std::vector<std::string> cells = words(rows[i]);
        // At least seven, as the last column may hold several words; the columns before it are
        // read by their place, which works because the series names here are single words.
        ASSERT_GE(cells.size(), 7u) << rows[i];
        EXPECT_EQ(cells[0], i <= 4 ? "a" : "b");
        EXPECT_EQ(cells[1], levels[(i - 1) % 4]);
        // The text table writes a dash for a missing number, where CSV leaves the cell empty, and
        // gives the ratio two decimals.
        EXPECT_EQ(cells[5], cells[3] == "-" ? "-" : "1.00");
        // The level must start in the same column as its heading, both being found by the two
        // spaces in front of them.
        EXPECT_EQ(rows[i].find("  " + cells[1] + " "), rows[0].find("  level")) << "aligned: " << rows[i];
    }
    EXPECT_EQ(rows[9], "");
    EXPECT_EQ(rows[10], "capacities: as given, 32K, 512K and 32M");

    args[0] = "--format=markdown";
    ProcessResult markdown = report(args);
    ASSERT_EQ(markdown.exit_status, 0) << markdown.err;
    rows = lines(markdown.out);
    ASSERT_GE(rows.size(), 12u) << markdown.out;
    EXPECT_EQ(rows[0], "| series | level | capacity | ns | cycles | ratio | regions |");
    EXPECT_EQ(rows[1], "|---|---|---:|---:|---:|---:|---|");
    // Seven columns stand between eight bars, which makes nine fields, the outer two of them
    // empty.
    for (size_t i = 2; i <= 9; ++i)
        EXPECT_EQ(fields(rows[i], '|').size(), 9u) << rows[i];
    EXPECT_EQ(rows[10], "");
    EXPECT_EQ(rows[11], "- capacities: as given, 32K, 512K and 32M");
}

TEST_F(ReportCommand, WithoutCapacitiesTheReportSaysTheyAreTheCurves)
{
    ProcessOptions options;
    // The run comes through standard input, and its series is then called stdin, where messages
    // say <stdin>.
    options.stdin_text = read(kRealRun);
    ProcessResult run = report({"--format", "json", "-"}, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.value["capacities"].text, "curve");
    EXPECT_TRUE(read.value["capacities_kb"].items.empty());
    EXPECT_EQ(read.value["series"][0]["name"].text, "stdin");
    // The levels may have capacities found from the curve, but none was given, and the report must
    // keep the two apart.
    for (const JsonValue& level : read.value["series"][0]["levels"].items)
        EXPECT_TRUE(level["given_kb"].is_null()) << level["level"].text;
    EXPECT_TRUE(read.value["series"][0]["levels"].items.back()["level"].text == "memory");
    EXPECT_EQ(read.value["notes"][0].text,
              "capacities: found from the curve; --caches or --cache-sizes gives known ones");
    // Nulls stand for what cannot be worked out: a ratio takes a second series, cycles take a
    // clock rate.
    for (const JsonValue& level : read.value["series"][0]["levels"].items) {
        EXPECT_TRUE(level["ratio"].is_null()) << "one series";
        EXPECT_TRUE(level["cycles"].is_null()) << "no --ghz";
    }

    // CSV leaves the notes out; text says it under the table.
    ProcessResult csv = report({"--format", "csv", kRealRun});
    EXPECT_EQ(csv.out.find("curve"), std::string::npos);
    ProcessResult text = report({kRealRun});
    EXPECT_NE(text.out.find("\n\ncapacities: found from the curve"), std::string::npos) << text.out;
}

TEST_F(ReportCommand, CachesAreThisMachinesOrAWarningAndTheCurves)
{
    ProcessResult run = report({"--caches", "--format", "json", kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "");
    // Whether the machine tells its cache sizes depends on where the test runs, so both outcomes
    // pass: no warning and the machine's sizes, or a warning and the curve's. The status is 0
    // either way.
    if (run.err.empty()) {
        EXPECT_EQ(read.value["capacities"].text, "machine");
        const std::vector<JsonValue>& sizes = read.value["capacities_kb"].items;
        ASSERT_FALSE(sizes.empty());
        // Each cache has to be larger than the one before it; two equal sizes fail too.
        for (size_t i = 1; i < sizes.size(); ++i)
            EXPECT_LT(sizes[i - 1].number, sizes[i].number);
        // One level for each cache and one more for memory.
        EXPECT_EQ(read.value["series"][0]["levels"].items.size(), sizes.size() + 1);
        EXPECT_TRUE(read.value["notes"][0].text.starts_with("capacities: this machine's caches, "));
    } else {
        EXPECT_TRUE(run.err.starts_with("latladder-report: warning: ")) << run.err;
        EXPECT_NE(run.err.find("; the capacities are found from the curve\n"), std::string::npos) << run.err;
        EXPECT_EQ(read.value["capacities"].text, "curve");
    }
}

TEST_F(ReportCommand, TheRegionTableMergesEachSeriesRuns)
{
    // The three files differ in what surrounds the numbers: line ends of two characters, an empty
    // line and the closing prompt in the first, a notice before the regions in the second, neither
    // in the third. None of it may become a region or a warning.
    std::string a1 =
        file("a1.csv", "Region,Latency (ns)\r\n2,1.5\r\n4,2.5\r\n\r\nPress the ENTER key to continue...");
    std::string a2 = file("a2.csv", "Region,Latency (ns)\nsum == 0 (?)\n2,1.7\n4,2.1\n");
    std::string a3 = file("a3.csv", "Region,Latency (ns)\n2,1.6\n");
    std::string b1 = file("b1.csv", "Region,Latency (ns)\n4,5.0\n8,9\n");
    std::string b2 = file("b2.csv", "Region,Latency (ns)\n4,4.0\n");
    ProcessResult run =
        report({"--regions", "--format", "csv", "--series", "a", a1, a2, a3, "--series", "b", b1, b2});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Worked through: at 2K the runs of a are 1.5, 1.7 and 1.6, so the median is 1.6. At 4K it has
    // two runs, and the median is their mean, (2.5 + 2.1) / 2 = 2.3; b has 4.5 there, and 4.5 /
    // 2.3 = 1.95652. A region only one series has leaves the other's cells empty, and the ratio
    // with them.
    EXPECT_EQ(run.out,
              "region_kb,a median_ns,a lowest_ns,a highest_ns,a runs,b median_ns,b lowest_ns,b highest_ns,"
              "b runs,b ratio\n"
              "2,1.6,1.5,1.7,3,,,,,\n"
              "4,2.3,2.1,2.5,2,4.5,4,5,2,1.95652\n"
              "8,,,,,9,9,9,1,\n");

    // The bar would part cells in a markdown table; in the text table the name stays as given, and
    // the columns are widened to fit it.
    ProcessResult text = report({"--regions", "--label", "x|y", a3});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_EQ(text.out,
              "region  x|y median  x|y lowest  x|y highest  x|y runs\n"
              "    2K         1.6         1.6          1.6         1\n");
}

TEST_F(ReportCommand, TheReportReplacesOutWholeAndNeverAnInput)
{
    const std::string out = (folder_ / "report.md").string();
    // The old report has the same name, so the run below has to replace it, not add to it.
    file("report.md", "old text, longer than nothing at all");
    ProcessResult run = report({"-o", out, "--format", "markdown", "--label", "this machine", kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::string written = read(out);
    EXPECT_TRUE(written.starts_with("| series | level |")) << written;
    EXPECT_NE(written.find("\n| this machine | L1 |"), std::string::npos) << written;
    EXPECT_EQ(written.find("old text"), std::string::npos);
    // Counted before run.csv is made below, which would be a second entry.
    EXPECT_EQ(entries(), 1u) << "a temporary file was left beside the report";

    const std::string measured = read(kRealRun);
    std::string input = file("run.csv", measured);
    // The message gives the output as it was spelled and the input as it was named, so the two may
    // differ although they are one file.
    auto refusal = [&input](const std::string& out) {
        return "latladder-report: cannot write the report to " + out + ": it is the input file " + input
            + "\n";
    };
    // The second spelling has a "." in its path: comparing the two names as text would not find
    // that they are the same file.
    for (const std::string& spelling : {input, (folder_ / "." / "run.csv").string()}) {
        // The file at risk is the second input, so checking only the first one would overwrite it.
        ProcessResult refused = report({"-o", spelling, "--regions", kRealRun, input});
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_EQ(refused.err, refusal(spelling));
        EXPECT_EQ(refused.out, "");
        // The measurements must be as they were, not cut short by opening the file for writing.
        EXPECT_EQ(read(input), measured);
    }
}

TEST_F(ReportCommand, AThousandFilesMergeIntoOneSeries)
{
    std::vector<std::string> args = {"--format", "json", "--regions", "--series", "fleet"};
    // The latencies at 2K go through 1 to 10 a hundred times each. In order, the 500th is 5 and
    // the 501st is 6, so the median is 5.5, the lowest 1 and the highest 10.
    for (int i = 0; i < 1000; ++i) {
        std::string name = std::to_string(i) + ".csv";
        file(name, std::string("Region,Latency (ns)\n2,") + std::to_string(i % 10 + 1) + "\n4,3\n");
        args.push_back(name);
    }
    ProcessOptions in_folder;
    // The files are given by bare names, which are found only when the program runs in their
    // folder; it also keeps the command line of a thousand files short.
    in_folder.working_directory = folder_.string();
    ProcessResult run = report(args, in_folder);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.value["series"][0]["runs"].text, "1000");
    // The first region is 2K, and the one series in it is the merged one.
    const JsonValue& two = read.value["regions"][0]["series"][0];
    EXPECT_EQ(two["runs"].text, "1000");
    EXPECT_EQ(two["median_ns"].text, "5.5");
    EXPECT_EQ(two["lowest_ns"].text, "1");
    EXPECT_EQ(two["highest_ns"].text, "10");
}

TEST_F(ReportCommand, TheReferencePairGivesPageWalksAt1GAndMemoryFromItsHugePages)
{
    const std::string small = std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv";
    const std::string huge = std::string(TEST_DATA_DIR) + "/epyc-f23-huge-pages.csv";
    // Series without a label go by their file's name without .csv, which is the name --huge-pages
    // takes.
    ProcessResult run =
        report({"--format", "json", "--ghz", "3", small, huge, "--huge-pages", "epyc-f23-huge-pages"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "") << run.out;
    const JsonValue& pair = read.value["page_walks"][0];
    EXPECT_EQ(pair["series"].text, "epyc-f23-4k-pages");
    EXPECT_EQ(pair["huge_pages"].text, "epyc-f23-huge-pages");
    const JsonValue& at_1g = pair["levels"][1];
    EXPECT_EQ(at_1g["level"].text, "page walks at 1G");
    const double kDifference = 536.66 - 176.78;  // the two files at 1 GiB
    // The difference is 359.88 ns. A tenth of it, about 36 ns, is allowed, as the row need not be
    // the plain difference of these two readings.
    EXPECT_NEAR(at_1g["latency_ns"].number, kDifference, 0.1 * kDifference) << run.out;
    EXPECT_NEAR(at_1g["cycles"].number, 3 * at_1g["latency_ns"].number, 1e-3 * at_1g["cycles"].number);
    EXPECT_TRUE(read.value["series"][1]["huge_pages"].boolean);

    // Memory's own latency is the huge-page series' memory row, as its
    // report alone gives it.
    ProcessResult alone = report({"--format", "json", huge});
    // The huge-page file is reported a second time by itself, so that its memory row can be
    // compared as text: being in a pair must not change a digit of it.
    ASSERT_EQ(alone.exit_status, 0) << alone.err;
    JsonRead alone_read = read_json(alone.out);
    ASSERT_EQ(alone_read.error, "");
    const JsonValue& memory = read.value["series"][1]["levels"].items.back();
    EXPECT_EQ(memory["level"].text, "memory");
    EXPECT_EQ(memory["latency_ns"].text,
              alone_read.value["series"][0]["levels"].items.back()["latency_ns"].text);
    EXPECT_TRUE(read.value["notes"].items.back().text.ends_with(
        "the memory row of epyc-f23-huge-pages is memory's own latency"))
        << read.value["notes"].items.back().text;

    // Without the pair the memory note says how to make one, with this
    // run's file (test_report_hints.cpp has the rest).
    EXPECT_NE(
        alone.out.find(
            program_word(std::string(REPORT_BIN).substr(0, std::string(REPORT_BIN).find_last_of("/\\") + 1)
                         + "latladder-report")
            + " " + shell_word(huge) + " huge.csv --huge-pages huge\""),
        std::string::npos)
        << alone.out;

    // The huge-page series may come first; text and CSV give the rows too.
    ProcessResult text = report({huge, small, "--huge-pages=epyc-f23-huge-pages"});
    // The files are swapped here and the option is written with an equals sign; the row must still
    // put the 4 KiB series first.
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_NE(text.out.find("\nepyc-f23-4k-pages vs epyc-f23-huge-pages  page walks at 1G"),
              std::string::npos)
        << text.out;
    ProcessResult regions =
        report({"--regions", "--format", "csv", small, huge, "--huge-pages", "epyc-f23-huge-pages"});
    ASSERT_EQ(regions.exit_status, 0) << regions.err;
    // The line end after the name makes this the last column of the header.
    EXPECT_NE(regions.out.find(",epyc-f23-4k-pages vs epyc-f23-huge-pages page_walks_ns\n"),
              std::string::npos)
        << regions.out;
}

TEST_F(ReportCommand, EachSeriesHasTheClockGivenBeforeIt)
{
    ProcessResult run = report(
        {"--format", "json", "--ghz", "2", "--label", "a", kRealRun, "--ghz", "4", "--label", "b", kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "");
    // With two clocks there is no one rate for the whole report, so the rate stands with each
    // series instead.
    EXPECT_TRUE(read.value["ghz"].is_null());
    const double clocks[] = {2, 4};
    // Both series are the same run, so the latencies are equal and b's cycles are twice a's; a
    // clock taken for all the series would fail for one of them.
    for (size_t s = 0; s < 2; ++s) {
        EXPECT_EQ(read.value["series"][s]["ghz"].number, clocks[s]);
        for (const JsonValue& level : read.value["series"][s]["levels"].items)
            EXPECT_NEAR(level["cycles"].number, clocks[s] * level["latency_ns"].number,
                        1e-5 * level["cycles"].number)
                << level["level"].text;
    }
    ProcessResult text =
        report({"--ghz", "2", "--label", "a", kRealRun, "--ghz", "4", "--label", "b", kRealRun});
    EXPECT_NE(text.out.find("\ncycles: each series at its own clock: a at 2 GHz, b at 4 GHz\n"),
              std::string::npos)
        << text.out;
}

TEST_F(ReportCommand, CsvNeverHandsASpreadsheetAFormula)
{
    // A series is named after its file, so a file name alone can bring a formula into the table.
    std::string formula = file("=1+2.csv", read(kRealRun));
    // This name also has a comma and quotes, so it needs the apostrophe and CSV's quoting
    // together: the cell is quoted, the quotes inside it are doubled, and the apostrophe stands
    // inside the quotes, where a spreadsheet reads it as part of the cell.
    const std::string link = "=HYPERLINK(\"http://example.com\",\"x\")";
    ProcessResult levels = report({"--format", "csv", formula, "--series", link, kRealRun});
    ASSERT_EQ(levels.exit_status, 0) << levels.err;
    EXPECT_NE(levels.out.find("\n'=1+2,L1,"), std::string::npos) << levels.out;
    EXPECT_NE(levels.out.find("\n\"'=HYPERLINK(\"\"http://example.com\"\",\"\"x\"\")\",L1,"),
              std::string::npos)
        << levels.out;
    // The series is the first cell of a row, so looking at how each line starts covers the names;
    // a sign further on, as in 1+2, is allowed.
    for (const std::string& line : lines(levels.out))
        EXPECT_TRUE(line.find_first_of("=+-@") != 0) << line;

    ProcessResult regions = report({"--regions", "--format", "csv", formula});
    ASSERT_EQ(regions.exit_status, 0) << regions.err;
    // With --regions the names move into the header, where each column's name has to be guarded as
    // well.
    EXPECT_TRUE(regions.out.starts_with("region_kb,'=1+2 median_ns,'=1+2 lowest_ns,")) << regions.out;
    ProcessResult tidy = report({"--regions", "--format", "tidy", formula});
    EXPECT_NE(tidy.out.find("\n'=1+2,1,2,"), std::string::npos) << tidy.out;
}

TEST_F(ReportCommand, TheTidyTableHasARowPerSeriesRunAndRegion)
{
    std::string a =
        file("a.csv", "Region,Latency (ns)\n2,1.50\n4,2.25\n\nPress the ENTER key to continue...");
    std::string b = file("b.csv", "Region,Latency (ns)\n2,3e0\n");
    ProcessResult run = report({"--regions", "--format", "tidy", a, b});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // The latencies are printed anew and not copied: 1.50 becomes 1.5 and 3e0 becomes 3. Runs are
    // counted within their series, so b's only run is 1 again.
    EXPECT_EQ(run.out, "series,run,region_kb,latency_ns\na,1,2,1.5\na,1,4,2.25\nb,1,2,3\n");
}

TEST_F(ReportCommand, ARunCutOffGetsANoteNamingItAndAWholeRunNone)
{
    const std::string whole = std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv";
    const std::string measured = read(whole);
    // 22 regions, to 5M; all 36, to 1G, without the empty line and the
    // prompt after them; the 22 with the last region given again (refused).
    const std::string cut = file("cut.csv", first_lines(measured, 23));
    const std::string unclosed = file("unclosed.csv", first_lines(measured, 37));
    const std::string twice = file("twice.csv", first_lines(measured, 23) + lines(measured)[22] + "\n");
    const std::string early = " is cut off: it stops at 5M, before 1G, without latladder's closing prompt; "
                              "memory is reported only if the curve shows it";
    const std::string no_prompt = " is cut off: it reaches 1G but lacks latladder's closing prompt";
    struct Case {
        std::vector<std::string> args;
        std::string stdin_text;
        std::vector<std::string> notes;  // those of cut-off runs, in order
    };
    // The whole run inside a series gets no note although the two after it do, and each note names
    // the series and then the file. The last case comes through standard input and with capacities
    // given, neither of which changes the note's wording.
    const std::vector<Case> cases = {
        {{cut}, "", {"cut: " + cut + early}},
        {{unclosed}, "", {"unclosed: " + unclosed + no_prompt}},
        {{whole}, "", {}},
        {{"--series", "s", whole, cut, unclosed}, "", {"s: " + cut + early, "s: " + unclosed + no_prompt}},
        {{"--cache-sizes", "32K,512K,8M", "-"}, first_lines(measured, 23), {"stdin: <stdin>" + early}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--format", "json"});
        ProcessOptions options;
        options.stdin_text = c.stdin_text;
        ProcessResult run = report(args, options);
        ASSERT_EQ(run.exit_status, 0) << run.err;
        JsonRead read = read_json(run.out);
        ASSERT_EQ(read.error, "") << run.out;
        std::vector<std::string> notes;
        // Other notes, such as the one on capacities, are passed over, so the comparison covers
        // just those on runs cut off, and their order.
        for (const JsonValue& note : read.value["notes"].items)
            if (note.text.find(" is cut off: ") != std::string::npos)
                notes.push_back(note.text);
        EXPECT_EQ(notes, c.notes) << c.args.back();
    }

    // A region given again is no cut-off run but two runs' lines in one file.
    ProcessResult again = report({twice});
    EXPECT_EQ(again.exit_status, 2);
    // Both lines are named, the second first, and the status is that of bad input: merging them
    // silently would count one file as two runs.
    EXPECT_EQ(again.err,
              "latladder-report: " + twice
                  + ":24: region 5120 KiB again, as on line 23; a run measures each region once (give "
                    "each run as a file of its own, with --series)\n");

    // Text gives the note under the table.
    ProcessResult text = report({cut});
    ASSERT_EQ(text.exit_status, 0) << text.err;
    EXPECT_NE(text.out.find("\ncut: " + cut + early + "\n"), std::string::npos) << text.out;
}

TEST_F(ReportCommand, TheTidyTableGivesEachRunOfASeriesItsOwnValues)
{
    // Three real runs make the series vm, so the run column has to tell apart readings of the same
    // regions.
    std::vector<std::string> vm;
    for (const char* name : {"epyc-vm-run-1.csv", "epyc-vm-run-2.csv", "epyc-vm-run-3.csv"})
        vm.push_back(std::string(TEST_DATA_DIR) + "/" + name);
    // Runs with regions of their own, one of 0 ns.
    std::string a = file("a.csv", "Region,Latency (ns)\n2,1.5\n4,2.5\n");
    // The larger region comes first here, and the table has to keep that order. The reading of 0
    // ns is a number like the others, and is not left out as nan is.
    std::string b = file("b.csv", "Region,Latency (ns)\n8,0\n2,1.70\n\nPress the ENTER key to continue...");
    ProcessResult run = report(
        {"--regions", "--format", "tidy", "--series", "vm", vm[0], vm[1], vm[2], "--series", "ab", a, b});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> rows = lines(run.out);
    const size_t vm_rows = vm.size() * 36;  // three runs of 36 regions
    // One header, 3 * 36 = 108 rows of vm and the four of ab: 113 lines.
    ASSERT_EQ(rows.size(), 1 + vm_rows + 4) << run.out;
    EXPECT_EQ(rows[0], "series,run,region_kb,latency_ns");
    EXPECT_EQ(run.out.find('"'), std::string::npos) << "nothing quoted";

    // Each run's rows are its file's lines, in the order it gave them.
    size_t row = 1;
    for (size_t r = 0; r < vm.size(); ++r) {
        for (const std::string& line : lines(read(vm[r]))) {
            // Only lines that start with a digit are regions; the header, the empty line and the
            // closing prompt are not counted as rows.
            if (line.empty() || line[0] < '0' || line[0] > '9')
                continue;
            // Stops the test before a missing row would be read past the end of `rows`.
            ASSERT_LT(row, rows.size());
            // `row` moves on with each region, through all three files, so the rows must follow in
            // the order of the runs; messages below use row - 1 for the row just read.
            std::vector<std::string> given = fields(line, ','), cells = fields(rows[row++], ',');
            ASSERT_EQ(cells.size(), 4u) << rows[row - 1];
            EXPECT_EQ(cells[0], "vm");
            EXPECT_EQ(cells[1], std::to_string(r + 1));
            EXPECT_EQ(cells[2], given[0]);
            // Compared as numbers, since the table may write the same value with fewer digits than
            // the file.
            EXPECT_EQ(std::stod(cells[3]), std::stod(given[1])) << line;
        }
    }
    EXPECT_EQ(row, 1 + vm_rows);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + static_cast<std::ptrdiff_t>(1 + vm_rows), rows.end()),
              (std::vector<std::string>{"ab,1,2,1.5", "ab,1,4,2.5", "ab,2,8,0", "ab,2,2,1.7"}));
}

TEST_F(ReportCommand, APairThatIsNoPairGetsNoPageWalksInEitherTable)
{
    // Machine D's 4 KiB run and machine C's huge-page run.
    const std::string a = std::string(TEST_DATA_DIR) + "/epyc-f26-4k-pages.csv",
                      b = std::string(TEST_DATA_DIR) + "/epyc-f23-huge-pages.csv";
    const std::string why = "a vs b: b is 56% slower than a at 12K (1.98 against 1.27 ns), beyond the noise "
                            "(15%), inside the L1 where the page size makes no difference: they are not one "
                            "machine on two page sizes";
    // The pair is judged at a region inside the L1, where both runs of one machine should agree:
    // 1.98 / 1.27 is 1.56, so b is 56% slower, far more than the 15% allowed. The report is still
    // written, with status 0, only without the page walks.
    ProcessResult levels =
        report({"--cache-sizes", "32K,512K,8M", "--label", "a", "--label", "b", a, b, "--huge-pages", "b"});
    ASSERT_EQ(levels.exit_status, 0) << levels.err;
    EXPECT_EQ(levels.out.find("page walks  "), std::string::npos) << levels.out;
    EXPECT_NE(levels.out.find("\n" + why + "; no page-walk rows\n"), std::string::npos) << levels.out;
    EXPECT_NE(levels.out.find("\nmemory: what a load costs past the caches, page-table walks included"),
              std::string::npos)
        << levels.out;
    ProcessResult regions =
        report({"--regions", "--format", "csv", "--label", "a", "--label", "b", a, b, "--huge-pages", "b"});
    ASSERT_EQ(regions.exit_status, 0) << regions.err;
    EXPECT_EQ(regions.out.find("page_walks"), std::string::npos) << regions.out;
    // CSV has no place for notes, so the reason goes to standard error as a warning.
    EXPECT_EQ(regions.err, "latladder-report: warning: " + why + "; no page-walk column\n");
}

TEST_F(ReportCommand, HugePagesNamesASeriesAsTheReportNamesIt)
{
    // One file name in two folders: the series are mA/run and mB/run.
    const std::string measured = std::string(TEST_DATA_DIR) + "/epyc-f23-";
    // The folders have to be there before the files are written into them.
    fs::create_directories(folder_ / "mA");
    fs::create_directories(folder_ / "mB");
    std::string small = file("mA/run.csv", read(measured + "4k-pages.csv"));
    std::string huge = file("mB/run.csv", read(measured + "huge-pages.csv"));
    ProcessOptions in_folder;
    in_folder.working_directory = folder_.string();
    // Equal file names are told apart by their folder, so the option must take the longer name,
    // the same one the report prints.
    ProcessResult run =
        report({"--format", "json", "mA/run.csv", "mB/run.csv", "--huge-pages", "mB/run"}, in_folder);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "") << run.out;
    EXPECT_EQ(read.value["page_walks"][0]["name"].text, "mA/run vs mB/run");
    EXPECT_FALSE(read.value["series"][0]["huge_pages"].boolean);
    EXPECT_TRUE(read.value["series"][1]["huge_pages"].boolean);

    // The file's own name is no series' name any more.
    ProcessResult refused = report({small, huge, "--huge-pages", "run"});
    EXPECT_EQ(refused.exit_status, 64);
    EXPECT_TRUE(refused.err.starts_with("latladder-report: option --huge-pages: no series is called run\n"))
        << refused.err;
}

TEST_F(ReportCommand, APairRefusedKeepsEachSeriesAtItsOwnCapacities)
{
    // Machine C on 4 KiB pages, machine D on huge pages: no pair, so C's
    // levels are C's, not those D's curve shows.
    const std::string c = std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv",
                      d = std::string(TEST_DATA_DIR) + "/epyc-f26-huge-pages.csv";
    // In a pair that holds, the first series would take the capacities of the second, and its L1
    // would be 48K. The checks below want c's own 32 and 512.
    ProcessResult run = report({"--format", "json", "--cache-sizes", "32K,512K,8M", "--label", "c", c,
                                "--cache-sizes", "48K,1M,32M", "--label", "d", d, "--huge-pages", "d"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "") << run.out;
    const JsonValue& levels = read.value["series"][0]["levels"];
    EXPECT_EQ(levels[0]["capacity_kb"].text, "32") << run.out;
    EXPECT_EQ(levels[1]["capacity_kb"].text, "512") << run.out;
    EXPECT_EQ(levels[1]["given_kb"].text, "512") << run.out;
    EXPECT_EQ(read.value["notes"][0].text,
              "capacities: c as given, 32K, 512K and 8M; d as given, 48K, 1M and 32M");
    EXPECT_TRUE(read.value["series"][1]["huge_pages"].boolean) << "a pair's huge-page series, refused or not";
    // The refused pair still has its entry under page_walks, but without any level in it.
    EXPECT_TRUE(read.value["page_walks"][0]["levels"].items.empty());
}

TEST_F(ReportCommand, HugePagesMarksALoneSeriesWhichThenNeverBlamesPageWalks)
{
    // The quiet run on huge pages: alone, its L2's rise is no page walks.
    const std::string huge = std::string(TEST_DATA_DIR) + "/epyc-f26-quiet-huge-pages.csv";
    // The series named as huge pages is the only one here, which is accepted: the option then only
    // says what pages the run had, and no pair is made.
    ProcessResult run = report(
        {"--format", "json", "--cache-sizes", "48K,1M,32M", "--label", "huge", huge, "--huge-pages", "huge"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    JsonRead read = read_json(run.out);
    ASSERT_EQ(read.error, "") << run.out;
    EXPECT_TRUE(read.value["series"][0]["huge_pages"].boolean);
    EXPECT_TRUE(read.value["page_walks"].items.empty());
    // No reason given for a missing level may be page walks, which a run on huge pages has next to
    // none of.
    for (const JsonValue& level : read.value["series"][0]["levels"].items)
        EXPECT_EQ(level["missing"].text.find("page walk"), std::string::npos) << level["missing"].text;
    const std::vector<JsonValue>& notes = read.value["notes"].items;
    ASSERT_FALSE(notes.empty());
    // Stops before the last note, which speaks of page-table walks on purpose and is compared
    // whole below.
    for (size_t i = 0; i + 1 < notes.size(); ++i)
        EXPECT_EQ(notes[i].text.find("page walk"), std::string::npos) << notes[i].text;
    EXPECT_EQ(notes.back().text,
              "memory: what a load costs past the caches; on 4 KiB pages page-table walks included, on huge "
              "pages next to none: the memory row of huge is memory's own latency");
}
