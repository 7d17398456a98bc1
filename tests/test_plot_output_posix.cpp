// latladder-plot as a user runs it, where POSIX systems differ from others:
// device nodes, FIFOs, symbolic and hard links, modes and owners, signals,
// resource limits, file names that are any bytes; and a browser, which
// draws the chart.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "exec_program.h"
#include "results/result_file.h"
#include "scratch_folder.h"
#include "run_process.h"

namespace fs = std::filesystem;

namespace {

// How to start latladder-plot beyond what run_process offers.
struct Launch {
    // launch() puts PLOT_BIN in front of these, so the first entry here becomes argv[1] of the
    // program.
    std::vector<std::string> args;  // after the program's name
    // Reading the default ends at once, so a run that takes "-" as its input does not wait on the
    // test's own standard input.
    std::string stdin_path = "/dev/null";
    std::string stdout_path = "/dev/null";  // "" for a closed standard output
    int stdout_fd = -1;                     // else standard output is this descriptor
    // In bytes, set as both the soft and the hard limit. RLIM_INFINITY leaves the inherited limit
    // and the handling of SIGXFSZ alone.
    rlim_t file_size_limit = RLIM_INFINITY;
    int pending_signal = 0;  // blocked, and already sent, when the program starts
    int ignored_signal = 0;  // ignored when the program starts
};

// How a launched run ended. An exit fills exit_status and leaves signal at 0; a killing signal
// fills signal and leaves exit_status at -1. Standard output is not captured: a test looks at the
// file or descriptor it passed in.
struct Ended {
    int exit_status = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string err;
};

bool is_character_device(const char* path)
{
    // lstat, not stat: a symbolic link put in the device's place must not pass for the device it
    // leads to. A path that is gone gives false.
    struct stat status {};
    return lstat(path, &status) == 0 && S_ISCHR(status.st_mode);
}

// Should a run have replaced a device node after all, put it back.
void keep_device(const char* path, unsigned minor)
{
    // Making a device node takes root, so for another user this does nothing. A node that is still
    // a device is left untouched.
    if (!is_character_device(path) && geteuid() == 0) {
        unlink(path);
        // Major 1 is Linux's group of memory devices, in which minor 3 is null and minor 7 is
        // full.
        mknod(path, S_IFCHR | 0666, makedev(1, minor));
        // mknod's mode goes through the umask (with 022, 0666 becomes 0644), chmod's does not.
        // Without this step other users could not write to the device.
        chmod(path, 0666);
    }
}

// Fixture with two ways to run the program: plot(), for tests that need its output or
// ProcessOptions, and launch(), for what a Launch describes. Tests compare entries() with the
// exact names they expect, so whatever a test or helper puts in folder_ has to be removed or
// listed.
class PlotOutput : public PlotFolder {
protected:
    void TearDown() override
    {
        // GoogleTest calls TearDown after a failed assertion too, so a run that replaced a device
        // does not spoil it for the tests after this one.
        keep_device("/dev/null", 3);
        keep_device("/dev/full", 7);
        PlotFolder::TearDown();
    }

    // Names directly in the folder, hidden ones included, so a leftover temporary file shows up
    // whatever it is called. They are sorted because directory_iterator promises no order.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool well_formed(const std::string& path)
    {
        return run_process({"/usr/bin/xmllint", "--noout", path}).exit_status == 0;
    }
    // Forks, sets up descriptors, limits and signals in the child, then starts the program there;
    // the parent waits, collects the messages and returns. The set-up is done in the child because
    // it would otherwise change the test process itself.
    Ended launch(const Launch& how)
    {
        // Everything the child needs is made before fork.
        std::vector<std::string> argv = how.args;
        argv.insert(argv.begin(), PLOT_BIN);
        // Messages go to a file rather than a pipe, so the parent can wait for the end first and
        // read afterwards without the child blocking on a full pipe.
        std::string err_path = (folder_ / "stderr.txt").string();

        pid_t pid = fork();
        if (pid == 0) {
            int in = open(how.stdin_path.c_str(), O_RDONLY);
            dup2(in, 0);
            close(in);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            close(err);
            // open() returns the lowest free descriptor. With 0 and 2 in use, closing 1 first
            // makes the open below land on standard output; with an empty path nothing is opened,
            // and the program starts with descriptor 1 closed.
            close(1);
            if (how.stdout_fd >= 0)
                dup2(how.stdout_fd, 1);
            else if (!how.stdout_path.empty())
                open(how.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);  // takes fd 1
            // The limit holds for every regular file the program writes: standard output, a
            // temporary file, and stderr.txt as well, whose messages therefore have to stay
            // shorter than the limit.
            if (how.file_size_limit != RLIM_INFINITY) {
                rlimit limit{how.file_size_limit, how.file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
                // By default SIGXFSZ ends the process at the limit. An ignored signal stays
                // ignored across exec, so the program sees a failing write it can report.
                signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
            }
            if (how.ignored_signal != 0)
                signal(how.ignored_signal, SIG_IGN);
            if (how.pending_signal != 0) {
                sigset_t blocked;
                sigemptyset(&blocked);
                sigaddset(&blocked, how.pending_signal);
                // Must come before raise: an unblocked signal would end the child before exec, and
                // the parent would see the expected signal from a program that had not run. The
                // blocked mask is inherited across exec, so the signal waits until the program
                // unblocks it.
                sigprocmask(SIG_BLOCK, &blocked, nullptr);
                raise(how.pending_signal);  // stays pending through execv
            }
            exec_program(argv);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        Ended ended;
        if (WIFEXITED(status))
            ended.exit_status = WEXITSTATUS(status);
        if (WIFSIGNALED(status))
            ended.signal = WTERMSIG(status);
        ended.err = read(err_path);
        // Removed before returning, so that entries() shows what the program left and not this
        // helper's file.
        fs::remove(err_path);
        return ended;
    }
};

}  // namespace

TEST_F(PlotOutput, DevicesAreWrittenToAndStayDevices)
{
    ProcessResult null_run = plot({"-o", "/dev/null", kRealRun});
    EXPECT_EQ(null_run.exit_status, 0) << null_run.err;
    EXPECT_EQ(null_run.err, "");
    // Exit status 0 alone proves little: a program that renames a finished file over its target
    // would succeed too, and leave a regular file here.
    EXPECT_TRUE(is_character_device("/dev/null"));

    // /dev/full can be opened, but writes to it fail with ENOSPC, so the error comes from writing
    // and not from opening.
    ProcessResult full_run = plot({"-o", "/dev/full", kRealRun});
    EXPECT_EQ(full_run.exit_status, 2);
    EXPECT_EQ(full_run.err, "latladder-plot: cannot write /dev/full: No space left on device\n");
    EXPECT_TRUE(is_character_device("/dev/full"));

    // Standard output by its name, be it a pipe or a file.
    ProcessResult piped = plot({"-o", "/dev/stdout", kRealRun});
    EXPECT_EQ(piped.exit_status, 0) << piped.err;
    EXPECT_TRUE(piped.out.starts_with("<?xml")) << piped.out.substr(0, 100);
    ProcessOptions to_file;
    to_file.stdout_path = (folder_ / "redirected.svg").string();
    ProcessResult redirected = plot({"-o", "/dev/stdout", kRealRun}, to_file);
    EXPECT_EQ(redirected.exit_status, 0) << redirected.err;
    EXPECT_TRUE(well_formed(to_file.stdout_path));
}

TEST_F(PlotOutput, StandardOutputByNameIsWrittenThroughEvenWhenItsFileIsGone)
{
    // /dev/stdout leads to /proc/self/fd/1, whose text names no file once
    // the file is removed: the chart goes to the open file all the same.
    std::string path = (folder_ / "removed.svg").string();
    // Open for reading as well, because after the unlink below this descriptor is the way back to
    // what was written.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
    Launch how;
    how.args = {"-o", "/dev/stdout", kRealRun};
    how.stdout_fd = fd;
    Ended run = launch(how);
    std::string written(65536, '\0');
    // pread reads from offset 0 whatever the file offset is. That offset is shared with the
    // child's descriptor 1, so after the program's writes a plain read would start at the end and
    // return nothing.
    ssize_t n = pread(fd, written.data(), written.size(), 0);
    close(fd);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Stops the test before a result of -1 is turned into a huge size below.
    ASSERT_GT(n, 0);
    written.resize(static_cast<size_t>(n));
    EXPECT_TRUE(written.starts_with("<?xml")) << written.substr(0, 100);
    // Catches a chart put under the name the link's text shows, which for an unlinked file is the
    // old path with " (deleted)" added. The message is evaluated on failure, when there is a first
    // entry to show.
    EXPECT_TRUE(entries().empty()) << entries()[0];
}

TEST_F(PlotOutput, AFifoIsWrittenToAndStaysAFifo)
{
    // The test holds the reading end open; the chart fits in the FIFO's
    // buffer, so the run ends before the test reads it.
    std::string fifo = (folder_ / "chart.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A blocking open for reading would wait for a writer that starts later. With this end already
    // open, the program's open for writing does not wait either.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ProcessResult run = plot({"-o", fifo, kRealRun});
    std::string received;
    char buffer[4096];
    ssize_t n;
    // The leading :: picks the system call, since the plain name finds the fixture's read(path).
    // The run has closed its end by now, so the loop takes what is buffered and then gets 0.
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
        received.append(buffer, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    struct stat after {};
    ASSERT_EQ(lstat(fifo.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_TRUE(received.starts_with("<?xml")) << received.substr(0, 100);
    EXPECT_TRUE(well_formed(file("received.svg", received)));
}

TEST_F(PlotOutput, ASymbolicLinkStaysALinkAndTheFileItLeadsToIsReplaced)
{
    fs::create_directories(folder_ / "charts");
    file("charts/latency.svg", "old");
    // link.svg -> charts/hop.svg -> latency.svg (relative to charts/)
    fs::create_symlink("latency.svg", folder_ / "charts" / "hop.svg");
    fs::create_symlink("charts/hop.svg", folder_ / "link.svg");
    // The file this leads to does not exist yet, so following the link has to create it.
    fs::create_symlink("charts/new.svg", folder_ / "dangling.svg");
    struct Case {
        std::string out;
        std::string written;
    };
    for (const Case& c : {Case{"link.svg", "charts/latency.svg"}, Case{"dangling.svg", "charts/new.svg"}}) {
        ProcessResult run = plot({"-o", (folder_ / c.out).string(), kRealRun});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / c.out))) << c.out;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / c.written))) << c.written;
        EXPECT_TRUE(read((folder_ / c.written).string()).starts_with("<?xml")) << c.written;
    }
    // Being a link still is not enough: each link must also keep its text, or one could have been
    // pointed straight at the new chart unnoticed.
    EXPECT_EQ(fs::read_symlink(folder_ / "link.svg"), "charts/hop.svg");
    EXPECT_EQ(fs::read_symlink(folder_ / "charts" / "hop.svg"), "latency.svg");
    // Both folders are listed in full, because a temporary file could have been left beside the
    // link or beside the file it leads to.
    EXPECT_EQ(entries(), (std::vector<std::string>{"charts", "dangling.svg", "link.svg"}));
    std::vector<std::string> charts;
    for (const auto& entry : fs::directory_iterator(folder_ / "charts"))
        charts.push_back(entry.path().filename().string());
    std::sort(charts.begin(), charts.end());
    EXPECT_EQ(charts, (std::vector<std::string>{"hop.svg", "latency.svg", "new.svg"}));
}

TEST_F(PlotOutput, OutThatIsAnInputByAnotherNameIsRefused)
{
    const std::string measured = read(kRealRun);
    // A copy of kRealRun: the same bytes in a different file. In the first case below both are
    // inputs and the message must name the copy, so comparing contents would not do. In the last
    // case the input has no name at all, just an open descriptor.
    std::string run_csv = file("run.csv", measured);
    fs::create_hard_link(run_csv, folder_ / "hard.svg");
    fs::create_symlink("run.csv", folder_ / "soft.svg");
    struct Case {
        std::string out;
        std::vector<std::string> inputs;
        std::string stdin_path;
        std::string named;  // the input the message names
    };
    const std::vector<Case> cases = {
        {(folder_ / "hard.svg").string(), {kRealRun, run_csv}, "/dev/null", run_csv},
        {(folder_ / "soft.svg").string(), {run_csv}, "/dev/null", run_csv},
        {run_csv, {"-"}, run_csv, "<stdin>"},
    };
    for (const Case& c : cases) {
        Launch how;
        how.args = {"-o", c.out};
        how.args.insert(how.args.end(), c.inputs.begin(), c.inputs.end());
        how.stdin_path = c.stdin_path;
        Ended run = launch(how);
        EXPECT_EQ(run.exit_status, 2) << c.out;
        EXPECT_EQ(run.err,
                  "latladder-plot: cannot write the chart to " + c.out + ": it is the input file " + c.named
                      + "\n");
        // The refusal has to come before the output is opened for writing; truncating it first
        // would already have emptied the input.
        EXPECT_EQ(read(run_csv), measured) << c.out;
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"hard.svg", "run.csv", "soft.svg"}));
}

TEST_F(PlotOutput, TheReplacedFileKeepsItsModeOwnerAndGroup)
{
    std::string out = (folder_ / "chart.svg").string();
    const bool root = geteuid() == 0;
    // 0444 denies writing even to the owner, so it shows that replacing the file does not depend
    // on write permission for it. 02750 adds the set-group-ID bit.
    for (mode_t mode : {0600, 0640, 0444, 0755, 02750}) {
        file("chart.svg", "old");
        // Giving a file to another user takes root; other users test the mode alone.
        if (root) {
            ASSERT_EQ(chown(out.c_str(), 1234, 4321), 0);  // before chmod: chown clears set-group-ID
        }
        ASSERT_EQ(chmod(out.c_str(), mode), 0);
        ProcessResult run = plot({"-o", out, kRealRun});
        ASSERT_EQ(run.exit_status, 0) << run.err;
        struct stat after {};
        ASSERT_EQ(stat(out.c_str(), &after), 0);
        // 07777 strips the file type from st_mode. Root must find the whole mode again, another
        // user the permission bits: 02750 is then expected as 0750.
        EXPECT_EQ(after.st_mode & 07777, root ? mode : mode & 0777) << std::oct << mode;
        if (root) {
            EXPECT_EQ(after.st_uid, 1234u);
            EXPECT_EQ(after.st_gid, 4321u);
        }
        EXPECT_TRUE(read(out).starts_with("<?xml"));
        // Cleared for the next round, where a user other than root could not write "old" into a
        // file left at 0444.
        fs::remove(out);
    }
    // A new file gets the mode the umask leaves.
    mode_t mask = umask(022);
    ProcessResult fresh = plot({"-o", out, kRealRun});
    // The umask belongs to the whole test process, so it is restored before an assertion can leave
    // the test. The run inherited 022, and 0666 without those bits is the 0644 expected below.
    umask(mask);
    ASSERT_EQ(fresh.exit_status, 0) << fresh.err;
    struct stat created {};
    ASSERT_EQ(stat(out.c_str(), &created), 0);
    EXPECT_EQ(created.st_mode & 07777, 0644u);
    EXPECT_EQ(entries(), std::vector<std::string>{"chart.svg"});
}

TEST_F(PlotOutput, ASignalDuringTheWriteRemovesTheTemporaryFile)
{
    // The signal is sent before the program starts, and held back until it
    // lets the signal in: once the temporary file exists.
    std::string out = file("chart.svg", "old");
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        Launch how;
        how.args = {"-o", out, kRealRun};
        how.pending_signal = signal_number;
        Ended run = launch(how);
        // The program has to end by the signal itself, so that whoever started it can tell. An
        // exit with a status of its own would leave signal at 0, and so would a run that did not
        // unblock the signal.
        EXPECT_EQ(run.signal, signal_number) << run.err;
        EXPECT_EQ(read(out), "old") << signal_number;
        EXPECT_EQ(entries(), std::vector<std::string>{"chart.svg"}) << signal_number;
    }
    // Started to ignore hangups (as by nohup), it goes on through one.
    Launch nohup;
    nohup.args = {"-o", out, kRealRun};
    // launch() sets this before it raises the signal, so the hangup is already ignored when the
    // program could let it in.
    nohup.ignored_signal = SIGHUP;
    nohup.pending_signal = SIGHUP;
    Ended run = launch(nohup);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(read(out).starts_with("<?xml"));
    EXPECT_EQ(entries(), std::vector<std::string>{"chart.svg"});
}

TEST_F(PlotOutput, NamesUpToTheFileSystemsLimitWork)
{
    long limit = pathconf(folder_.c_str(), _PC_NAME_MAX);
    ASSERT_GE(limit, 255);
    std::vector<std::string> names;
    // 248 to 255 bytes, the last being 251 times "n" and ".svg". A temporary name made by
    // lengthening the target's would not fit: seven more characters turn 249 into 256.
    for (size_t length = 248; length <= 255; ++length)
        names.push_back(std::string(length - 4, 'n') + ".svg");
    for (const std::string& name : names) {
        std::string out = (folder_ / name).string();
        for (int time = 0; time < 2; ++time) {  // created, then replaced
            ProcessResult run = plot({"-o", out, kRealRun});
            ASSERT_EQ(run.exit_status, 0) << name.size() << ": " << run.err;
            EXPECT_TRUE(read(out).starts_with("<?xml"));
            EXPECT_EQ(entries(), std::vector<std::string>{name}) << name.size();
        }
        // Each length starts from an empty folder, so that its first run creates the file and
        // entries() holds one name.
        fs::remove(out);
    }
}

TEST_F(PlotOutput, EndlessInputIsRefusedAtTheLimit)
{
    // A device reports no useful size, so the limit has to be applied to the bytes as they are
    // read; otherwise this run would not end.
    ProcessResult run = plot({"/dev/zero"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, "latladder-plot: /dev/zero: larger than 16 MiB, not a latladder result file\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(PlotOutput, ABadFileIsRefusedInLittleMemoryAndRunningOutOfItIsReported)
{
#ifdef LATLADDER_SANITIZE
    GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#endif
    if (!process_memory_limit_enforced())
        GTEST_SKIP() << "this system does not hold a program to a memory limit";
    // A file of 16 MiB, nearly all empty lines: refused at its second line
    // within 128 MiB of address space (a table of its lines needs 256 MiB;
    // the libraries PNG charts are drawn with take some 70 MiB of it).
    std::string empty_lines = "Region,Latency (ns)\n";
    // One byte short of 16 MiB, 16777215 in all, so the file is not refused for its size and the
    // second line decides. The table of lines mentioned above comes to 16 bytes for each of some
    // 16 million lines.
    empty_lines.resize((size_t{16} << 20) - 1, '\n');
    std::string bad = file("empty-lines.csv", empty_lines);
    ProcessOptions little;
    little.address_space_limit = 128ul << 20;
    ProcessResult refused = plot({bad}, little);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.err, "latladder-plot: " + bad + ":2: expected REGION,LATENCY\n");

    // A million results, in files of as many as a file may hold, do not fit:
    // a message and status 2, not an abort.
    std::string many = "Region,Latency (ns)\n";
    // Regions count up from 1, so no file is refused for a repeated or unordered region before
    // memory runs out.
    for (size_t i = 0; i < kMostResults; ++i)
        many += std::to_string(i + 1) + ",1\n";
    std::vector<std::string> files;
    files.reserve(10);
    for (int i = 0; i < 10; ++i)
        files.push_back(file("many-" + std::to_string(i) + ".csv", many));
    ProcessResult out_of_memory = plot(files, little);
    // An allocation failure nobody catches would end the program with SIGABRT, which would show
    // here.
    EXPECT_EQ(out_of_memory.signal, 0);
    EXPECT_EQ(out_of_memory.exit_status, 2);
    EXPECT_EQ(out_of_memory.err, "latladder-plot: out of memory\n");
}

TEST_F(PlotOutput, HelpOrVersionThatCannotBeWrittenIsAFailure)
{
    struct Case {
        std::string option, stdout_path, message;
    };
    const std::vector<Case> cases = {
        {"--help", "/dev/full", "No space left on device"},
        {"--version", "/dev/full", "No space left on device"},
        {"--help", "", "Bad file descriptor"},
        {"--version", "", "Bad file descriptor"},
    };
    // The two outputs fail differently: /dev/full takes the open and refuses the write, while an
    // empty path leaves no descriptor to write to. Text this short may sit in a buffer, so the
    // failure may not show before the final flush.
    for (const Case& c : cases) {
        Launch how;
        how.args = {c.option};
        how.stdout_path = c.stdout_path;
        Ended run = launch(how);
        EXPECT_EQ(run.exit_status, 2) << c.option << " " << c.stdout_path;
        EXPECT_EQ(run.err, "latladder-plot: cannot write to standard output: " + c.message + "\n");
    }
    EXPECT_TRUE(is_character_device("/dev/full"));
}

TEST_F(PlotOutput, AWriteThatFailsMidwayLeavesPartOnStandardOutputAndOutAsItWas)
{
    // What the manual says of status 2: past a limit of 4096 bytes a write fails.
    std::string full = plot({kRealRun}).out;
    // Guarantees that a limit of 4096 falls inside the chart with more than half still to come; a
    // shorter chart could be written whole and test nothing.
    ASSERT_GT(full.size(), 8192u);
    std::string stdout_path = (folder_ / "stdout.svg").string();
    Launch to_stdout;
    to_stdout.args = {kRealRun};
    to_stdout.stdout_path = stdout_path;
    to_stdout.file_size_limit = 4096;
    Ended part = launch(to_stdout);
    EXPECT_EQ(part.exit_status, 2);
    EXPECT_EQ(part.err, "latladder-plot: cannot write to standard output: File too large\n");
    // Standard output cannot be taken back, so the part that fitted stays: exactly the first 4096
    // bytes of the complete chart.
    EXPECT_EQ(read(stdout_path), full.substr(0, 4096));
    fs::remove(stdout_path);

    std::string out = file("chart.svg", "old");
    Launch to_out;
    to_out.args = {"-o", out, kRealRun};
    to_out.file_size_limit = 4096;
    Ended none = launch(to_out);
    EXPECT_EQ(none.exit_status, 2);
    EXPECT_EQ(none.err, "latladder-plot: cannot write " + out + ": File too large\n");
    // With -o the same limit must strike before the old file is touched, so nothing of the partial
    // chart appears under its name.
    EXPECT_EQ(read(out), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"chart.svg"});
}

TEST_F(PlotOutput, AFileNameThatIsNoUtf8MakesAWellFormedLegend)
{
    // Neither byte is valid UTF-8 here: E9 would need two continuation bytes but is followed by
    // "-", and FF does not occur in UTF-8.
    std::string latin1 = file("caf\xE9-\xFF.csv", read(kRealRun));
    std::string out = (folder_ / "chart.svg").string();
    ProcessResult run = plot({"-o", out, latin1});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(well_formed(out));
    // The doubled backslashes stand for single ones in the chart, so each bad byte appears as four
    // plain characters.
    EXPECT_NE(read(out).find(">caf\\xe9-\\xff<"), std::string::npos) << "a name shown as messages show it";
}

TEST_F(PlotOutput, ArgumentsThatAreNoUtf8GiveAWellFormedChart)
{
    ProcessResult run =
        plot({"--title", "caf\xE9 \xED\xA0\x80 \xEF\xBF\xBF", "--label", "\xC3(\x01)", kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(well_formed(file("chart.svg", run.out)));
    // In the title E9 becomes U+FFFD. ED A0 80 (an encoded surrogate) and EF BF BF (U+FFFF, not
    // allowed in XML) leave nothing, so the two spaces that stood before them meet.
    EXPECT_NE(run.out.find(">caf\xEF\xBF\xBD  <"), std::string::npos);
    // A label is escaped instead of replaced: C3 lacks its continuation byte, and 01 is a control
    // character XML 1.0 does not allow.
    EXPECT_NE(run.out.find(">\\xc3(\\x01)<"), std::string::npos) << "a name shown as messages show it";
}

TEST_F(PlotOutput, NamesThatWouldLookAlikeOrReorderTheLegendAreEscaped)
{
    // "ab" with a zero-width space in it, and one with a right-to-left
    // override, which would turn the rest of its legend entry round.
    ProcessResult run = plot({"--label", "a\u200Bb", "--label", "ab\u202E.", kRealRun, kRealRun});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(well_formed(file("chart.svg", run.out)));
    EXPECT_NE(run.out.find(">a\\u200bb<"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(">ab\\u202e.<"), std::string::npos) << run.out;
    // Searches the whole document, so the raw characters may not survive outside the legend
    // either.
    EXPECT_EQ(run.out.find("\u200B"), std::string::npos);
    EXPECT_EQ(run.out.find("\u202E"), std::string::npos);
}

TEST_F(PlotOutput, ABrowserDrawsTheSeries)
{
    std::string chromium;
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(candidate, X_OK) == 0)
            chromium = candidate;
    if (chromium.empty() || access("/usr/bin/pngtopnm", X_OK) != 0)
        GTEST_SKIP() << "needs chromium and pngtopnm (netpbm); .ci/run installs them";

    std::string svg_path = (folder_ / "chart.svg").string();
    ASSERT_EQ(plot({"-o", svg_path, kRealRun}).exit_status, 0);
    std::string png = (folder_ / "chart.png").string();
    std::vector<std::string> argv = {
        chromium,
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--user-data-dir=" + (folder_ / "profile").string(),
        "--hide-scrollbars",
        "--window-size=900,540",
        "--screenshot=" + png,
        "file://" + svg_path,
    };
    // Goes in at index 1, right behind the program's own path.
    if (geteuid() == 0)  // chromium refuses to start as root without it
        argv.insert(argv.begin() + 1, "--no-sandbox");
    ProcessResult browser = run_process(argv);
    // The picture is what counts, so its existence is checked and not the browser's exit status.
    ASSERT_TRUE(fs::exists(png)) << browser.err;

    ProcessResult ppm = run_process({"/usr/bin/pngtopnm", png});
    ASSERT_EQ(ppm.exit_status, 0) << ppm.err;
    // P6 <width> <height> <max>\n then RGB bytes.
    std::istringstream header(ppm.out);
    std::string magic;
    int width = 0, height = 0, max = 0;
    header >> magic >> width >> height >> max;
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(max, 255);
    // Reading max stops on the single whitespace byte after it, and the 1 steps over that. For
    // "P6\n900 540\n255\n" tellg() is 14 and the pixels start at 15.
    size_t offset = static_cast<size_t>(header.tellg()) + 1;
    // Three bytes a pixel: 900 by 540 makes 1458000 after the header. A wrong offset or a cut
    // picture fails here, before the pixels are counted.
    ASSERT_EQ(ppm.out.size(), offset + static_cast<size_t>(width) * height * 3);

    // The first series is drawn in #0072b2.
    size_t series_pixels = 0, white_pixels = 0;
    for (size_t at = offset; at + 2 < ppm.out.size(); at += 3) {
        // char may be signed, and a byte such as 0xb2 would then come out as -78; the cast keeps
        // it at 178.
        int r = static_cast<unsigned char>(ppm.out[at]);
        int g = static_cast<unsigned char>(ppm.out[at + 1]);
        int b = static_cast<unsigned char>(ppm.out[at + 2]);
        // Allows for blended edges: red up to 23, green 91 to 137, blue 155 to 201.
        if (std::abs(r - 0x00) < 24 && std::abs(g - 0x72) < 24 && std::abs(b - 0xb2) < 24)
            ++series_pixels;
        if (r == 255 && g == 255 && b == 255)
            ++white_pixels;
    }
    EXPECT_GT(series_pixels, 500u) << "the series is not in the picture";
    // Together with the count above this tells a drawn chart from a blank page, which has the
    // white but not the series, and from a picture that is mostly something else.
    EXPECT_GT(white_pixels, static_cast<size_t>(width) * height / 2);
}

TEST_F(PlotOutput, NoChartIsWrittenToATerminal)
{
    // A terminal of the test's own: the program's standard output is its
    // other end, what it writes there is read back here.
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0) << "no pseudo-terminal here";
    ASSERT_EQ(grantpt(terminal), 0);
    // The other end cannot be opened until it is granted and unlocked, so both calls come before
    // the run.
    ASSERT_EQ(unlockpt(terminal), 0);
    // Copied into a string because ptsname returns a static buffer that a later call may
    // overwrite.
    const std::string other_end = ptsname(terminal);
    ProcessOptions at_terminal;
    at_terminal.stdout_path = other_end;
    ProcessResult run = plot({kRealRun}, at_terminal);
    EXPECT_EQ(run.exit_status, 64);
    EXPECT_TRUE(run.err.starts_with("latladder-plot: no chart written to the terminal: give -o FILE"))
        << run.err;
    // If the program wrote nothing, a blocking read could wait forever; now it returns at once
    // with no bytes or an error, both accepted below.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char shown[4096];
    ssize_t n = ::read(terminal, shown, sizeof shown);
    // The maximum keeps a result of -1 from becoming an enormous length when the message is built.
    EXPECT_LE(n, 0) << std::string(shown, static_cast<size_t>(std::max<ssize_t>(n, 0)));

    // With -o, or with standard output a file, the chart is written.
    std::string out = (folder_ / "chart.svg").string();
    // Standard output is still the terminal here: it is where the chart goes that decides, not
    // what standard output is.
    EXPECT_EQ(plot({"-o", out, kRealRun}, at_terminal).exit_status, 0);
    EXPECT_TRUE(read(out).starts_with("<?xml"));
    ProcessOptions to_file;
    to_file.stdout_path = (folder_ / "redirected.svg").string();
    EXPECT_EQ(plot({kRealRun}, to_file).exit_status, 0);
    EXPECT_TRUE(read(to_file.stdout_path).starts_with("<?xml"));
    close(terminal);
}
