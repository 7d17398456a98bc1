// The commands latladder-report suggests, pasted as a user pastes them: in
// a folder that already holds the files they name, with the programs in a
// folder whose name has a space, run by sh. Stand-ins take the ladders'
// place (a recorded run of each page size) and taskset's (it runs the
// command it is given): nothing there already may change.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

const std::string kSmall = std::string(TEST_DATA_DIR) + "/epyc-f23-4k-pages.csv";
const std::string kHuge = std::string(TEST_DATA_DIR) + "/epyc-f23-huge-pages.csv";
const std::string kOther = std::string(TEST_DATA_DIR) + "/epyc-f26-huge-pages.csv";

class PastedHints : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        std::filesystem::create_directories(folder_ / "my build");
        std::filesystem::create_directories(folder_ / "bin");
#ifdef LATLADDER_CHILD_EMULATOR
        // A program of another processor, started by sh through its
        // emulator under the name it was invoked by.
        script("my build/latladder-report",
               std::string("exec ") + LATLADDER_CHILD_EMULATOR + " -0 \"$0\" '" + REPORT_BIN + "' \"$@\"");
#else
        std::filesystem::create_symlink(REPORT_BIN, folder_ / "my build" / "latladder-report");
#endif
        script("my build/latladder", "cat '" + kSmall + "'");
        script("my build/latladder-huge", "cat '" + kHuge + "'");
        script("bin/taskset", "[ \"$1\" = -c ] || exit 64; shift 2; exec \"$@\"");
    }

    void script(const std::string& name, const std::string& body)
    {
        std::string path = file(name, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }

    // The report run from the folder as "my build/latladder-report ARGS".
    ProcessResult report(std::vector<std::string> args)
    {
        args.insert(args.begin(), "my build/latladder-report");
        ProcessOptions options;
        options.working_directory = folder_.string();
        return run_process(args, options);
    }

    // Each file of the folder and what it holds.
    std::map<std::string, std::string> files_here() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = read(entry.path().string());
        return files;
    }

    // `commands` run by sh in the folder, the quiet core N taken as 0.
    ProcessResult paste(std::string commands)
    {
        for (size_t at = commands.find("-c N "); at != std::string::npos; at = commands.find("-c N ", at))
            commands.replace(at, 5, "-c 0 ");
        ProcessOptions options;
        options.working_directory = folder_.string();
        const char* path = std::getenv("PATH");
        options.env = {{"PATH", (folder_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}};
        return run_process({"/bin/sh", "-c", commands}, options);
    }

    // The report's last line: its hint, after what memory's row holds.
    static std::string hint(const ProcessResult& run)
    {
        std::string out = run.out;
        size_t end = out.find_last_not_of('\n');
        size_t start = out.rfind('\n', end);
        std::string line = out.substr(start + 1, end - start);
        const std::string after = "memory's own latency needs a run on huge pages as well: ";
        size_t at = line.find(after);
        return at == std::string::npos ? std::string() : line.substr(at + after.size());
    }

    // The text between `from` and `to` in `text` ("" where either is missing).
    static std::string between(const std::string& text, const std::string& from, const std::string& to)
    {
        size_t start = text.find(from);
        if (start == std::string::npos)
            return "";
        start += from.size();
        size_t end = to.empty() ? text.size() : text.find(to, start);
        return end == std::string::npos ? "" : text.substr(start, end - start);
    }
};

}  // namespace

TEST_F(PastedHints, AHugePageRunBesideAnEarlierPairWritesANewFile)
{
    // Two earlier huge-page runs, of another machine, beside this one's
    // 4 KiB run.
    file("run.csv", read(kSmall));
    file("huge.csv", read(kOther));
    file("huge-2.csv", read(kOther));
    ProcessResult run = report({"--cache-sizes", "32K,512K,8M", "run.csv"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string advice = hint(run);
    const std::string ladder = between(advice, "", " (N a quiet core");
    const std::string pair = between(advice, "), then ", "");
    ASSERT_NE(ladder, "") << run.out;
    ASSERT_NE(pair, "") << run.out;
    EXPECT_EQ(ladder, "taskset -c N 'my build/latladder-huge' </dev/null | tee huge-3.csv");

    const std::map<std::string, std::string> before = files_here();
    ProcessResult pasted = paste(ladder + " >/dev/null && " + pair);
    ASSERT_EQ(pasted.exit_status, 0) << pasted.err;
    std::map<std::string, std::string> after = files_here();
    EXPECT_EQ(after.at("huge-3.csv"), read(kHuge));
    after.erase("huge-3.csv");
    EXPECT_EQ(after, before) << "a file that was there changed";
    EXPECT_NE(pasted.out.find("run vs huge-3"), std::string::npos) << pasted.out;
    EXPECT_NE(pasted.out.find("memory row of huge-3 is memory's own latency"), std::string::npos)
        << pasted.out;
}

TEST_F(PastedHints, ARefusedPairsNewRunsGoBesideTheRunsThereAre)
{
    file("4k.csv", read(kSmall));
    file("4k-2.csv", read(kSmall));  // a repeat, not given this time
    file("other.csv", read(kOther));
    ProcessResult run = report({"4k.csv", "other.csv", "--huge-pages", "other"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string advice = hint(run);
    const std::string ladders = between(advice, "quiet core N: ", "; then merge them");
    const std::string merge = between(advice, "with the runs there are: ", "");
    ASSERT_NE(ladders, "") << run.out;
    ASSERT_NE(merge, "") << run.out;
    EXPECT_NE(ladders.find("| tee 4k-3.csv"), std::string::npos) << ladders;
    EXPECT_NE(ladders.find("| tee other-2.csv"), std::string::npos) << ladders;

    const std::map<std::string, std::string> before = files_here();
    std::string quiet = ladders;
    for (size_t at = quiet.find(';'); at != std::string::npos; at = quiet.find(';', at + 12))
        quiet.replace(at, 1, " >/dev/null;");
    ProcessResult pasted = paste(quiet + " >/dev/null && " + merge);
    ASSERT_EQ(pasted.exit_status, 0) << pasted.err;
    std::map<std::string, std::string> after = files_here();
    EXPECT_EQ(after.at("4k-3.csv"), read(kSmall));
    EXPECT_EQ(after.at("other-2.csv"), read(kHuge));
    after.erase("4k-3.csv");
    after.erase("other-2.csv");
    EXPECT_EQ(after, before) << "a file that was there changed";
    EXPECT_NE(pasted.out.find("4k vs other"), std::string::npos) << pasted.out;
}

TEST_F(PastedHints, AHugePageRunGivenUnmarkedIsMarkedByTheCommand)
{
    file("4k pages.csv", read(kSmall));
    file("huge.csv", read(kHuge));
    ProcessResult run = report({"4k pages.csv", "huge.csv"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string mark = between(hint(run), "rather than make one: ", "");
    ASSERT_NE(mark, "") << run.out;
    EXPECT_EQ(mark, "'my build/latladder-report' '4k pages.csv' huge.csv --huge-pages huge");

    const std::map<std::string, std::string> before = files_here();
    ProcessResult pasted = paste(mark);
    ASSERT_EQ(pasted.exit_status, 0) << pasted.err;
    EXPECT_EQ(files_here(), before);
    EXPECT_NE(pasted.out.find("4k pages vs huge"), std::string::npos) << pasted.out;
}
