// latladder-report --fleet and latladder-plot --fleet as a user runs them:
// machines named after their files, bad input, the statuses, the formats,
// the README's fleet output, and the chart.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fleet_folder.h"
#include "model_fleet.h"
#include "run_process.h"
#include "test_report_json.h"
#include "xml_check.h"

namespace fs = std::filesystem;

namespace {

// Splits at newlines only, so a carriage return stays on its line. A newline at the very end adds
// no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The lines of the report that name a machine ("  node17: ...").
std::vector<std::string> named_lines(const std::string& report)
{
    // Walks the report with one flag. An unindented line starting with "named" opens a list,
    // indented lines leave the flag as it is, and any other line, an empty one included, closes
    // it. Both "named slower" and "named faster" open a list, so the result mixes the two in
    // report order.
    std::vector<std::string> named;
    bool in_named = false;
    for (const std::string& line : lines_of(report)) {
        // rfind with position 0 can match only at the start of the line, so it is a prefix test
        // that does not search the rest. The tests below use the same idiom.
        if (line.rfind("named", 0) == 0)
            in_named = true;
        else if (line.rfind("  ", 0) != 0)
            in_named = false;
        else if (in_named)
            named.push_back(line.substr(2, line.find(':') - 2));
    }
    return named;
}

}  // namespace

// Three fleets show when outliers change the exit status: one with two planted machines, one with
// none, and one too small to name anybody. Each fleet after the first gets a folder name of its
// own, so its files do not replace the earlier ones.
TEST_F(FleetCommand, NamesThePlantedMachinesAndFailsOnThemWhenAsked)
{
    std::vector<std::string> files = fleet_files(model_fleet(50, 0.05, 1, kTwoPlanted));
    ProcessResult result = report(with({"--fleet"}, files));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(named_lines(result.out), (std::vector<std::string>{"node17", "node33"}));
    EXPECT_NE(result.out.find("fleet: 50 machines; 50 judged, 0 cannot be judged, 0 not read\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("x the fleet's median ("), std::string::npos);
    EXPECT_NE(result.out.find("node33: L3 share "), std::string::npos);
    // The same files ended with 0 above, so the 1 comes from the option and not from the names
    // alone.
    EXPECT_EQ(report(with({"--fleet", "--fail-on-outliers"}, files)).exit_status, 1);

    std::vector<std::string> quiet = fleet_files(model_fleet(50, 0.05, 2), "quiet");
    ProcessResult none = report(with({"--fleet", "--fail-on-outliers"}, quiet));
    EXPECT_EQ(none.exit_status, 0) << none.err;
    EXPECT_NE(none.out.find("named slower: 0, by a cache whose step lies outside its kind's spread of it "
                            "where its curve bears"),
              std::string::npos);
    // Four machines, one slow: too few to name it.
    std::vector<std::string> four = fleet_files(model_fleet(4, 0.05, 1, {{1, Planted::kSlowMemory}}), "four");
    ProcessResult few = report(with({"--fleet", "--fail-on-outliers"}, four));
    EXPECT_EQ(few.exit_status, 0);
    EXPECT_NE(
        few.out.find("named: none; outliers cannot be named robustly among 4 machines that can be judged"),
        std::string::npos);
    // The region table must still be printed when no machine can be named: a small fleet loses the
    // verdicts, not the numbers.
    EXPECT_NE(few.out.find("\nregion  machines"), std::string::npos);
}

TEST_F(FleetCommand, ARunThatIsNotWholeFailsTheHealthCheck)
{
    // Seven whole runs and one cut off after 300 bytes, its status 0: the
    // report is written and ends 0; either --fail-on option ends 1 and
    // names the machine, its file and what it lacks.
    std::vector<std::string> runs = model_fleet(8, 0.02, 4);
    // Index 7 is the eighth file, node08. The cut is made by bytes, so it takes the later regions
    // and the closing prompt with it.
    runs[7].resize(300);
    std::vector<std::string> files = fleet_files(runs);
    ProcessResult plain = report(with({"--fleet"}, files));
    EXPECT_EQ(plain.exit_status, 0) << plain.err;
    // Without a --fail-on option the cut run is told of in the report only; standard error must
    // not call it "not a whole run".
    EXPECT_EQ(plain.err.find("not a whole run"), std::string::npos) << plain.err;
    EXPECT_NE(plain.out.find("node08: "), std::string::npos);
    for (const char* option : {"--fail-on-outliers", "--fail-on-any-outliers"}) {
        ProcessResult result = report(with({"--fleet", option}, files));
        EXPECT_EQ(result.exit_status, 1) << option << ": " << result.err;
        // The option may change the status and standard error but not the report itself, so a
        // program reading standard output sees the same text either way.
        EXPECT_EQ(result.out, plain.out) << option;
        EXPECT_NE(result.err.find("latladder-report: node08: " + files[7] + " is cut off: it stops at "),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(", before 1G, without latladder's closing prompt; not a whole run"),
                  std::string::npos)
            << result.err;
    }
    // Whole but without its closing prompt: not whole either.
    runs = model_fleet(8, 0.02, 4);
    // The last region row stays, which is what separates this case from the one above: the message
    // has to say that the run reaches 1G but lacks the prompt, not that it stops early.
    runs[2].resize(runs[2].size() - 1 - kClosingPrompt.size());  // its blank line and the prompt
    ProcessResult open = report(with({"--fleet", "--fail-on-outliers"}, fleet_files(runs, "open")));
    EXPECT_EQ(open.exit_status, 1) << open.err;
    EXPECT_NE(open.err.find("node03.csv is cut off: it reaches 1G but lacks latladder's closing prompt"),
              std::string::npos)
        << open.err;
    // And eight whole runs pass.
    ProcessResult whole =
        report(with({"--fleet", "--fail-on-any-outliers"}, fleet_files(model_fleet(8, 0.02, 4), "whole")));
    // The counterpart to the failures above: the same model arguments with nothing cut off must
    // pass even the stricter option, so the 1s come from the cuts and not from the fleet.
    EXPECT_EQ(whole.exit_status, 0) << whole.err << whole.out;
}

TEST_F(FleetCommand, OptionsThatDoNotApply)
{
    std::vector<std::string> files = fleet_files(model_fleet(5, 0.05, 1));
    // The first element spells out its type because the loop deduces the list's element type from
    // it; the bare braces after it could not be deduced on their own.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--fail-on-outliers", files[0]},
                                                 {"--fleet", "--ghz", "3", files[0]},
                                                 {"--fleet", "--huge-pages", "node01", files[0], files[1]},
                                                 {"--fleet", "--regions", "--format", "tidy", files[0]}}) {
        ProcessResult result = report(args);
        // 64 is the status for a usage error, as opposed to 2 for input that cannot be used.
        // Standard output must stay empty, so the command is refused before any part of a report
        // is written.
        EXPECT_EQ(result.exit_status, 64) << args[1];
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(plot({"--fleet", "--huge-pages", "node01", files[0], files[1]}).exit_status, 64);
}

// Five kinds of bad file are added to eight good ones and given to both programs. Each bad file
// must cost one message and the status 2, while the good machines are still judged or drawn.
TEST_F(FleetCommand, BadInputNamesTheNodeAndTheFileAndLosesNoOther)
{
    std::vector<std::string> runs = model_fleet(8, 0.05, 4);
    std::vector<std::string> files = fleet_files(runs);
    // Only the path is made here; no file is written to it, so opening it fails.
    const std::string missing = (folder_ / "results" / "node09.csv").string();
    const std::string empty = file("results/node10.csv", "");
    const std::string other = file("results/node11.csv", "Time,Requests\n1,200\n");
    const std::string twice = file("results/node12.csv", runs[0] + "\n" + runs[1]);
    // A hard link gives node03's file a second path, so comparing the path strings would not
    // reveal that both names lead to one file.
    fs::create_hard_link(files[2], folder_ / "results" / "node13.csv");
    const std::string again = (folder_ / "results" / "node13.csv").string();
    for (bool chart : {false, true}) {
        std::vector<std::string> args = with({"--fleet"}, files);
        for (const std::string& bad : {missing, empty, other, twice, again})
            args.push_back(bad);
        // The chart needs somewhere to go, so -o and its path are put in front; the rest of the
        // command line is the same for both programs.
        if (chart)
            args.insert(args.begin(), {"-o", (folder_ / "fleet.svg").string()});
        ProcessResult result = chart ? plot(args) : report(args);
        EXPECT_EQ(result.exit_status, 2);
        std::vector<std::string> messages = lines_of(result.err);
        const char* const program = chart ? "latladder-plot: " : "latladder-report: ";
        // Exactly one line for each bad file. This has to be an ASSERT because the indexing below
        // would run past the end of a shorter list. The messages are expected in the order of the
        // arguments.
        ASSERT_EQ(messages.size(), 5u) << result.err;
        EXPECT_EQ(messages[0],
                  program + std::string("node09: cannot read ") + missing + ": No such file or directory");
        EXPECT_EQ(messages[1], program + std::string("node10: ") + empty + ": empty file");
        // Only the start of this message is compared, up to the header it expected; what follows
        // on the line is left open.
        EXPECT_EQ(messages[2].rfind(program + std::string("node11: ") + other + ":1: expected the header", 0),
                  0u)
            << messages[2];
        EXPECT_EQ(messages[3],
                  program + std::string("node12: ") + twice
                      + " holds 2 runs (latladder's header at lines 1 and 40): the node ran twice into it");
        EXPECT_EQ(messages[4],
                  program + std::string("node13: ") + again
                      + " is node03's file too; it is counted once, for node03");
        // The chart counts all 13 machines, 8 read and 5 not, and says that the five are not
        // drawn. The checks after the continue read the text report, which the chart program does
        // not print.
        if (chart) {
            EXPECT_NE(
                read((folder_ / "fleet.svg").string()).find("13 machines: 0 named, 5 not read (not drawn)"),
                std::string::npos);
            continue;
        }
        EXPECT_NE(result.out.find("fleet: 13 machines; 8 judged, 0 cannot be judged, 5 not read\n"),
                  std::string::npos);
        EXPECT_NE(result.out.find("not read: 5\n  node09: cannot read "), std::string::npos);
        // Each good machine must have its own row. The newline in front and the two spaces and
        // "L1" behind tie the match to the start of a table row, not to a mention elsewhere.
        for (const char* node :
             {"node01", "node02", "node03", "node04", "node05", "node06", "node07", "node08"})
            EXPECT_NE(result.out.find(std::string("\n") + node + "  L1 "), std::string::npos) << node;
    }
}

TEST_F(FleetCommand, RegionsRepeatedInOneFileAreTwoRuns)
{
    std::vector<std::string> runs = model_fleet(6, 0.05, 4);
    // Two runs one after the other without the second header.
    std::string body = runs[1].substr(runs[1].find('\n') + 1);
    runs[5] = runs[0].substr(0, runs[0].find("\n\n") + 1) + body.substr(0, body.find("\n\n") + 1);
    std::vector<std::string> files = fleet_files(runs);
    ProcessResult result = report(with({"--fleet"}, files));
    EXPECT_EQ(result.exit_status, 2);
    // The whole of standard error is compared, so the repeated regions after the first must not
    // bring messages of their own.
    EXPECT_EQ(result.err,
              "latladder-report: node06: " + files[5]
                  + ":38: region 2 KiB again, as on line 2; a run measures each region once (give each "
                    "run as a file of its own, with --series)\n");
}

TEST_F(FleetCommand, EachFormatHoldsTheVerdicts)
{
    // The planted index counts from 0 while the names count from 1: index 6 is node07, and
    // runs[11] below is node12.
    std::vector<std::string> runs = model_fleet(20, 0.05, 1, {{6, Planted::kSlowMemory}});
    // Searching with the newline in front finds the row of the 16384 KiB region, not the digits
    // inside another number. The + 1 keeps the newline ending the row before it, so the run stops
    // at a whole 12M row.
    runs[11] = runs[11].substr(0, runs[11].find("\n16384,") + 1);  // cut off
    std::vector<std::string> files = fleet_files(runs);
    ProcessResult json = report(with({"--fleet", "--format", "json"}, files));
    // A cut-off run is read but cannot be judged, which is not the same as a file that cannot be
    // read: the status stays 0.
    ASSERT_EQ(json.exit_status, 0) << json.err;
    JsonRead read = read_json(json.out);
    ASSERT_EQ(read.error, "") << json.out;
    const JsonValue& doc = read.value;
    EXPECT_EQ(doc["machines"].number, 20);
    EXPECT_EQ(doc["judged"].number, 19);
    ASSERT_EQ(doc["named"].items.size(), 1u);
    EXPECT_EQ(doc["named"][0]["machine"].text, "node07");
    EXPECT_TRUE(doc["named"][0]["stretches"][0]["slower"].boolean);
    // 1048576 KiB is 1G, the last region, so the slow stretch must run to the end of the curve, as
    // slow memory does.
    EXPECT_EQ(doc["named"][0]["stretches"][0]["last_region_kb"].number, 1048576);
    EXPECT_EQ(doc["cannot_be_judged"][0]["machine"].text, "node12");
    EXPECT_EQ(doc["regions"].items.size(), 36u);
    // node12 did measure the smallest region, yet only 19 machines count there: a run that cannot
    // be judged is kept out of the fleet's statistics for every region, not just the ones it
    // lacks.
    EXPECT_EQ(doc["regions"][0]["machines"].number, 19);
    EXPECT_EQ(doc["rule"]["mad_multiple"].number, 6);
    EXPECT_EQ(doc["rule"]["least_share"].number, 0.1);
    EXPECT_EQ(doc["fleet_levels"].items.back()["level"].text, "memory");
    // The series list holds all 20 machines, node12 included, so index 11 below is node12 there
    // too.
    EXPECT_EQ(doc["levels"]["series"].items.size(), 20u);

    ProcessResult csv = report(with({"--fleet", "--format", "csv"}, files));
    ASSERT_EQ(csv.exit_status, 0);
    std::vector<std::string> rows = lines_of(csv.out);
    EXPECT_EQ(rows[0],
              "machine,verdict,detail,level,capacity_kb,given_kb,latency_ns,fleet_latency_ns,ratio,"
              "first_region_kb,last_region_kb,regions,missing");
    // Counters over the rows. Each condition is a bool added as 0 or 1, so a row counts once for
    // each kind of row it matches.
    size_t named = 0, unjudged = 0, within = 0;
    for (const std::string& row : rows) {
        // The detail cell starts with its first word, quoted or not.
        named += row.rfind("node07,named slower,", 0) == 0 && row.find("named slower, ") == std::string::npos
            && row.find("named slower,\" ") == std::string::npos;
        unjudged += row.rfind("node12,cannot be judged,", 0) == 0
            && row.find("is cut off: it stops at 12M") != std::string::npos;
        // The second comma right after "within," means an empty detail cell: a machine within the
        // spread has nothing to explain.
        within += row.find(",within,,") != std::string::npos;
    }
    EXPECT_EQ(named, 4u);  // one row per level
    // The count is taken from the JSON because the number of levels found in a cut curve depends
    // on where it stops; the two formats only have to agree.
    EXPECT_EQ(unjudged, doc["levels"]["series"][11]["levels"].items.size());
    // Twenty machines less node07 and node12 leave 18, each with a row for L1, L2, L3 and memory.
    EXPECT_EQ(within, 18u * 4);

    ProcessResult markdown = report(with({"--fleet", "--format", "markdown"}, files));
    ASSERT_EQ(markdown.exit_status, 0);
    EXPECT_NE(markdown.out.find("\n- node07: "), std::string::npos);
    EXPECT_NE(markdown.out.find("\n| region | machines |"), std::string::npos);

    ProcessResult regions = report(with({"--fleet", "--regions", "--format", "csv"}, files));
    ASSERT_EQ(regions.exit_status, 0);
    // One header row and 36 regions.
    EXPECT_EQ(lines_of(regions.out).size(), 37u);
    EXPECT_EQ(lines_of(regions.out)[0], "region_kb,machines,median_ns,mad_ns,p5_ns,p95_ns");
}

namespace {

// A README command line, "build/latladder-report ARG... [| head -n N]",
// as its arguments (a FOLDER/*.csv expanded as the shell does, in order of
// name) and the lines head keeps (0: all). No quotes: the README's fleet
// commands have none.
struct ReadmeCommand {
    std::vector<std::string> args;
    size_t head = 0;
};

ReadmeCommand readme_command(const std::string& line, const fs::path& folder)
{
    ReadmeCommand command;
    std::string text = line;
    const std::string pipe = " | head -n ";
    if (size_t at = text.find(pipe); at != std::string::npos) {
        // stoul reads the digits after the pipe text and throws if there are none, so a malformed
        // count ends the test with an error instead of comparing the wrong lines.
        command.head = std::stoul(text.substr(at + pipe.size()));
        text.resize(at);
    }
    std::istringstream words(text);
    std::string word;
    words >> word;  // build/latladder-report
    while (words >> word) {
        if (word.size() > 6 && word.compare(word.size() - 6, 6, "/*.csv") == 0) {
            const std::string dir = word.substr(0, word.size() - 6);
            std::vector<std::string> files;
            // The folder is looked up under the given root, but the names stored stay relative,
            // since the command is run with that root as its working directory and the report may
            // print the names as given.
            for (const auto& entry : fs::directory_iterator(folder / dir))
                if (entry.path().extension() == ".csv")
                    files.push_back(dir + "/" + entry.path().filename().string());
            // directory_iterator promises no order, and the order of the files can show in the
            // output.
            std::sort(files.begin(), files.end());
            command.args.insert(command.args.end(), files.begin(), files.end());
        } else {
            command.args.push_back(word);
        }
    }
    return command;
}

}  // namespace

TEST_F(FleetCommand, TheReadmeShowsWhatTheReportPrints)
{
    // Each "$ build/latladder-report --fleet ..." block of the README, run
    // in the source folder, prints the lines under it.
    std::ifstream in(std::string(SOURCE_DIR) + "/docs/fleet.md");
    std::vector<std::string> readme;
    for (std::string line; std::getline(in, line);)
        readme.push_back(line);
    size_t blocks = 0;
    for (size_t i = 0; i < readme.size(); ++i) {
        if (readme[i].rfind("$ build/latladder-report --fleet", 0) != 0)
            continue;
        // Drops the "$ " prompt so that the program name is the first word, which readme_command
        // then skips.
        ReadmeCommand command = readme_command(readme[i].substr(2), SOURCE_DIR);
        std::string shown;
        // Everything up to the closing fence counts as output, so a second command inside the same
        // fence would be taken for output of the first.
        for (size_t k = i + 1; k < readme.size() && readme[k] != "```"; ++k)
            shown += readme[k] + "\n";
        ProcessOptions options;
        // The file names in the command are relative to the source folder, and the test itself may
        // be started elsewhere.
        options.working_directory = SOURCE_DIR;
        ProcessResult result = report(command.args, options);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        std::vector<std::string> lines = lines_of(result.out);
        // Stands in for head: keeps the first lines and leaves a shorter output as it is. The
        // program is run without a shell pipe, so its own exit status is the one checked.
        if (command.head > 0 && lines.size() > command.head)
            lines.resize(command.head);
        std::string printed;
        for (const std::string& line : lines)
            printed += line + "\n";
        EXPECT_EQ(printed, shown) << readme[i];
        ++blocks;
    }
    // Guards against passing on nothing: if the document could not be opened or its commands were
    // reworded, the loop would run no command and every check above would be skipped.
    EXPECT_GE(blocks, 1u);
}

TEST_F(FleetCommand, TheChartHoldsTheBandTheMedianAndEachNamedMachine)
{
    std::vector<std::string> files = fleet_files(model_fleet(50, 0.05, 1, kTwoPlanted));
    const std::string svg_path = (folder_ / "fleet.svg").string();
    ProcessResult result = plot(with({"--fleet", "-o", svg_path}, files));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string svg = read(svg_path);
    XmlCheck check = check_xml(svg);
    ASSERT_EQ(check.error, "");
    // Counts the places where the text occurs, moving on by one character after each match. The
    // needles are long enough to name one kind of element each.
    auto count = [&](const std::string& needle) {
        size_t n = 0;
        for (size_t at = svg.find(needle); at != std::string::npos; at = svg.find(needle, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<g class=\"fleet-band\">\n<polygon "), 1u);
    EXPECT_EQ(count("<g class=\"fleet-median\">"), 1u);
    EXPECT_EQ(count("<g class=\"series\">"), 2u);
    EXPECT_EQ(count(">node17</text>"), 2u);  // beside its line and in the legend
    EXPECT_EQ(count(">node33</text>"), 2u);
    // Three tooltips for each of the 36 regions. The count must not grow with the 48 machines that
    // are not named.
    EXPECT_EQ(count("<title>"), 36u * 3);
    EXPECT_NE(svg.find(">50 machines: 2 named</text>"), std::string::npos);

    // A thousand machines, the same two planted: a band, not a thousand
    // lines. Their names relative to the folder, so that the command line
    // stays within what Windows takes (32767 characters).
    std::vector<std::string> many = fleet_files(model_fleet(1000, 0.05, 3, kTwoPlanted), "many");
    for (std::string& path : many)
        path = fs::path(path).lexically_relative(folder_).string();
    ProcessOptions in_folder;
    // Relative paths work only if the program starts in the folder they are relative to. The
    // output path stays absolute and overwrites the first chart, whose text is already held in
    // svg.
    in_folder.working_directory = folder_.string();
    result = plot(with({"--fleet", "-o", svg_path}, many), in_folder);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string big = read(svg_path);
    // 950 more machines may add at most 2000 bytes, far less than a line for each would take, so
    // the size has to follow the named machines and not the fleet.
    EXPECT_LT(big.size(), svg.size() + 2000);
    EXPECT_NE(big.find(">1000 machines: 2 named"), std::string::npos);
}

TEST_F(FleetCommand, AListOfFilesFromAFileOrStandardInput)
{
    std::vector<std::string> files = fleet_files(model_fleet(20, 0.05, 1, {{6, Planted::kSlowMemory}}));
    std::string list;
    // Starts at 1 because files[0] is given on the command line. Odd entries end in CRLF and even
    // ones are followed by an empty line, so the reader must strip the carriage return and skip
    // empty lines.
    for (size_t i = 1; i < files.size(); ++i)
        list += files[i] + (i % 2 ? "\r\n" : "\n\n");  // CRLF and empty lines as a Windows editor leaves them
    const std::string list_file = file("list.txt", list);
    ProcessResult direct = report(with({"--fleet"}, files));
    ASSERT_EQ(direct.exit_status, 0) << direct.err;
    // The first file on the command line, the rest from the list.
    ProcessResult listed = report({"--fleet", files[0], "--files-from", list_file});
    ASSERT_EQ(listed.exit_status, 0) << listed.err;
    // The report must be the same byte for byte, so neither the order of the machines nor their
    // names may depend on how the files were given.
    EXPECT_EQ(listed.out, direct.out);
    ProcessOptions piped;
    piped.stdin_text = list;
    ProcessResult from_stdin = report({"--fleet", files[0], "--files-from", "-"}, piped);
    EXPECT_EQ(from_stdin.out, direct.out) << from_stdin.err;
    ProcessResult chart =
        plot({"--fleet", "-o", (folder_ / "f.svg").string(), files[0], "--files-from", list_file});
    EXPECT_EQ(chart.exit_status, 0) << chart.err;
    EXPECT_NE(read((folder_ / "f.svg").string()).find(">20 machines: 1 named</text>"), std::string::npos);
    // Refused: a list that cannot be read, one that names no file, standard
    // input as the list and as a file.
    const std::string none = file("none.txt", "\n\r\n");
    // The message is kept without the program's name, which is put in front below, so each entry
    // serves both programs.
    struct Refusal {
        std::vector<std::string> args;
        std::string message;
    };
    // The second list holds only line ends, LF and CRLF, so after stripping there is no name left.
    // The third would need standard input twice: once for the list and once as a result.
    const Refusal refusals[] = {
        {{"--fleet", "--files-from", (folder_ / "nope.txt").string()},
         "--files-from: cannot read " + (folder_ / "nope.txt").string() + ": No such file or directory"},
        {{"--fleet", "--files-from", none}, "--files-from " + none + " names no file"},
        {{"--fleet", "--files-from", "-", "-"},
         "standard input is the --files-from - list: it cannot be a result file (-) too"},
    };
    for (const Refusal& r : refusals)
        for (bool chart_too : {false, true}) {
            ProcessResult result = chart_too ? plot(r.args, piped) : report(r.args, piped);
            EXPECT_EQ(result.exit_status, 64);  // a usage error
            // Only the first line is compared; text after it is allowed. If there is no newline,
            // find returns npos and the whole text is taken.
            EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                      std::string(chart_too ? "latladder-plot: " : "latladder-report: ") + r.message);
        }
}

TEST_F(FleetCommand, FasterMachinesAreListedApartAndFailOnlyWhenAsked)
{
    std::vector<std::string> files = fleet_files(model_fleet(30, 0.05, 7, {{4, Planted::kFastMemory}}));
    ProcessResult result = report(with({"--fleet", "--fail-on-outliers"}, files));
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_NE(result.out.find("named slower: 0, "), std::string::npos);
    // The searches below start from this position, so node05 and the huge pages remark must stand
    // after the "named faster" heading and not merely somewhere in the report.
    const size_t faster = result.out.find("named faster: 1, ");
    ASSERT_NE(faster, std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n  node05: ", faster), std::string::npos);
    EXPECT_NE(result.out.find("may be huge pages", faster), std::string::npos);
    EXPECT_EQ(report(with({"--fleet", "--fail-on-any-outliers"}, files)).exit_status, 1);
    ProcessResult csv = report(with({"--fleet", "--format", "csv"}, files));
    EXPECT_NE(csv.out.find("\nnode05,named faster,"), std::string::npos);
    // 62 is the length of the expected message with its newline; anything printed after that is
    // not compared.
    EXPECT_EQ(report(with({"--fail-on-any-outliers"}, files)).err.substr(0, 62),
              "latladder-report: option --fail-on-any-outliers needs --fleet\n");
}

TEST_F(FleetCommand, NamesAreShownEscapedAndTellTwoMachinesApart)
{
    // The machine named "new<TAB>line" has memory 40% slower: it is named.
    std::vector<std::string> runs = model_fleet(6, 0.05, 3, {{5, Planted::kSlowMemory}});
    std::vector<std::string> files = fleet_files(runs);
    // The first four files are named after themselves. The last two are given through --series
    // with names that hold a real newline and a real tab, and files[5] is the slow one, index 5 in
    // the model.
    std::vector<std::string> args = std::vector<std::string>(files.begin(), files.begin() + 4);
    for (const std::string& more : {std::string("--series"), std::string("new\nline"), files[4],
                                    std::string("--series"), std::string("new\tline"), files[5]})
        args.push_back(more);
    ProcessResult result = report(with({"--fleet"}, args));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // The doubled backslash in the source is one in the output: the name is shown as "new", a
    // backslash and "n", so it cannot break its table row in two.
    EXPECT_NE(result.out.find("\nnew\\nline  L1 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nnew\\tline  L1 "), std::string::npos);
    EXPECT_NE(result.out.find("\n  new\\tline: "), std::string::npos);
    ProcessResult csv = report(with({"--fleet", "--format", "csv"}, args));
    EXPECT_NE(csv.out.find("\nnew\\nline,within,"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("\nnew\\tline,named slower,"), std::string::npos);
    // JSON gives the names as they are (its strings escape them).
    ProcessResult json = report(with({"--fleet", "--format", "json"}, args));
    EXPECT_NE(json.out.find("\"name\": \"new\\nline\""), std::string::npos);
    // This looks for "new" followed by two backslashes, which would appear if the name were
    // escaped for display first and then again as a JSON string.
    EXPECT_EQ(json.out.find("new\\\\"), std::string::npos) << "a name escaped twice";
    // The chart's legend and the tooltips of the named machine's points.
    const std::string svg_path = (folder_ / "names.svg").string();
    ASSERT_EQ(plot(with({"--fleet", "-o", svg_path}, args)).exit_status, 0);
    const std::string svg = read(svg_path);
    EXPECT_NE(svg.find(">new\\tline<"), std::string::npos) << svg;
    EXPECT_NE(svg.find("<title>new\\tline, "), std::string::npos);
}

TEST_F(FleetCommand, AMachinesFilesAreItsOwnOnlyOnceItIsRead)
{
    // B is not read (its second file is A's): the file it shares with C is C's.
    std::vector<std::string> files = fleet_files(model_fleet(8, 0.05, 3));
    ProcessResult result = report({"--fleet", "--series", "A", files[0], "--series", "B", files[1], files[0],
                                   "--series", "C", files[1]});
    EXPECT_EQ(result.exit_status, 2);
    // If B's claim on files[1] outlived its refusal, C would be refused too: there would be a
    // second message here, and one machine judged below instead of two.
    EXPECT_EQ(result.err,
              "latladder-report: B: " + files[0] + " is A's file too; it is counted once, for A\n");
    EXPECT_NE(result.out.find("fleet: 3 machines; 2 judged, 0 cannot be judged, 1 not read"),
              std::string::npos);
}

TEST_F(FleetCommand, ACrlfFileOfTwoRunsSaysSo)
{
    std::vector<std::string> runs = model_fleet(6, 0.05, 4);
    auto crlf = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    std::vector<std::string> files = fleet_files(runs);
    // The conversion is applied after the two runs are joined, so the newline between them becomes
    // CRLF as well and the second header also ends in a carriage return.
    const std::string twice = file("results/node07.csv", crlf(runs[0] + "\n" + runs[1]));
    files.push_back(twice);
    ProcessResult result = report(with({"--fleet"}, files));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.err,
              "latladder-report: node07: " + twice
                  + " holds 2 runs (latladder's header at lines 1 and 40): the node ran twice into it\n");
}

TEST_F(FleetCommand, TheChartShowsTheBandTheRatiosAndLabelsApart)
{
    // A quiet fleet (0.1% noise) of 200, twelve machines with memory 40%
    // slower: a band thinner than a line, many names near one another.
    std::vector<std::pair<size_t, Planted>> slow;
    // Indices 10, 25 and so on to 175, spread through the 200 so that the slow machines are not
    // neighbours in the input.
    for (size_t i = 0; i < 12; ++i)
        slow.emplace_back(10 + 15 * i, Planted::kSlowMemory);
    std::vector<std::string> files = fleet_files(model_fleet(200, 0.001, 5, slow));
    const std::string svg_path = (folder_ / "fleet.svg").string();
    ProcessResult result = plot(with({"--fleet", "-o", svg_path}, files));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string svg = read(svg_path);
    ASSERT_EQ(check_xml(svg).error, "");
    // Reads numbers separated by one space or one comma. A separator at the end is accepted, but
    // two in a row would hand stod an empty string, which throws.
    auto numbers = [](const std::string& text) {
        std::vector<double> out;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find_first_of(" ,", at);
            out.push_back(std::stod(text.substr(at, end - at)));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return out;
    };
    // The band polygon: each region's top and bottom at least 4 units apart.
    const std::string band_tag = "<g class=\"fleet-band\">\n<polygon points=\"";
    const size_t band_at = svg.find(band_tag);
    ASSERT_NE(band_at, std::string::npos);
    const size_t from = band_at + band_tag.size();
    std::vector<double> band = numbers(svg.substr(from, svg.find('"', from) - from));
    // Each region gives four numbers, x and y on both edges, so a quarter of the list is the
    // number of regions.
    const size_t edge = band.size() / 4;  // x,y pairs: the top edge, then the bottom edge back
    ASSERT_EQ(edge, kModelRegions.size());
    // The bottom edge runs backwards, so region i pairs from both ends. With 36 regions there are
    // 144 numbers: region 0 compares entry 143 with entry 1, region 35 entry 73 with entry 71. In
    // SVG y grows downwards, so bottom minus top is positive; the 1e-6 allows for rounding.
    for (size_t i = 0; i < edge; ++i)
        EXPECT_GE(band[4 * edge - 1 - 2 * i] - band[2 * i + 1], 4 - 1e-6) << "region " << i;
    // The ratio panel: one line per machine named, as its ratio to the median.
    size_t ratio_lines = 0;
    for (size_t at = svg.find("class=\"series-ratio\""); at != std::string::npos;
         at = svg.find("class=\"series-ratio\"", at + 1))
        ++ratio_lines;
    const std::string counts = ">200 machines: ";
    const size_t counts_at = svg.find(counts);
    ASSERT_NE(counts_at, std::string::npos);
    // stoul stops at the space after the digits, so this is the number of named machines as the
    // chart itself gives it.
    const size_t named = std::stoul(svg.substr(counts_at + counts.size()));
    // Five percent of 200 is ten, so not all twelve slow machines can lie above that percentile.
    // The test therefore asks for at least 8 and compares the ratio lines with the chart's own
    // count.
    EXPECT_GE(named, 8u);  // of the twelve, those above the 95th percentile
    EXPECT_EQ(ratio_lines, named);
    EXPECT_NE(svg.find(">Ratio to the fleet's median</text>"), std::string::npos);
    EXPECT_NE(svg.find(">1.25x</text>"), std::string::npos);
    // The axis fitted to the data (about 1.1 to 200 ns): from 1 ns, not from 0.1.
    EXPECT_EQ(svg.find("text-anchor=\"end\" font-size=\"11\">0.1</text>"), std::string::npos);
    EXPECT_NE(svg.find("text-anchor=\"end\" font-size=\"11\">1</text>"), std::string::npos);
    // The names beside the lines: none touches another.
    struct Label {
        double x, y;
        size_t length;
    };
    std::vector<Label> labels;
    // Labels beside the lines are told from other text by this exact run of attributes, so a
    // change to their alignment or size must be made here too, or the search finds none.
    const std::string label_tag = "text-anchor=\"middle\" font-size=\"12\" fill=\"";
    for (size_t at = svg.find(label_tag); at != std::string::npos; at = svg.find(label_tag, at + 1)) {
        // The attributes found lie in the middle of a tag, so the search goes back to its opening.
        // The 9 added below is the length of that opening text, up to the first digit of x.
        const size_t start = svg.rfind("<text x=\"", at);
        std::vector<double> xy = numbers(svg.substr(start + 9, svg.find('"', start + 9) - start - 9));
        const size_t y_at = svg.find("y=\"", start) + 3;
        const size_t name_at = svg.find('>', at) + 1;
        labels.push_back({xy[0], std::stod(svg.substr(y_at, svg.find('"', y_at) - y_at)),
                          svg.find('<', name_at) - name_at});
    }
    // Makes sure that the comparison of pairs has something to compare; it does not ask for a
    // label for every named machine.
    EXPECT_GE(labels.size(), 6u);
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t k = i + 1; k < labels.size(); ++k) {
            // Allows 7 units of width a character. The labels are centred, so two touch sideways
            // when their centres are closer than half of both widths: 42 for two names of six
            // characters. They overlap only if they are also less than 12, the font size, apart in
            // height.
            const double half = 3.5 * static_cast<double>(labels[i].length + labels[k].length);
            EXPECT_FALSE(std::fabs(labels[i].x - labels[k].x) < half
                         && std::fabs(labels[i].y - labels[k].y) < 12)
                << i << " and " << k;
        }
}

TEST_F(FleetCommand, AFleetOfTwoKindsSaysSoAndJudgesEachOnItsOwn)
{
    // 12 machines of the model, 8 of another part (L1 48K at 0.8 ns, L3
    // 16M), one of those with memory 40% slower.
    FleetModelMachine other;
    // Each pair is a cache's size in KiB and its latency in ns. Memory keeps the model's default,
    // so the kinds differ in their caches alone.
    other.caches = {{48, 0.8}, {1024, 4.4}, {16384, 18}};
    // One generator runs through all the machines, so each gets noise of its own. The fixed seed
    // repeats the sequence, and adding or reordering model_run calls changes the noise of every
    // later machine.
    std::mt19937_64 random(21);
    std::vector<std::string> runs;
    for (size_t i = 0; i < 20; ++i) {
        FleetModelMachine machine = i < 12 ? FleetModelMachine{} : other;
        // Index 15 is node16, the fourth machine of the second kind.
        if (i == 15)
            machine.memory_ns *= 1.4;
        runs.push_back(model_run(machine, 0.02, random));
    }
    std::vector<std::string> files = fleet_files(runs);
    ProcessResult result = report(with({"--fleet", "--fail-on-outliers"}, files));
    EXPECT_EQ(result.exit_status, 1) << result.out;
    std::vector<std::string> lines = lines_of(result.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(
        lines[1].rfind("kinds: 2 by cache shape, each judged on its own band: 12 like node01 (L1 32K ", 0),
        0u)
        << lines[1];
    EXPECT_NE(lines[1].find("; 8 like node13 (L1 48K 0."), std::string::npos) << lines[1];
    // Exactly one name: the other seven machines of the second kind differ from the first twelve
    // in every cache, and would be named too if all twenty shared one band.
    EXPECT_EQ(named_lines(result.out), std::vector<std::string>{"node16"});
    EXPECT_NE(result.out.find("\nkind 2: 8 like node13 ("), std::string::npos);
    ProcessResult json = report(with({"--fleet", "--format", "json"}, files));
    JsonRead read = read_json(json.out);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.value["kinds"].items.size(), 2u);
    EXPECT_EQ(read.value["kinds"][1]["machines"].number, 8);
    // Kinds are numbered from 1 in the output but indexed from 0 in the JSON array, so kind 2 is
    // kinds[1], the eight machines checked above.
    EXPECT_EQ(read.value["named"][0]["kind"].number, 2);
}

TEST_F(FleetCommand, EachKindsMachinesAreCountedAndComparedWithTheirOwnKind)
{
    // 12 machines of the model, 8 of another part (L1 48K at 0.8 ns), and 2
    // of a third shape (L1 at 1.6 ns), too few for a kind, that join the
    // nearest: each kind counts all its machines, and each machine's ratio
    // is to its own kind's median.
    FleetModelMachine other, third;
    other.caches = {{48, 0.8}, {1024, 4.4}, {16384, 18}};
    third.caches = {{32, 1.6}, {1024, 4.8}, {32768, 21}};
    std::mt19937_64 random(22);
    std::vector<std::string> runs;
    // Indices 0 to 11 are the model, 12 to 19 the second part, and 20 and 21 the third shape.
    for (size_t i = 0; i < 22; ++i)
        runs.push_back(model_run(i < 12 ? FleetModelMachine{} : i < 20 ? other : third, 0.02, random));
    std::vector<std::string> files = fleet_files(runs);
    ProcessResult json = report(with({"--fleet", "--format", "json"}, files));
    ASSERT_EQ(json.exit_status, 0) << json.err;
    JsonRead read = read_json(json.out);
    ASSERT_EQ(read.error, "") << json.out;
    const JsonValue& kinds = read.value["kinds"];
    ASSERT_EQ(kinds.items.size(), 2u);
    // Sums are compared because the test does not settle which kind the two odd machines join. All
    // 22 must be counted somewhere, while only 20 have the shape of their kind.
    EXPECT_EQ(kinds[0]["machines"].number + kinds[1]["machines"].number, 22);
    EXPECT_EQ(kinds[0]["of_its_shape"].number + kinds[1]["of_its_shape"].number, 20);  // the two joined
    ProcessResult text = report(with({"--fleet"}, files));
    // at throws when the report has no second line, where plain indexing would be undefined.
    const std::string line = lines_of(text.out).at(1);
    for (size_t k = 0; k < 2; ++k) {
        // The cast to int matters: to_string of a double would give "12.000000", which the text
        // report does not contain.
        const std::string count = std::to_string(static_cast<int>(kinds[k]["machines"].number)) + " like ";
        EXPECT_NE(line.find(count), std::string::npos) << line;
    }
    // node13, of the second kind: its L1 at the second kind's median.
    const JsonValue& levels = read.value["levels"]["series"][12]["levels"];
    ASSERT_FALSE(levels.items.empty());
    EXPECT_EQ(levels[0]["level"].text, "L1");
    // The margin leaves room for the 2% noise but not for the wrong kind: 0.8 ns against the
    // roughly 1.1 ns of the model's L1 would give about 0.73.
    EXPECT_NEAR(levels[0]["ratio"].number, 1, 0.08);
}
