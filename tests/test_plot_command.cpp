// latladder-plot as a user runs it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "caches/cache_sizes.h"
#include "scratch_folder.h"
#include "run_process.h"
#include "xml_check.h"

namespace fs = std::filesystem;

namespace {

// Fixture of the tests here, which run the command as a separate process. file() puts an input
// into the test's own folder and gives its path. plot() runs the command with the arguments given
// and returns the exit status with both output streams. The class itself adds only the XML check.
class PlotCommand : public PlotFolder {
protected:
    // Checked in-process, and by xmllint where this system's own programs run.
    bool well_formed(const std::string& svg)
    {
        // A parse error is reported twice on purpose: the EXPECT shows the parser's own message,
        // and the false returned lets the caller's EXPECT_TRUE show which chart it was.
        XmlCheck check = check_xml(svg);
        EXPECT_EQ(check.error, "");
        if (!host_programs_run())
            return check.error.empty();
        // This leaves check.svg in the test's folder, so a test that counts the folder's entries
        // must not call well_formed before it counts.
        std::string path = file("check.svg", svg);
        // xmllint is started only when the in-process check passed. --noout keeps it from printing
        // the document, since only its exit status matters here.
        return check.error.empty() && run_process({"/usr/bin/xmllint", "--noout", path}).exit_status == 0;
    }
};

}  // namespace

TEST_F(PlotCommand, UsageErrorsExit64PointingToHelp)
{
    std::string good = file("good.csv", "Region,Latency (ns)\n2,1.5\n");
    // The first case has no argument at all. "-o" and "--title" at the end of the arguments lack
    // their value, two labels stand before a single file, and an empty name is refused for OUT.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", good},
        {"-q", good},
        {good, "-o"},
        {"--title"},
        {"--label", "a", "--label", "b", good},
        {"-o", "", good},
    };
    for (const auto& args : cases) {
        ProcessResult run = plot(args);
        // The empty case has no args[0] to print, so it gets a text of its own.
        EXPECT_EQ(run.exit_status, 64) << (args.empty() ? "no arguments" : args[0]);
        // The message and one line pointing to --help, as coreutils and git write it.
        EXPECT_TRUE(run.err.starts_with("latladder-plot: ")) << run.err;
        EXPECT_TRUE(run.err.ends_with("\nTry 'latladder-plot --help' for more information.\n")) << run.err;
        // The ending checked above already holds two line ends. Exactly two in all therefore means
        // that the message itself stays on one line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(PlotCommand, UsageErrorsNameWhatWasRefused)
{
    std::string good = file("good.csv", "Region,Latency (ns)\n2,1.5\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Of "-xy" only the x is named, because the first unknown letter ends the parsing. "-ox.svg"
    // carries its value attached, and "-hq" gives help because h is reached before q. "--l" is a
    // prefix of three options, so it cannot be completed. In the last case the series is called
    // good after good.csv, and marking it leaves no other series to pair it with.
    const std::vector<Case> cases = {
        {{"-xy", good}, "unknown option -x"},
        {{good, "-qz"}, "unknown option -q"},
        {{"-ox.svg", good, "-hq"}, ""},  // help, before the -q after it
        {{"--l", "x", good}, "option --l is ambiguous: --label, --log-y, --linear-y"},
        {{"--caches=yes", good}, "option --caches takes no value"},
        {{"-o", "", good}, "option -o needs a file name, not an empty one"},
        {{"--huge-pages", "other", good}, "option --huge-pages: no series is called other"},
        {{"--huge-pages", "good", good},
         "option --huge-pages: good has no series on 4 KiB pages to pair with (every series is marked)"},
    };
    for (const Case& c : cases) {
        ProcessResult run = plot(c.args);
        // An empty message stands for the help case: success, with the usage on standard output.
        // The checks for a refusal below do not fit it, hence the continue.
        if (c.message.empty()) {
            EXPECT_EQ(run.exit_status, 0) << c.args[0];
            EXPECT_TRUE(run.out.starts_with("usage: latladder-plot")) << run.out;
            continue;
        }
        EXPECT_EQ(run.exit_status, 64) << c.args[0];
        // The whole of standard error is compared, so a change to the wording of any of these
        // messages has to be made here too.
        EXPECT_EQ(run.err,
                  "latladder-plot: " + c.message + "\nTry 'latladder-plot --help' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(folder_ / "x.svg"));
}

TEST_F(PlotCommand, HelpListsEveryOptionAndVersionPrintsIt)
{
    ProcessResult help = plot({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    // These are searched for as plain text in the form the help prints them, including the name of
    // the value. Renaming OUT or LIST in the help breaks this test even if the option still works.
    for (const char* option :
         {"-o OUT", "--title", "--label", "--series NAME", "--log-y", "--linear-y", "--caches",
          "--cache-sizes LIST", "--huge-pages NAME", "-h, --help", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    EXPECT_NE(help.out.find("logarithmic latency axis (the default"), std::string::npos) << help.out;
    ProcessResult version = plot({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    // The version is joined to its neighbours by the compiler, so LATLADDER_VERSION must be
    // defined as a string literal, quotes included.
    EXPECT_EQ(version.out, "latladder-plot " LATLADDER_VERSION "\n");
}

TEST_F(PlotCommand, BadInputNamesFileAndLineAndWritesNothing)
{
    std::string bad = file("bad.csv", "Region,Latency (ns)\n2,1.5\n4 1.7\n");
    std::string empty = file("empty.csv", "");
    std::string out = (folder_ / "chart.svg").string();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The second case puts a good file before the bad one: reading the first with success must not
    // lead to a chart. The last case has no message because its text is only checked in part
    // below.
    const std::vector<Case> cases = {
        {{bad}, "latladder-plot: " + bad + ":3: expected REGION,LATENCY\n"},
        {{"-o", out, kRealRun, bad}, "latladder-plot: " + bad + ":3: expected REGION,LATENCY\n"},
        {{empty}, "latladder-plot: " + empty + ": empty file\n"},
        {{(folder_ / "missing.csv").string()},
         "latladder-plot: cannot read " + (folder_ / "missing.csv").string()
             + ": No such file or directory\n"},
        {{"-o", (folder_ / "no-such-folder" / "chart.svg").string(), kRealRun}, ""},
    };
    for (const Case& c : cases) {
        ProcessResult run = plot(c.args);
        EXPECT_EQ(run.exit_status, 2) << c.args.back();
        if (!c.message.empty()) {
            EXPECT_EQ(run.err, c.message);
        } else {
            EXPECT_NE(run.err.find("latladder-plot: cannot create a file beside"), std::string::npos)
                << run.err;
        }
        EXPECT_EQ(run.out, "");
        // The output path is looked for after each case, also those that do not name it. No case
        // creates it, so a chart found here comes from the run just made.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(PlotCommand, WritesAWellFormedChartOfARealRun)
{
    // nan is left out with a warning; standard input works as a file.
    std::string with_nan = file("partial.csv", "Region,Latency (ns)\nsum == 0 (?)\n2,nan\r\n4,2.5\r\n");
    ProcessOptions options;
    // Standard input gets the same bytes as the first file, so the chart holds this run twice,
    // once named after its file and once as stdin.
    options.stdin_text = read(kRealRun);
    ProcessResult run =
        plot({"--title", "Zen 3 & friends", "--log-y", "--caches", kRealRun, with_nan, "-"}, options);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Searched for rather than compared as a whole, because --caches can add a warning of its own
    // on a machine whose caches cannot be read. The number 3 counts the header and the "sum == 0
    // (?)" line before the nan.
    EXPECT_NE(run.err.find("warning: " + with_nan + ":3: region 2 KiB has no latency (nan), left out"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(well_formed(run.out));
    // A series without a label is named after its file, without folder and extension. The brackets
    // around the name make it match a whole text element and not a part of a longer one.
    EXPECT_NE(run.out.find(">zen3-run<"), std::string::npos);
    EXPECT_NE(run.out.find(">partial<"), std::string::npos);
    EXPECT_NE(run.out.find(">stdin<"), std::string::npos);
    // The & of the title has to arrive escaped, or the chart would not be XML.
    EXPECT_NE(run.out.find(">Zen 3 &amp; friends<"), std::string::npos);
    EXPECT_NE(run.out.find("<title>4096 KiB: 20.44 ns</title>"), std::string::npos);
    EXPECT_NE(run.out.find(">1G<"), std::string::npos);
}

TEST_F(PlotCommand, StandardInputIsReadAsTheBytesItHolds)
{
    // A Ctrl-Z byte ends nothing (as a text-mode read on Windows would): the
    // line that holds it is the error.
    ProcessOptions options;
    options.stdin_text = "Region,Latency (ns)\r\n2,1.5\r\n\x1a\r\n4,1.7\r\n";
    ProcessResult run = plot({"-"}, options);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_TRUE(run.err.starts_with("latladder-plot: <stdin>:3: ")) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(PlotCommand, OutputFileIsReplacedWholeAndNothingIsLeftBeside)
{
    // OUT by its full path, and by a name in the working folder.
    const std::string full = (folder_ / "chart.svg").string();
    ProcessOptions in_folder;
    in_folder.working_directory = folder_.string();
    // Both cases lead to the same file, so the result is read back through the full path each
    // time. The second one only works with the folder as working directory.
    const std::vector<std::pair<std::string, ProcessOptions>> cases = {{full, {}}, {"chart.svg", in_folder}};
    for (const auto& [out, options] : cases) {
        // Old content is put back before each run. Without it the second case could pass on the
        // chart that the first one left.
        file("chart.svg", "old");
        ProcessResult run = plot({"-o", out, "--label", "this machine", kRealRun}, options);
        ASSERT_EQ(run.exit_status, 0) << out << ": " << run.err;
        EXPECT_EQ(run.out, "");
        std::string svg = read(full);
        EXPECT_TRUE(svg.starts_with("<?xml")) << out;
        EXPECT_NE(svg.find(">this machine<"), std::string::npos) << out;
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            (void)entry;
            ++entries;
        }
        // The single entry is chart.svg. The input must lie outside the folder for this count, so
        // an input made with file() would break it.
        EXPECT_EQ(entries, 1u) << out << ": a temporary file was left beside the chart";
    }
}

TEST_F(PlotCommand, AChartThatCannotBeRenamedIntoPlaceNamesTheReason)
{
    // OUT is a folder: refused before anything is written beside it.
    fs::path out = folder_ / "chart.svg";
    // A folder at the place of OUT is an obstacle that does not depend on permissions, so the test
    // gives the same result when run as root.
    fs::create_directory(out);
    ProcessResult run = plot({"-o", out.string(), kRealRun});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "latladder-plot: cannot write " + out.string() + ": Is a directory\n");
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        (void)entry;
        ++entries;
    }
    // The one entry is the folder chart.svg itself.
    EXPECT_EQ(entries, 1u) << "a temporary file was left beside the chart";
}

TEST_F(PlotCommand, TheChartNeverReplacesAnInputFile)
{
    const std::string measured = read(kRealRun);
    std::string run_csv = file("run.csv", measured);
    fs::create_directories(folder_ / "sub");
    // Three ways to write the path of one file. Comparing the texts would catch only the first.
    // The folder sub has to exist, since the system resolves "sub/.." by going through it.
    const std::vector<std::string> spellings = {
        run_csv,
        (folder_ / "." / "run.csv").string(),
        (folder_ / "sub" / ".." / "run.csv").string(),
    };
    // The message repeats OUT as it was typed but names the input as it was given, so the two
    // differ for the second and third spelling.
    auto refusal = [&](const std::string& out) {
        return "latladder-plot: cannot write the chart to " + out + ": it is the input file " + run_csv
            + "\n";
    };
    for (const std::string& out : spellings) {
        // The file at risk is the second input, so a check of OUT against the first input alone
        // would not pass.
        ProcessResult run = plot({"-o", out, kRealRun, run_csv});
        EXPECT_EQ(run.exit_status, 2) << out;
        EXPECT_EQ(run.err, refusal(out));
        // The exit status alone would not show that the measurements survived, so the content is
        // compared as well.
        EXPECT_EQ(read(run_csv), measured);
    }
    // A copy is another file.
    std::string copy = file("copy.svg", measured);
    // The copy has the same content as the input but is a different file, and may be replaced.
    // What counts is which file it is, not what it holds.
    ProcessResult over_copy = plot({"-o", copy, run_csv});
    EXPECT_EQ(over_copy.exit_status, 0) << over_copy.err;
    EXPECT_TRUE(read(copy).starts_with("<?xml"));
}

TEST_F(PlotCommand, InputPastSixteenMiBIsRefused)
{
    std::string text = "Region,Latency (ns)\n2,1.5\n";
    text.resize(size_t{16} << 20, '\n');  // just within the limit: read, and refused at its line 3
    std::string at_limit = file("at-limit.csv", text);
    // One byte more, 16777217 in all, is the smallest size over the limit.
    text += '\n';
    std::string past_limit = file("past-limit.csv", text);
    ProcessResult read_whole = plot({at_limit});
    EXPECT_EQ(read_whole.exit_status, 2);
    EXPECT_EQ(read_whole.err, "latladder-plot: " + at_limit + ":3: expected REGION,LATENCY\n");
    ProcessResult refused = plot({past_limit});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.err,
              "latladder-plot: " + past_limit + ": larger than 16 MiB, not a latladder result file\n");
    EXPECT_EQ(refused.out, "");
}

TEST_F(PlotCommand, ACutOffLastLineIsWarnedAboutAndNotDrawn)
{
    // What latladder leaves when the disk fills in the middle of 524288,224.39.
    std::string cut = file("cut.csv", "Region,Latency (ns)\n2,1.5729\n4,1.5599\n524288,22");
    ProcessResult run = plot({cut});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // "524288,22" reads as a valid pair, with 22 in place of 224.39. Only the missing line end
    // gives it away, so that alone has to decide.
    EXPECT_EQ(run.err,
              "latladder-plot: warning: " + cut + ":4: cut off (no line end), left out: 524288,22\n");
    EXPECT_NE(run.out.find("<title>4 KiB: 1.5599 ns</title>"), std::string::npos);
    EXPECT_EQ(run.out.find("524288 KiB"), std::string::npos);
    // 524288 KiB are 512 MiB, so this label would appear if the line were dropped from the curve
    // but still counted for the range of the axis.
    EXPECT_EQ(run.out.find(">512M<"), std::string::npos) << "the x axis reaches for the cut line";

    // Here the last line looks complete, but without a line end it is left out all the same. No
    // data remains, so the warning is followed by an error and status 2.
    std::string only = file("only.csv", "Region,Latency (ns)\n2,1.5");
    ProcessResult nothing = plot({only});
    EXPECT_EQ(nothing.exit_status, 2);
    EXPECT_EQ(nothing.err,
              "latladder-plot: warning: " + only
                  + ":2: cut off (no line end), left out: 2,1.5\n"
                    "latladder-plot: "
                  + only + ": no latency to plot\n");
}

TEST_F(PlotCommand, WhatCannotBeDrawnIsRefusedAndTheRestDrawsFinitely)
{
    // 1.7e308 still fits a double, so it parses as a number. It is refused because the limits are
    // those of a float.
    std::string huge = file("huge.csv", "Region,Latency (ns)\n2,1.5\n4,1.7e308\n");
    ProcessResult refused = plot({huge});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.err,
              "latladder-plot: " + huge
                  + ":3: latency 1.7e308 ns is out of the range latladder measures in (0, or 1.4013e-45 "
                    "to 3.4028e+38)\n");
    EXPECT_EQ(refused.out, "");

    // The accepted edges together in one file: the smallest and the largest latency allowed, and
    // 0.
    std::string extremes = file("extremes.csv", "Region,Latency (ns)\n2,1.4013e-45\n4,3.4028e+38\n8,0\n");
    for (const char* axis : {"--title=linear", "--log-y"}) {
        ProcessResult run = plot({axis, extremes});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_TRUE(well_formed(run.out)) << axis;
        // Non-finite numbers are printed as nan or inf. The whole chart is searched, so neither
        // the title nor a series name in this test may contain these letters.
        EXPECT_EQ(run.out.find("nan"), std::string::npos) << axis;
        EXPECT_EQ(run.out.find("inf"), std::string::npos) << axis;
    }
}

TEST_F(PlotCommand, TwoHundredFilesMakeOneWellFormedChartNamingEach)
{
    const std::string measured = read(kRealRun);
    std::vector<std::string> args;
    args.reserve(200);
    for (int i = 0; i < 200; ++i)
        args.push_back(file("run" + std::to_string(i) + ".csv", measured));
    ProcessResult run = plot(args);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(well_formed(run.out));
    // Without the brackets the search for run1 would also be met by run10 or run199.
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(run.out.find(">run" + std::to_string(i) + "<"), std::string::npos) << i;
    EXPECT_EQ(run.out.find("width=\"900\""), std::string::npos) << "no wider for 200 names";
}

namespace {

// The UTF-8 bytes of an en dash. It is a string of its own because a digit written straight after
// "\x93" in the same literal would be taken as part of the escape.
const std::string kDash = "\xE2\x80\x93";  // between a region's lowest and highest run

// Counts how often a part occurs. The search goes on one character after the start of each hit, so
// overlapping hits count too: "aa" is found twice in "aaa". The part must not be empty.
size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The x of each corner of the line of the series `index`, in order.
std::vector<double> line_xs(const std::string& svg, size_t index)
{
    // The error of the check is not looked at here, so callers test the chart with well_formed
    // first. If there is no such line the result is empty, so its size has to be checked before an
    // element is used.
    XmlCheck xml = check_xml(svg);
    std::vector<double> xs;
    for (const XmlElement& element : xml.elements) {
        // The countdown runs only for polylines, because || stops at any other element. With index
        // 1 the first polyline is skipped and leaves 0, and the second is taken. The unsigned
        // index then wraps round to its largest value, so no later line matches.
        if (element.name != "polyline" || index-- != 0)
            continue;
        for (const auto& [key, value] : element.attributes) {
            if (key != "points")
                continue;
            std::istringstream in(value);
            double x = 0, y = 0;
            char comma = 0;
            // The points are written as "x,y x,y". Reading into a char takes the comma, blanks are
            // skipped by >>, and the loop ends when no full pair is left.
            while (in >> x >> comma >> y)
                xs.push_back(x);
        }
    }
    return xs;
}

}  // namespace

TEST_F(PlotCommand, RunsGivenWithSeriesAreDrawnAsTheirMedianAndSpread)
{
    std::string a = file("a.csv", "Region,Latency (ns)\n2,1.5\n4096,16.4\n");
    std::string b = file("b.csv", "Region,Latency (ns)\r\n2,1.6\r\n4096,15.9\r\n");
    // The runs differ in form as well: b has CRLF line ends, and c ends with a blank line and a
    // prompt without a line end. No warning is expected for either.
    std::string c =
        file("c.csv", "Region,Latency (ns)\n2,1.4\n4096,17.10\n\nPress the ENTER key to continue...");
    std::string single = file("single.csv", "Region,Latency (ns)\n2,1.5\n4096,20.44\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> shown;
        // The number of <polygon elements expected: one band for each --series, even if it has a
        // single run, and none for a file outside.
        size_t bands;
    };
    // For 4096 KiB the runs give 15.9, 16.4 and 17.10, so the median is 16.4. With a and b only it
    // is (15.9 + 16.4) / 2 = 16.15. Latencies taken straight from a file keep their spelling,
    // hence 17.10 with its zero.
    const std::vector<Case> cases = {
        {{"--series", "m", a, b, c},
         {"<title>4096 KiB: 16.4 ns, 15.9" + kDash + "17.10 over 3 runs</title>",
          "<title>2 KiB: 1.5 ns, 1.4" + kDash + "1.6 over 3 runs</title>", ">m (3 runs)<"},
         1},
        // An even count's median is the mean of the middle two.
        {{"--series", "m", a, b},
         {"<title>4096 KiB: 16.15 ns, 15.9" + kDash + "16.4 over 2 runs</title>",
          "<title>2 KiB: 1.55 ns, 1.5" + kDash + "1.6 over 2 runs</title>", ">m (2 runs)<"},
         1},
        // A file outside --series is drawn as it always was, beside the merged one.
        {{"--label", "solo", single, "--series", "m", a, b, c},
         {"<title>4096 KiB: 20.44 ns</title>", ">solo<",
          "<title>4096 KiB: 16.4 ns, 15.9" + kDash + "17.10 over 3 runs</title>", ">m (3 runs)<",
          "fill=\"#d55e00\" fill-opacity=\"0.18\" stroke=\"none\""},
         1},
        {{"--series", "one", a},
         {"<title>4096 KiB: 16.4 ns, 16.4" + kDash + "16.4 over 1 run</title>", ">one (1 run)<"},
         1},
        {{"--series", "x", a, b, "--series", "y", c},
         {">x (2 runs)<", ">y (1 run)<",
          "<title>4096 KiB: 17.10 ns, 17.10" + kDash + "17.10 over 1 run</title>"},
         2},
    };
    // The failure messages use args[1], so each case needs at least two arguments.
    for (const Case& t : cases) {
        ProcessResult run = plot(t.args);
        ASSERT_EQ(run.exit_status, 0) << t.args[1] << ": " << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(well_formed(run.out));
        for (const std::string& shown : t.shown)
            EXPECT_NE(run.out.find(shown), std::string::npos) << t.args[1] << ": " << shown;
        EXPECT_EQ(count_of(run.out, "<polygon"), t.bands) << t.args[1];
    }
    // The file outside --series has no spread in its tooltips.
    ProcessResult mixed = plot({single, "--series", "m", a, b, c});
    ASSERT_EQ(mixed.exit_status, 0) << mixed.err;
    // A tooltip of a merged region holds " over " once. The merged series has regions 2 and 4096,
    // which makes two, and the single file must add none.
    EXPECT_EQ(count_of(mixed.out, " over "), 2u) << "only the merged series' two regions";
    EXPECT_NE(mixed.out.find(">single<"), std::string::npos);
}

TEST_F(PlotCommand, ARegionMissingFromARunIsDrawnFromTheRunsThatHaveIt)
{
    // The first run lacks 4 KiB (its result was nan): the merge lists it last.
    std::string a = file("a.csv", "Region,Latency (ns)\n2,1.5\n4,nan\n8,3.0\n");
    // Region 4 KiB exists only here, so its median, lowest and highest are all 2.2, from 1 run.
    // Region 8 KiB has both runs: (3.0 + 3.2) / 2 = 3.1.
    std::string b = file("b.csv", "Region,Latency (ns)\n2,1.6\n4,2.2\n8,3.2\n");
    ProcessResult run = plot({"--series", "m", a, b});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "latladder-plot: warning: " + a + ":3: region 4 KiB has no latency (nan), left out\n");
    EXPECT_TRUE(well_formed(run.out));
    EXPECT_NE(run.out.find("<title>4 KiB: 2.2 ns, 2.2" + kDash + "2.2 over 1 run</title>"),
              std::string::npos);
    EXPECT_NE(run.out.find("<title>8 KiB: 3.1 ns, 3.0" + kDash + "3.2 over 2 runs</title>"),
              std::string::npos);
    // Tooltips would be right even if the points were joined in the order of the merge, 2, 8, 4.
    // Only the corners of the line show that the regions were sorted.
    std::vector<double> xs = line_xs(run.out, 0);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[1], xs[2]) << "the line goes back for the region the first run lacks";
}

TEST_F(PlotCommand, OnALogarithmicAxisTheBandLeavesOutLatenciesOfZero)
{
    std::string a = file("a.csv", "Region,Latency (ns)\n2,0\n4,2\n");
    std::string b = file("b.csv", "Region,Latency (ns)\n2,1.5\n4,2.5\n");
    ProcessResult run = plot({"--log-y", "--series", "m", a, b});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err,
              "latladder-plot: warning: " + a
                  + ": region 2 KiB at 0 ns cannot be shown on a logarithmic axis, left out\n");
    EXPECT_TRUE(well_formed(run.out));
    // The 0 has to go before the median is taken. Left in, it would give (0 + 1.5) / 2 = 0.75 over
    // 2 runs, and a lower edge of the band that has no logarithm.
    EXPECT_NE(run.out.find("<title>2 KiB: 1.5 ns, 1.5" + kDash + "1.5 over 1 run</title>"),
              std::string::npos);
    EXPECT_NE(run.out.find("<title>4 KiB: 2.25 ns, 2" + kDash + "2.5 over 2 runs</title>"),
              std::string::npos);
    EXPECT_EQ(count_of(run.out, "<polygon"), 1u);
    for (const char* absent : {"nan", "inf"})
        EXPECT_EQ(run.out.find(absent), std::string::npos) << absent;
}

TEST_F(PlotCommand, CachesOfOneSizeAreMarkedInOrderOfTheirNamesWhateverTheFolderOrder)
{
    // The same cache folder listed in both orders: the chart marks the same
    // caches the same way on every run.
    struct Index {
        const char* level;
        const char* type;
        const char* size;
    };
    // 1M and 1024K are the same size, so sorting by size alone leaves L2 and L3 tied, and the
    // order of reading would decide. The labels expected below also show 1024K written as 1M.
    const std::vector<Index> indices = {
        {"3", "Unified", "1M"}, {"2", "Unified", "1024K"}, {"1", "Data", "32K"}};
    for (bool reversed : {false, true}) {
        fs::path caches = folder_ / (reversed ? "reversed" : "in-order");
        for (size_t i = 0; i < indices.size(); ++i) {
            // The folder names always count up from index0, while the cache behind each changes:
            // index0 is the L3 in the first pass and the L1d in the second.
            const Index& index = indices[reversed ? indices.size() - 1 - i : i];
            fs::path entry = caches / ("index" + std::to_string(i));
            fs::create_directories(entry);
            // Each stream is a temporary that closes at the end of its statement, so the files are
            // complete before read_cache_levels opens them.
            std::ofstream(entry / "level") << index.level << "\n";
            std::ofstream(entry / "type") << index.type << "\n";
            std::ofstream(entry / "size") << index.size << "\n";
        }
        std::optional<std::vector<CacheLevel>> levels = read_cache_levels(caches.string());
        // This has to be an ASSERT, since the optional is dereferenced next.
        ASSERT_TRUE(levels.has_value());
        std::vector<std::string> labels;
        for (const CacheLevel& level : *levels)
            labels.push_back(level.label);
        EXPECT_EQ(labels, (std::vector<std::string>{"L1d 32K", "L2 1M", "L3 1M"})) << caches;
    }
}

TEST_F(PlotCommand, TheLatencyAxisIsLogarithmicUnlessLinearIsAsked)
{
    // The fourth run gives both options, and the later one is expected to win.
    ProcessResult by_default = plot({kRealRun}), log = plot({"--log-y", kRealRun}),
                  linear = plot({"--linear-y", kRealRun}), last = plot({"--linear-y", "--log-y", kRealRun});
    for (const ProcessResult* run : {&by_default, &log, &linear, &last}) {
        ASSERT_EQ(run->exit_status, 0) << run->err;
        EXPECT_EQ(run->err, "");
    }
    // Equal to the byte, so the same input and axis must give the same output in each run. A time
    // or a random id in the chart would break this.
    EXPECT_EQ(by_default.out, log.out);
    EXPECT_EQ(last.out, log.out);
    EXPECT_NE(by_default.out, linear.out);
    // Decades against round steps from 0.
    for (const char* tick : {">1<", ">10<", ">100<"})
        EXPECT_NE(by_default.out.find(tick), std::string::npos) << tick;
    // A logarithmic axis has no place for 0, so a label of 0 is a sign of the linear one.
    EXPECT_EQ(by_default.out.find(">0<"), std::string::npos);
    EXPECT_NE(linear.out.find(">0<"), std::string::npos);

    // A latency of 0 cannot stand on the default axis: left out, with a
    // warning; the linear axis draws it.
    std::string zero = file("zero.csv", "Region,Latency (ns)\n2,0\n4,2.5\n8,3\n");
    ProcessResult left_out = plot({zero});
    ASSERT_EQ(left_out.exit_status, 0) << left_out.err;
    EXPECT_EQ(left_out.err,
              "latladder-plot: warning: " + zero
                  + ": region 2 KiB at 0 ns cannot be shown on a logarithmic axis, left out\n");
    EXPECT_TRUE(well_formed(left_out.out));
    EXPECT_EQ(left_out.out.find("<title>2 KiB"), std::string::npos);
    EXPECT_NE(left_out.out.find("<title>4 KiB: 2.5 ns</title>"), std::string::npos);
    ProcessResult drawn = plot({"--linear-y", zero});
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_EQ(drawn.err, "");
    EXPECT_NE(drawn.out.find("<title>2 KiB: 0 ns</title>"), std::string::npos);
}

TEST_F(PlotCommand, CacheLinesAreLabelledByLevelWhicheverOptionMadeThem)
{
    // Sizes given by hand carry no level, so they are named by their position: the first is L1,
    // the second L2, the third L3.
    ProcessResult given = plot({"--cache-sizes", "32K,512K,16M", kRealRun});
    ASSERT_EQ(given.exit_status, 0) << given.err;
    for (const char* label : {">L1 32K<", ">L2 512K<", ">L3 16M<"})
        EXPECT_NE(given.out.find(label), std::string::npos) << label;
    ProcessResult machine = plot({"--caches", kRealRun});
    ASSERT_EQ(machine.exit_status, 0) << machine.err;
    // Caches that cannot be read cause a warning and not a failure, so the run above succeeds
    // there too. The sizes given by hand were already checked by then.
    if (!machine.err.empty())
        GTEST_SKIP() << "this machine's caches cannot be read: " << machine.err;
    // The reader labels this cache L1d, but the chart shows L1 as it does for sizes given by hand.
    // The blank after L1 keeps the search from matching L1d.
    EXPECT_NE(machine.out.find(">L1 "), std::string::npos) << "no first-level cache marked";
    EXPECT_EQ(machine.out.find(">L1d "), std::string::npos);
}

TEST_F(PlotCommand, MoreSeriesThanTheChartTellsApartAreAUsageMistake)
{
    const std::string run = "Region,Latency (ns)\n2,1.5\n4,1.7\n";
    std::vector<std::string> args;
    args.reserve(241);
    for (int i = 0; i < 241; ++i)
        args.push_back(file("run" + std::to_string(i) + ".csv", run));
    ProcessResult refused = plot(args);
    // The files are all valid and only their number is wrong, so the status is 64 and not the 2 of
    // bad input.
    EXPECT_EQ(refused.exit_status, 64);
    EXPECT_EQ(refused.err,
              "latladder-plot: too many series: 241 to tell apart, and the chart has 240 looks\n"
              "Try 'latladder-plot --help' for more information.\n");
    EXPECT_EQ(refused.out, "");
    // Taking one file away leaves 240, exactly as many as there are looks, which must still be
    // drawn.
    args.pop_back();
    ProcessResult drawn = plot(args);
    ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_TRUE(well_formed(drawn.out));
}

TEST_F(PlotCommand, APagePairIsDrawnWithThePageWalksBetweenItsLines)
{
    const std::string small = std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv",
                      huge = std::string(TEST_DATA_DIR) + "/epyc-f23-huge-pages.csv";
    // The option names the series by its name, which comes from the file name. The other series is
    // then taken as its partner on 4 KiB pages.
    ProcessResult run = plot({"--huge-pages", "epyc-f23-huge-pages", small, huge});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(well_formed(run.out));
    for (const char* shown : {">epyc-f23-4k-pages (4 KiB pages)<", ">epyc-f23-huge-pages (huge pages)<",
                              "<g class=\"page-walks\">\n<defs><pattern ", "stroke-dasharray=\"5,3\""})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown;
    EXPECT_EQ(count_of(run.out, ">page walks<"), 2u) << "in the plot and in the legend";
    // Without the option the two are series like any other.
    ProcessResult plain = plot({small, huge});
    ASSERT_EQ(plain.exit_status, 0) << plain.err;
    // The same two files without the option: none of the pair's labels, its shading or its dashes
    // may appear by themselves.
    for (const char* absent : {"page walks", "page-walks", "4 KiB pages)", "huge pages)", "5,3"})
        EXPECT_EQ(plain.out.find(absent), std::string::npos) << absent;

    // Two machines are no pair, as the report judges it: drawn as a pair,
    // nothing shaded, and said why.
    const std::string other = std::string(TEST_DATA_DIR) + "/epyc-f26-4k-pages.csv";
    // The sizes are given by hand so that the comparison inside the L1 happens at 48K, whatever
    // caches the machine running the test has.
    ProcessResult two =
        plot({"--cache-sizes", "48K,1M,32M", "--huge-pages", "epyc-f23-huge-pages", other, huge});
    ASSERT_EQ(two.exit_status, 0) << two.err;
    // At 48K the two latencies are 1.26 and 2.85 ns, far more than 15% apart. The size of the
    // pages cannot explain this inside the L1, so the gap between the lines must not be shown as
    // page walks. It is a warning only: the chart is still drawn, with the pair's labels.
    EXPECT_EQ(two.err,
              "latladder-plot: warning: epyc-f26-4k-pages vs epyc-f23-huge-pages: epyc-f23-huge-pages is "
              "125% slower than epyc-f26-4k-pages at 48K (2.85 against 1.26 ns), beyond the noise (15%), "
              "inside the L1 where the page size makes no difference: they are not one machine on "
              "two page sizes; no page walks shaded\n");
    EXPECT_EQ(two.out.find("page-walks"), std::string::npos);
    EXPECT_EQ(two.out.find("page walks"), std::string::npos);
    EXPECT_NE(two.out.find(">epyc-f23-huge-pages (huge pages)<"), std::string::npos);
}
