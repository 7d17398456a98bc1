// What latladder-plot and latladder-report make of their inputs, as a user
// runs them: an output that is an input, a file given twice, series of one
// name, and files saved by Windows tools.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run_process.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Ends in the prompt without a line end, as a saved run does. The tests below expect it to be read
// with no warning, unlike a data line that stops without one.
const std::string kRun =
    "Region,Latency (ns)\n2,1.5729\n4,1.56\n1048576,184.49\n\nPress the ENTER key to continue...";

// One program under test with what varies between the two, so that a test can loop over both and
// build the expected message from the fields.
struct Companion {
    const char* program;
    std::vector<std::string> options;  // before the files
    // Goes into the refusals word for word: "cannot write the chart to standard output".
    const char* what;                  // "chart", "report"
};

// The order matters: some tests take the plot as kCompanions[0] and the report as kCompanions[1].
const std::vector<Companion> kCompanions = {
    {PLOT_BIN, {}, "chart"},
    {REPORT_BIN, {"--regions", "--format", "csv"}, "report"},
};

// The name a program puts before its messages. stem() drops the folder and a ".exe", so one
// expected text fits every platform.
std::string program_name(const Companion& companion)
{
    return fs::path(companion.program).stem().string();
}

// `text` as Windows PowerShell's ">" writes it: UTF-16 LE with a mark, or BE.
std::string utf16(const std::string& text, bool big_endian)
{
    // Neither mark holds a zero byte, so building the string from a plain literal keeps both of
    // its bytes.
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        // Right for ASCII only, where the high byte of each unit is zero: '2' (0x32) becomes 32 00
        // in little endian and 00 32 in big endian.
        out += big_endian ? '\0' : c;
        out += big_endian ? c : '\0';
    }
    return out;
}

class CompanionInputs : public ScratchFolder {
protected:
    // Puts the companion's own options before `files`. The tests also pass further options in
    // `files`, such as "--series", "s", and these reach the program in the order given.
    static ProcessResult run(const Companion& companion, const std::vector<std::string>& files,
                             const ProcessOptions& options = {})
    {
        std::vector<std::string> args{companion.program};
        args.insert(args.end(), companion.options.begin(), companion.options.end());
        args.insert(args.end(), files.begin(), files.end());
        return run_process(args, options);
    }
};

}  // namespace

TEST_F(CompanionInputs, StandardOutputThatIsAnInputIsRefused)
{
    for (const Companion& companion : kCompanions) {
        std::string input = file("run.csv", kRun);
        std::string other = file("other.csv", kRun);
        // As "> run.csv" leaves it: the program finds its input empty, and
        // must say why it writes nothing rather than that the file is empty.
        ProcessOptions into_input;
        into_input.stdout_path = input;
        // The input stands alone, last of two, and inside a named series, so a check of the first
        // file only would not pass. The first run empties the file, and it stays empty for the
        // other two.
        for (const std::vector<std::string>& files :
             {std::vector<std::string>{input}, {other, input}, {"--series", "s", other, input}}) {
            ProcessResult refused = run(companion, files, into_input);
            // These tests expect 2 where a file cannot be read or written, and 64 where the
            // command line itself is at fault, as with two series of one name.
            EXPECT_EQ(refused.exit_status, 2) << companion.program;
            EXPECT_EQ(refused.err,
                      program_name(companion) + ": cannot write the " + companion.what
                          + " to standard output: it is the input file " + input + "\n");
            EXPECT_EQ(read(input), "") << companion.program;
        }

        // Standard output into another file is no input.
        ProcessOptions elsewhere;
        // The counterpart to the refusals: a redirect alone must not be refused, only one that
        // leads to an input.
        elsewhere.stdout_path = (folder_ / "out.txt").string();
        ProcessResult written = run(companion, {other}, elsewhere);
        EXPECT_EQ(written.exit_status, 0) << written.err;
        EXPECT_NE(read(elsewhere.stdout_path), "");
        fs::remove(input);
    }
}

#ifndef _WIN32
TEST_F(CompanionInputs, AppendingToAnInputIsRefusedAndLeavesItAsItWas)
{
    for (const Companion& companion : kCompanions) {
        std::string input = file("run.csv", kRun);
        std::string link = (folder_ / "link.csv").string();
        // The second companion finds the link left by the first, and create_symlink throws if the
        // name is taken. On the first pass there is nothing to remove, which is no error.
        fs::remove(link);
        fs::create_symlink(input, link);
        // Through the link, the output is still the input file, and the message must give the name
        // that was typed, not the link's target.
        for (const std::string& named : {input, link}) {
            // As the shell's ">> run.csv" opens it before the program starts.
            ProcessOptions appending;
            appending.stdout_path = named;
            appending.append = true;
            ProcessResult refused = run_process({companion.program, named}, appending);
            EXPECT_EQ(refused.exit_status, 2) << companion.program << " " << named;
            EXPECT_EQ(refused.err,
                      program_name(companion) + ": cannot write the " + companion.what
                          + " to standard output: it is the input file " + named + "\n");
            // Opening for append does not truncate, so even one byte written before the refusal
            // would show here.
            EXPECT_EQ(read(input), kRun) << companion.program << " " << named;
        }
        // Standard input is the file too.
        ProcessOptions both;
        both.stdin_path = input;
        both.stdout_path = input;
        both.append = true;
        // "-" names standard input, which has no path to show; the message calls it <stdin>.
        ProcessResult from_stdin = run_process({companion.program, "-"}, both);
        EXPECT_EQ(from_stdin.exit_status, 2) << companion.program;
        EXPECT_EQ(from_stdin.err,
                  program_name(companion) + ": cannot write the " + companion.what
                      + " to standard output: it is the input file <stdin>\n");
        EXPECT_EQ(read(input), kRun) << companion.program;
    }
}
#endif

TEST_F(CompanionInputs, AFileGivenTwiceInASeriesCountsOnce)
{
    std::string first = file("first.csv", kRun);
    std::string second = file("second.csv", "Region,Latency (ns)\n2,1.7\n4,2\n1048576,190\n");
    std::string again = (folder_ / "again.csv").string();
    // A hard link is a second name for the same file, and resolving paths does not lead from one
    // to the other. Only the file's identity shows that they are one.
    fs::create_hard_link(first, again);
    const Companion& report = kCompanions[1];
    // The output every case must reproduce. Counting `first` twice would shift the medians: for
    // region 2, two runs give (1.5729 + 1.7) / 2 = 1.63645 if a median of two is their mean, while
    // 1.5729, 1.5729, 1.7 gives 1.5729.
    ProcessResult once = run(report, {"--series", "s", first, second});
    ASSERT_EQ(once.exit_status, 0) << once.err;
    EXPECT_EQ(once.err, "");

    struct Case {
        std::vector<std::string> files;
        std::string warning;
    };
    // The repeat comes next to the first mention, after another file, and under another name. The
    // last has its own wording, since the user typed two different names, and it names the later
    // one as the one dropped.
    const std::vector<Case> cases = {
        {{first, first, second}, "s: " + first + " is given twice; counted once"},
        {{first, second, first}, "s: " + first + " is given twice; counted once"},
        {{first, second, again}, "s: " + again + " is the same file as " + first + "; counted once"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--series", "s"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        ProcessResult twice = run(report, args);
        EXPECT_EQ(twice.exit_status, 0) << twice.err;
        EXPECT_EQ(twice.out, once.out) << c.warning;
        EXPECT_EQ(twice.err, "latladder-report: warning: " + c.warning + "\n");
    }

    // The chart's legend counts the runs.
    ProcessResult chart = run(kCompanions[0], {"--series", "s", first, again, first});
    EXPECT_EQ(chart.exit_status, 0) << chart.err;
    // Three arguments, two names, one file: the legend must say 1 run, not 2 or 3.
    EXPECT_NE(chart.out.find("s (1 run)"), std::string::npos);
}

TEST_F(CompanionInputs, SeriesNamedAfterTheirFilesAreToldApartByTheirFolders)
{
    fs::create_directories(folder_ / "mA");
    fs::create_directories(folder_ / "mB");
    file("mA/run.csv", kRun);
    file("mB/run.csv", "Region,Latency (ns)\n2,1.7\n4,2\n1048576,190\n");
    ProcessOptions here;
    // Running inside the folder lets the files be given as short relative names. Both have the
    // stem "run", so the parent folder is needed to tell the series apart.
    here.working_directory = folder_.string();
    for (const Companion& companion : kCompanions) {
        ProcessResult both = run(companion, {"mA/run.csv", "mB/run.csv"}, here);
        ASSERT_EQ(both.exit_status, 0) << both.err;
        EXPECT_NE(both.out.find("mA/run"), std::string::npos) << companion.program;
        EXPECT_NE(both.out.find("mB/run"), std::string::npos) << companion.program;

        ProcessResult same =
            run(companion, {"--label", "zen3", "mA/run.csv", "--label", "zen3", "mB/run.csv"}, here);
        EXPECT_EQ(same.exit_status, 64) << companion.program;
        // Only the first line is compared, so more text may follow it. With no line end at all,
        // find gives npos and substr takes the whole message.
        EXPECT_EQ(
            same.err.substr(0, same.err.find('\n')),
            program_name(companion)
                + ": two series are called \"zen3\" (--label and --label); give each a name of its own");
        EXPECT_EQ(same.out, "");
    }
}

TEST_F(CompanionInputs, FilesFromWindowsToolsReadAsTheirText)
{
    // Every line ends in CR LF except the prompt, which has no line end here either.
    const std::string crlf = "Region,Latency (ns)\r\n2,1.5729\r\n4,1.56\r\n1048576,184.49\r\n\r\n"
                             "Press the ENTER key to continue...";
    std::string plain = file("run.csv", crlf);
    for (const Companion& companion : kCompanions) {
        ProcessResult expected = run(companion, {plain});
        ASSERT_EQ(expected.exit_status, 0) << expected.err;
        // Each variant must give the same output, byte for byte, as the plain CRLF file. Since the
        // output carries the series name, each variant is called run.csv in a folder of its own
        // instead of having a name of its own.
        for (const auto& [name, bytes] :
             std::vector<std::pair<std::string, std::string>>{{"utf8-mark.csv", "\xEF\xBB\xBF" + crlf},
                                                              {"utf16-le.csv", utf16(crlf, false)},
                                                              {"utf16-be.csv", utf16(crlf, true)}}) {
            // The same file name, for the same series name.
            fs::create_directories(folder_ / name);
            std::string path = file(name + "/run.csv", bytes);
            ProcessResult read_back = run(companion, {path});
            EXPECT_EQ(read_back.exit_status, 0) << name << ": " << read_back.err;
            // A mark or zero byte taken for text could still leave the numbers readable, so no
            // warning is allowed either.
            EXPECT_EQ(read_back.err, "") << name;
            EXPECT_EQ(read_back.out, expected.out) << name;
        }
        // A line number counts lines of the text, whatever its encoding.
        std::string bad = file("bad.csv", utf16("Region,Latency (ns)\r\n2,1.5\r\n4 1.7\r\n", false));
        ProcessResult refused = run(companion, {bad});
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_EQ(refused.err, program_name(companion) + ": " + bad + ":3: expected REGION,LATENCY\n");

        // The length is given because the bytes hold zeros, at the first of which a plain literal
        // would end: 8 bytes of PNG signature, 4 of chunk length and 4 of "IHDR" make 16.
        std::string picture = file("run.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
        ProcessResult png = run(companion, {picture});
        EXPECT_EQ(png.exit_status, 2);
        EXPECT_EQ(png.err, program_name(companion) + ": " + picture + ": not a result file: a PNG image\n");
    }
}

namespace {

// char8_t is a type of its own, so a u8 string does not convert to std::string; copying it unit by
// unit keeps the UTF-8 bytes.
std::string utf8(std::u8string_view text)
{
    return {text.begin(), text.end()};
}

// The bytes of the file at `path`, opened by its wide name on Windows.
std::string bytes_of(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, which the comparisons in the test then
    // report.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names in three scripts the ANSI code pages of Windows do not all hold,
// and one beyond the 16 bits of UTF-16's first plane.
struct NamedFiles {
    std::u8string_view input;
    std::u8string_view chart;
    std::u8string_view report;
    std::u8string_view series;  // the input's name without extension
};

// The u8 prefix fixes these as UTF-8 whatever character set the compiler uses for plain literals.
// `series` must be kept equal to the stem of `input` by hand.
const NamedFiles kNamedFiles[] = {
    {u8"运行.csv", u8"图表.svg", u8"报告.csv", u8"运行"},
    {u8"μέτρηση.csv", u8"διάγραμμα.svg", u8"αναφορά.csv", u8"μέτρηση"},
    {u8"run 🚀.csv", u8"chart 📈.svg", u8"report 📝.csv", u8"run 🚀"},
};

}  // namespace

TEST_F(CompanionInputs, FilesOfAnyNameAreReadAndWrittenAndNamedInMessages)
{
    for (const NamedFiles& names : kNamedFiles) {
        const std::string input = utf8(names.input);
        const std::string series = utf8(names.series);
        // A path made from char8_t text is read as UTF-8, while on Windows one made from a
        // std::string goes through the ANSI code page. The temporary stream closes at the end of
        // the statement, so the file is complete before a program reads it.
        std::ofstream(folder_ / fs::path(names.input), std::ios::binary) << kRun;
        ProcessOptions here;
        here.working_directory = folder_.string();

        ProcessResult report = run_process({REPORT_BIN, "--regions", "--format", "csv", input}, here);
        EXPECT_EQ(report.exit_status, 0) << input << ": " << report.err;
        EXPECT_NE(report.out.find(series + " median_ns"), std::string::npos) << input << ": " << report.out;

        ProcessResult to_file =
            run_process({REPORT_BIN, "--regions", "--format", "csv", "-o", utf8(names.report), input}, here);
        EXPECT_EQ(to_file.exit_status, 0) << input << ": " << to_file.err;
        // With -o the file must hold exactly what the same command wrote to standard output above.
        EXPECT_EQ(bytes_of(folder_ / fs::path(names.report)), report.out) << utf8(names.report);

        ProcessResult chart = run_process({PLOT_BIN, "-o", utf8(names.chart), input}, here);
        EXPECT_EQ(chart.exit_status, 0) << input << ": " << chart.err;
        std::string svg = bytes_of(folder_ / fs::path(names.chart));
        // The brackets pin the name as the whole text of an element, so a name with anything added
        // or garbled does not match.
        EXPECT_NE(svg.find(">" + series + "<"), std::string::npos)
            << utf8(names.chart) << " lacks its legend";

        // The messages name the files as given.
        ProcessResult missing = run_process({REPORT_BIN, "missing " + input}, here);
        EXPECT_EQ(missing.exit_status, 2);
        EXPECT_EQ(missing.err,
                  "latladder-report: cannot read missing " + input + ": No such file or directory\n");
        ProcessResult onto_input = run_process({PLOT_BIN, "-o", input, input}, here);
        EXPECT_EQ(onto_input.exit_status, 2);
        std::string refusal = "latladder-plot: cannot write the chart to " + input;
        refusal += ": it is the input file ";
        refusal += input;
        EXPECT_EQ(onto_input.err, refusal + "\n");
        // No folder has the series' name, so the output has nowhere to go.
        const std::string nowhere = series + "/" + utf8(names.chart);
        ProcessResult no_folder = run_process({PLOT_BIN, "-o", nowhere, input}, here);
        EXPECT_EQ(no_folder.exit_status, 2);
        // rfind from position 0 compares only the start; the system's reason after the colon is
        // left open and printed on failure.
        EXPECT_EQ(no_folder.err.rfind("latladder-plot: cannot create a file beside " + nowhere + ": ", 0), 0)
            << no_folder.err;
    }
}

TEST_F(CompanionInputs, ControlCharactersInNamesAreShownEscapedInEveryMessage)
{
    // A name with a line end would forge a message line; one with an escape
    // sequence would work on the terminal. Windows holds no such file name
    // (a name given is still shown escaped, as the clock's tests show).
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names hold no control characters";
#endif
    // The last line has no line end, so "8,1." may be a longer number cut short.
    std::string odd = file("a\nb\x1b[2J.csv", "Region,Latency (ns)\n2,1.5\n4,1.6\n8,1.");
    // The name as messages must show it: the doubled backslashes here stand for single ones in the
    // output.
    const std::string shown = (folder_ / "a\\nb\\x1b[2J.csv").string();
    const std::string missing = (folder_ / "no\rsuch\t.csv").string();
    // The messages after the program's name.
    const std::string not_read =
        ": cannot read " + (folder_ / "no\\rsuch\\t.csv").string() + ": No such file or directory\n";
    const std::string cut = ": warning: " + shown + ":4: cut off (no line end), left out: 8,1.\n";
    // The series name is escaped as well as the file's, and DEL (0x7f) counts as a control
    // character.
    const std::string twice = ": warning: x\\x7fy\\x1b: " + shown + " is given twice; counted once\n";
    struct Case {
        std::vector<std::string> args;
        std::vector<const std::string*> messages;  // each after the program's name
    };
    // In the last case the file is given twice but its cut-off warning is expected once, before
    // the one about the repeat.
    const std::vector<Case> cases = {
        {{missing}, {&not_read}},
        {{odd}, {&cut}},
        {{"--series", "x\x7fy\x1b", odd, odd}, {&cut, &twice}},
    };
    for (const Companion& companion : kCompanions) {
        const std::string name = program_name(companion);
        for (const Case& c : cases) {
            std::string err;
            for (const std::string* message : c.messages)
                err.append(name).append(*message);
            ProcessResult ran = run(companion, c.args);
            // The whole of standard error is compared, so an extra line or an unescaped byte
            // anywhere fails.
            EXPECT_EQ(ran.err, err) << name;
        }
        // An output whose name holds a control byte, named only by the
        // failure to write it.
        std::string good = file("good.csv", kRun);
        ProcessResult nowhere = run(companion, {"-o", (folder_ / "no\x1b[2J\nfolder/out").string(), good});
        EXPECT_EQ(nowhere.exit_status, 2) << name;
        EXPECT_EQ(nowhere.err,
                  name + ": cannot create a file beside " + (folder_ / "no\\x1b[2J\\nfolder/out").string()
                      + ": No such file or directory\n");
    }
    // The report's notes show a name as messages do; its JSON gives it as
    // it is.
    ProcessResult report = run_process({REPORT_BIN, "--label", "odd", odd});
    // Region 8 was left out with its cut line, so the last whole line is region 4, shown as 4K.
    EXPECT_NE(
        report.out.find("\nodd: " + (folder_ / "a\\nb\\x1b[2J.csv").string() + " is cut off: it stops at 4K"),
        std::string::npos)
        << report.out;
    ProcessResult json = run_process({REPORT_BIN, "--format", "json", "--label", "odd\n", odd});
    EXPECT_NE(json.out.find("\"name\": \"odd\\n\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"odd\\n: " + (folder_ / "a\\nb\\u001b[2J.csv").string() + " is cut off: "),
              std::string::npos)
        << json.out;
}

TEST_F(CompanionInputs, NamesThatDifferGiveMessagesThatDiffer)
{
    // A name with a line end and one with a backslash and an n; a name with
    // an escape character and one with its escape written out.
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names hold no control characters";
#endif
    // These hold only if the backslash is escaped too. The name with a real line end shows as
    // a\nb.csv; the one with a backslash and an n must show as a\\nb.csv, or the two would read
    // alike. None of these files exists, so each run fails with a message that names its file.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"a\nb.csv", "a\\nb.csv"},
        {"\x1b.csv", "\\x1b.csv"},
        {"c\\d\t.csv", "c\\d\\t.csv"},
    };
    for (const Companion& companion : kCompanions) {
        for (const auto& [one, other] : pairs) {
            ProcessResult first = run(companion, {(folder_ / one).string()});
            ProcessResult second = run(companion, {(folder_ / other).string()});
            EXPECT_EQ(first.exit_status, 2);
            EXPECT_EQ(second.exit_status, 2);
            EXPECT_NE(first.err, second.err) << first.err;
            // One line end, the message's own: a second would have come from the name.
            EXPECT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1) << first.err;
        }
    }
    // Pins the exact form for a name with both kinds: the backslash is doubled and the tab becomes
    // \t.
    ProcessResult shown = run(kCompanions[0], {(folder_ / "c\\d\t.csv").string()});
    EXPECT_EQ(shown.err,
              "latladder-plot: cannot read " + (folder_ / "c\\\\d\\t.csv").string()
                  + ": No such file or directory\n");
}
