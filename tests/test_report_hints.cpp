// The commands latladder-report suggests for memory's own latency: as the
// user types them where they stand, with their own files, never the
// command they have just run, never over a file that is there, never with a
// series name they have. The POSIX shell's words here; PowerShell's below,
// for Windows; the commands run in a folder in test_report_hints_posix.cpp.
#include <set>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/huge_page_hint.h"
#include "report/hint_shell.h"
#include "run_process.h"

namespace {

// A place where the files named are there, and nothing else.
HintPlace place_with(std::string programs, CapacitySource capacities, std::vector<int64_t> capacities_kb,
                     std::set<std::string> there = {})
{
    // The set is moved into the lambda, so the place owns its list of files and can outlive the
    // arguments. Hints ask this function and not the disk, which lets the tests decide what
    // exists.
    return {std::move(programs), capacities, std::move(capacities_kb),
            [there = std::move(there)](const std::string& name) { return there.count(name) > 0; }};
}

HintSeries series(const std::string& name, std::vector<std::string> files)
{
    return {name, std::move(files), name};
}

// The last line of the report's text.
std::string last_line(const std::string& out)
{
    // With "ab\ncd\n", end is 4 and start is 2, so substr(3, 2) gives "cd". If no line end comes
    // before, start is npos and end - start wraps round to end + 1, the length of the whole line.
    // An empty output gives an empty string.
    size_t end = out.find_last_not_of('\n');
    size_t start = out.rfind('\n', end);
    return out.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

// The folder of the program as it was started, with its separator.
std::string folder_of(const std::string& program)
{
    // For "build/latladder-report" this is "build/". A bare name has no separator: npos + 1 is 0,
    // so the folder is empty and the suggested commands use bare names too.
    return program.substr(0, program.find_last_of("/\\") + 1);
}

}  // namespace

#ifndef _WIN32
// Each case runs huge_page_commands once and compares the whole hint, since a user pastes it as it
// is and one wrong space or quote could break the command.
TEST(ReportHints, AHugePageRunGoesBesideTheUsersOwnRun)
{
    struct Case {
        const char* what;
        HintPlace place;
        // Left empty when there is no single run that the hint could name.
        HintSeries series;
        // The new series must avoid all of these, not only the name of the series above.
        std::vector<std::string> names;  // every series' name
        std::string expected;
    };
    // Given sizes come back as --cache-sizes, with 1024 written as 1M; the machine's caches come
    // back as --caches, and the curve needs no option. The new name starts at huge and counts up
    // until it is free both as a file and as a series: in the last case huge.csv is on disk and
    // huge-2 is a series, so huge-3 is chosen. A single file whose name gives its series stands
    // alone, while a label or several runs bring in --series.
    const Case cases[] = {
        {"run from the build folder, with the capacities given",
         place_with("build/", CapacitySource::kGiven, {48, 1024, 32768}),
         series("run", {"run.csv"}),
         {"run"},
         "taskset -c N build/latladder-huge </dev/null | tee huge.csv (N a quiet core, the one run.csv ran "
         "on), then build/latladder-report --cache-sizes 48K,1M,32M run.csv huge.csv --huge-pages huge"},
        {"an installed copy, this machine's caches, a file in a folder with a space",
         place_with("", CapacitySource::kMachine, {}),
         series("node 7", {"results/node 7.csv"}),
         {"node 7"},
         "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one "
         "'results/node 7.csv' ran on), then latladder-report --caches 'results/node 7.csv' huge.csv "
         "--huge-pages huge"},
        {"the programs in a folder with a space and a quote",
         place_with("my build's/", CapacitySource::kCurve, {}),
         series("run", {"run.csv"}),
         {"run"},
         "taskset -c N 'my build'\\''s/latladder-huge' </dev/null | tee huge.csv (N a quiet core, the one "
         "run.csv ran on), then 'my build'\\''s/latladder-report' run.csv huge.csv --huge-pages huge"},
        {"a run called huge.csv: the new run and its series named apart from it",
         place_with("./", CapacitySource::kCurve, {}),
         series("huge", {"huge.csv"}),
         {"huge"},
         "taskset -c N ./latladder-huge </dev/null | tee huge-2.csv (N a quiet core, the one huge.csv "
         "ran on), then ./latladder-report huge.csv huge-2.csv --huge-pages huge-2"},
        {"a file whose name holds a line end, a tab, a quote and a C1 control: in $'...', as text",
         place_with("", CapacitySource::kCurve, {}),
         series("a\nb\t'c\\\xC2\x85", {"a\nb\t'c\\\xC2\x85.csv"}),
         {"a\nb\t'c\\\xC2\x85"},
         "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one "
         "$'a\\nb\\t\\'c\\\\\\xc2\\x85.csv' ran on), then latladder-report $'a\\nb\\t\\'c\\\\\\xc2\\x85.csv' "
         "huge.csv --huge-pages huge"},
        {"a file whose name holds an override and a zero-width space, and a stray byte: their bytes",
         place_with("", CapacitySource::kCurve, {}),
         series("r\xE2\x80\xAE\xE2\x80\x8Bn\xFF", {"r\xE2\x80\xAE\xE2\x80\x8Bn\xFF.csv"}),
         {"r\xE2\x80\xAE\xE2\x80\x8Bn\xFF"},
         "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one "
         "$'r\\xe2\\x80\\xae\\xe2\\x80\\x8bn\\xff.csv' ran on), then latladder-report "
         "$'r\\xe2\\x80\\xae\\xe2\\x80\\x8bn\\xff.csv' huge.csv --huge-pages huge"},
        {"a file named as a label says: both given with --series",
         place_with("", CapacitySource::kCurve, {}),
         series("mine", {"run.csv"}),
         {"mine"},
         "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one run.csv ran on), "
         "then latladder-report --series mine run.csv --series huge huge.csv --huge-pages huge"},
        {"several runs stay one series beside the huge-page run",
         place_with("", CapacitySource::kCurve, {}),
         series("vm", {"vm-1.csv", "vm-2.csv"}),
         {"vm"},
         "taskset -c N latladder-huge </dev/null | tee huge.csv (N a quiet core, the one its runs ran on), "
         "then latladder-report --series vm vm-1.csv vm-2.csv --series huge huge.csv --huge-pages huge"},
        {"the user's series is called huge: the new one is not",
         place_with("", CapacitySource::kCurve, {}),
         series("huge", {"a.csv", "b.csv"}),
         {"huge"},
         "taskset -c N latladder-huge </dev/null | tee huge-2.csv (N a quiet core, the one its runs ran "
         "on), then latladder-report --series huge a.csv b.csv --series huge-2 huge-2.csv --huge-pages "
         "huge-2"},
        {"huge.csv and huge-2.csv there already: the first free name",
         place_with("", CapacitySource::kCurve, {}, {"huge.csv", "huge-2.csv", "run.csv"}),
         series("run", {"run.csv"}),
         {"run"},
         "taskset -c N latladder-huge </dev/null | tee huge-3.csv (N a quiet core, the one run.csv ran on), "
         "then latladder-report run.csv huge-3.csv --huge-pages huge-3"},
        {"several series, or standard input: no run is named, no series name taken",
         place_with("build/", CapacitySource::kGiven, {32, 512}, {"huge.csv"}),
         {},
         {"huge-2", "other"},
         "taskset -c N build/latladder-huge </dev/null | tee huge-3.csv (N a quiet core, the one the "
         "machine's 4 KiB run ran on), then give build/latladder-report huge-3.csv --huge-pages huge-3 after "
         "that run"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(huge_page_commands(c.place, c.series, c.names), c.expected) << c.what;
    // A run read from standard input has no file that a second command could open, so "-" must
    // give the same hint as no series at all.
    const HintPlace nowhere = place_with("", CapacitySource::kCurve, {});
    EXPECT_EQ(huge_page_commands(nowhere, series("in", {"-"}), {"in"}),
              huge_page_commands(nowhere, {}, {"in"}));
}

TEST(ReportHints, EveryNameTakenIsSaidNotWrittenOver)
{
    // Fills every name the search may try, huge.csv and then huge-2.csv up to and including
    // kMostNewNames. A single free one would be suggested, and the test would fail.
    std::set<std::string> there = {"huge.csv"};
    for (int n = 2; n <= kMostNewNames; ++n)
        there.insert("huge-" + std::to_string(n) + ".csv");
    const std::string hint = huge_page_commands(place_with("", CapacitySource::kCurve, {}, there),
                                                series("run", {"run.csv"}), {"run"});
    // With no free name the hint must hold no command that writes a file, only the reason.
    EXPECT_EQ(hint.find("tee"), std::string::npos) << hint;
    EXPECT_NE(hint.find("huge.csv to huge-99.csv are all there already"), std::string::npos) << hint;
}

TEST(ReportHints, ARefusedPairGetsANewPairBackToBackMergedWithItsRuns)
{
    // New files are named after the old ones, with the number before the extension: 4k.csv gives
    // 4k-2.csv. Each series lists its old run first and then the new one, and only the second
    // series is marked with --huge-pages.
    EXPECT_EQ(
        new_pair_commands(place_with("build/", CapacitySource::kGiven, {32, 512, 8192}),
                          series("4k", {"4k.csv"}), series("huge", {"huge.csv"})),
        "a new run of each, back to back on one quiet core N: taskset -c N build/latladder </dev/null | "
        "tee 4k-2.csv; taskset -c N build/latladder-huge </dev/null | tee huge-2.csv; then merge them "
        "with the runs there are: build/latladder-report --cache-sizes 32K,512K,8M --series 4k 4k.csv "
        "4k-2.csv --series huge huge.csv huge-2.csv --huge-pages huge");
    // Runs merged already, and names there on disk: each new one takes the
    // next name that is free.
    std::string again = new_pair_commands(place_with("", CapacitySource::kCurve, {}, {"m-3.csv", "data/h-2"}),
                                          series("m", {"m.csv", "m-2.csv"}), series("h", {"data/h"}));
    // m-2.csv is taken because the series has it already, though it is not in the list of files
    // there, and m-3.csv because it is on disk. That leaves m-4.csv.
    EXPECT_NE(again.find("| tee m-4.csv;"), std::string::npos) << again;
    // A name without an extension gets its number at the end, and the folder is kept: data/h-2
    // exists, so it is data/h-3.
    EXPECT_NE(again.find("| tee data/h-3;"), std::string::npos) << again;
    EXPECT_NE(again.find(": latladder-report --series m m.csv m-2.csv m-4.csv --series h data/h data/h-3 "
                         "--huge-pages h"),
              std::string::npos)
        << again;
    // One file given as both series: two new names, one for each.
    std::string apart = new_pair_commands(place_with("", CapacitySource::kCurve, {}),
                                          series("a", {"run.csv"}), series("b", {"run.csv"}));
    // The name picked for the first series counts as taken for the second, or both runs would be
    // written to run-2.csv and one would be lost.
    EXPECT_NE(apart.find("| tee run-2.csv; "), std::string::npos) << apart;
    EXPECT_NE(apart.find("| tee run-3.csv; "), std::string::npos) << apart;
}

TEST(ReportHints, AHugePageRunGivenUnmarkedIsToBeMarkedNotMade)
{
    const HintPlace place = place_with("build/", CapacitySource::kGiven, {32, 512, 8192});
    // The ordinary run goes first and the huge-page run second, in the arguments as in the
    // command. Both are single files named as their series, so no --series is needed.
    EXPECT_EQ(mark_huge_pages_commands(place, series("run", {"run.csv"}), series("huge", {"huge.csv"})),
              "huge looks like that run, of run's machine (its L1 as run's, lower from the TLB's reach on): "
              "mark it with --huge-pages rather than make one: build/latladder-report --cache-sizes "
              "32K,512K,8M run.csv huge.csv --huge-pages huge");
    // Series of several runs, or named by a label: each with --series.
    EXPECT_NE(
        mark_huge_pages_commands(place, series("4k", {"a.csv", "b.csv"}), series("h", {"h.csv"}))
            .find(": build/latladder-report --cache-sizes 32K,512K,8M --series 4k a.csv b.csv --series h "
                  "h.csv --huge-pages h"),
        std::string::npos);
}

TEST(ReportHints, WordsAreQuotedForTheShell)
{
    struct Case {
        std::string word, shell;
    };
    // A leading dash gets ./ in front, since quotes would not stop a program from reading it as an
    // option. An empty word must still be an argument, hence ''. Invisible characters are written
    // as bytes in $'...'. The literal is split before its b because a C++ hex escape would take
    // that b as one more digit.
    const std::vector<Case> cases = {
        {"run.csv", "run.csv"},
        {"a b", "'a b'"},
        {"it's", "'it'\\''s'"},
        {"$HOME", "'$HOME'"},
        {"`x`", "'`x`'"},
        {"a;b|c&d", "'a;b|c&d'"},
        {"-x.csv", "./-x.csv"},
        {"*.csv", "'*.csv'"},
        {"运行.csv", "'运行.csv'"},
        {"a\xE2\x81\xA6"
         "b",
         "$'a\\xe2\\x81\\xa6b'"},  // U+2066, an isolate
        {"", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell_word(c.word), c.shell) << c.word;
    // The program's path is quoted like any other word; nothing is added to it here, unlike on
    // Windows.
    EXPECT_EQ(program_word("my build/latladder-huge"), "'my build/latladder-huge'");
}
#else
TEST(ReportHints, WordsAreQuotedForPowerShell)
{
    struct Case {
        std::string word, shell;
    };
    // PowerShell doubles a quote inside single quotes, the curly one too, as it accepts that as a
    // quote. Invisible characters need a double-quoted string with $(...), in which a plain $ must
    // be written `$. U+E0041 does not fit in one 16-bit char, so it takes ConvertFromUtf32 in
    // place of [char].
    const std::vector<Case> cases = {
        {"run.csv", "run.csv"},
        {"C:\\runs\\run.csv", "C:\\runs\\run.csv"},
        {"a b", "'a b'"},
        {"it's", "'it''s'"},
        {"it\xE2\x80\x99s", "'it\xE2\x80\x99\xE2\x80\x99s'"},  // a right single quote, a quote there too
        {"$HOME", "'$HOME'"},
        {"a,b", "'a,b'"},
        {"@a", "'@a'"},
        {"-x.csv", ".\\-x.csv"},
        {"运行.csv", "'运行.csv'"},
        {"a\xE2\x80\x8B$b", "\"a$([char]0x200b)`$b\""},
        {"t\xF3\xA0\x81\x81", "\"t$([char]::ConvertFromUtf32(0xe0041))\""},
        {"", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell_word(c.word), c.shell) << c.word;
    EXPECT_EQ(program_word("build\\latladder-huge"), "build\\latladder-huge.exe");
    // A quoted path by itself is only a string to PowerShell; the & in front makes it run. A path
    // that needs no quotes needs no & either.
    EXPECT_EQ(program_word("my build\\latladder-huge"), "& 'my build\\latladder-huge.exe'");
    // The output file is a word of its own, quoted because of its space, whatever the program's
    // path needed.
    EXPECT_EQ(ladder_command("my build\\latladder-huge", "huge 2.csv"),
              "& 'my build\\latladder-huge.exe' | Tee-Object 'huge 2.csv'");
    // The hint in PowerShell, a name that is there already passed over.
    EXPECT_EQ(
        huge_page_commands(place_with("my build\\", CapacitySource::kCurve, {}, {"huge.csv"}),
                           series("run", {"run.csv"}), {"run"}),
        "& 'my build\\latladder-huge.exe' | Tee-Object huge-2.csv (the machine as quiet as when run.csv "
        "ran), then & 'my build\\latladder-report.exe' run.csv huge-2.csv --huge-pages huge-2");
}
#endif

TEST(ReportHints, TheReportNamesItselfAsInvokedAndOnlyFilesGiven)
{
    const std::string report = REPORT_BIN;
    const std::string small = std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv";
    const std::string huge = std::string(TEST_DATA_DIR) + "/epyc-f23-huge-pages.csv";
    const std::string other = std::string(TEST_DATA_DIR) + "/epyc-f26-huge-pages.csv";
    const std::string programs = folder_of(report);
    // Built with the same function the report uses for its own name, so the expectations below
    // hold in both shells.
    const std::string report_word = program_word(programs + "latladder-report");

    ProcessResult one = run_process({report, "--cache-sizes", "32K,512K,8M", small});
    ASSERT_EQ(one.exit_status, 0) << one.err;
    // The name expected is huge.csv itself, so the folder the test runs in must not hold a file of
    // that name.
    EXPECT_NE(last_line(one.out).find(ladder_command(programs + "latladder-huge", "huge.csv")),
              std::string::npos)
        << one.out;
    // The sizes typed on the command line come back in the suggested one, so the second report
    // finds the same levels as the first.
    EXPECT_NE(last_line(one.out).find(", then " + report_word + " --cache-sizes 32K,512K,8M "
                                      + shell_word(small) + " huge.csv --huge-pages huge"),
              std::string::npos)
        << one.out;

    // Two series, no pair, neither like the other on huge pages: the hint
    // names no run.
    ProcessResult two = run_process({report, small, other});
    ASSERT_EQ(two.exit_status, 0) << two.err;
    // With two unrelated series it is not known whose huge pages are wanted, so neither file may
    // appear in the command.
    EXPECT_EQ(last_line(two.out).find(shell_word(small)), std::string::npos) << two.out;
    EXPECT_NE(last_line(two.out).find(report_word + " huge.csv --huge-pages huge after that run"),
              std::string::npos)
        << two.out;

    // A 4 KiB run and its huge-page run, unmarked: mark it, do not make it.
    ProcessResult twins = run_process({report, small, huge});
    ASSERT_EQ(twins.exit_status, 0) << twins.err;
    std::string mark = last_line(twins.out);
    EXPECT_NE(mark.find("epyc-f23-huge-pages looks like that run, of epyc-f23-4k-pages's machine"),
              std::string::npos)
        << mark;
    // The ordinary run comes first and the marked one after it, with the name that its file gives
    // the series.
    EXPECT_NE(mark.find(report_word + " " + shell_word(small) + " " + shell_word(huge)
                        + " --huge-pages epyc-f23-huge-pages"),
              std::string::npos)
        << mark;
    // The run exists already, so the advice must not ask for another one.
    EXPECT_EQ(mark.find("latladder-huge"), std::string::npos) << mark;
    // Given the other way round, the same.
    ProcessResult turned = run_process({report, huge, small});
    ASSERT_EQ(turned.exit_status, 0) << turned.err;
    // The files were given in the opposite order, yet the command is the same: which run is on
    // huge pages is told from the curves, not from their places.
    EXPECT_NE(last_line(turned.out)
                  .find(shell_word(small) + " " + shell_word(huge)
                        + " --huge-pages "
                          "epyc-f23-huge-pages"),
              std::string::npos)
        << turned.out;

    // A pair refused (two machines): not the command just run, but a new
    // pair, back to back, merged with these runs.
    ProcessResult refused = run_process({report, small, other, "--huge-pages", "epyc-f26-huge-pages"});
    // A refused pair is advice and not an error, so the exit status stays 0.
    ASSERT_EQ(refused.exit_status, 0) << refused.err;
    std::string advice = last_line(refused.out);
    // X is a plain word that no shell quotes, and it ends the command. Dropping that last
    // character leaves the part before the file name, so the check need not know which new name
    // was picked.
    const std::string ladder = ladder_command(programs + "latladder", "X");
    EXPECT_NE(advice.find(std::string(back_to_back()) + ": " + ladder.substr(0, ladder.size() - 1)),
              std::string::npos)
        << advice;
    // The space at the end shows that another file follows the old run in this series, which is
    // the new run to be merged with it. The same holds for the other series below.
    EXPECT_NE(advice.find("--series epyc-f23-4k-pages " + shell_word(small) + " "), std::string::npos)
        << advice;
    EXPECT_NE(advice.find("--series epyc-f26-huge-pages " + shell_word(other) + " "), std::string::npos)
        << advice;
    // The pair has just been refused, so suggesting the two files alone with --huge-pages would
    // only bring the same refusal.
    EXPECT_EQ(advice.find(shell_word(small) + " " + shell_word(other) + " --huge-pages"), std::string::npos)
        << advice;

    // A pair accepted needs no command.
    ProcessResult paired = run_process({report, small, huge, "--huge-pages", "epyc-f23-huge-pages"});
    ASSERT_EQ(paired.exit_status, 0) << paired.err;
    EXPECT_EQ(last_line(paired.out).find("latladder-huge"), std::string::npos) << paired.out;
}
