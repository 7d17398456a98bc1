// How many threads a CPU quota allows: control groups' files, as Linux
// shows them, in a folder of their own.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <sched.h>

#include <gtest/gtest.h>

#include "latladder/threads.h"
#include "latladder/threads_quota.h"

// Each case builds a small tree of files in a scratch folder and passes that folder to
// cpu_quota_processors as the root, so the machine's own control groups play no part in the
// result.
TEST(Threads, TheCpuQuotaOfTheControlGroupIsRead)
{
    // Control group files as Linux shows them, in a folder of their own.
    struct Case {
        const char* what;
        // The paths carry no leading slash: joined to the scratch folder, an absolute path would
        // replace it. A text may hold several lines, as the v1 lists of groups do.
        std::vector<std::pair<std::string, std::string>> files;  // path, first line
        // Zero stands for no quota found. Otherwise it is quota over period, rounded up: 150000
        // over 100000 is 1.5 and gives 2.
        unsigned processors;
    };
    // A group is held by those above it too: a/b allows 800000/100000 = 8 but a allows 30000/10000
    // = 3, so 3 is expected. In the last row the quota is the largest signed 64-bit number and one
    // more than its period, so the answer is 2, and rounding up by first adding the period less
    // one would overflow.
    const std::vector<Case> cases = {
        {"no control groups", {}, 0},
        {"v2, no quota",
         {{"proc/self/cgroup", "0::/user.slice"}, {"sys/fs/cgroup/user.slice/cpu.max", "max 100000"}},
         0},
        {"v2, one processor",
         {{"proc/self/cgroup", "0::/a"}, {"sys/fs/cgroup/a/cpu.max", "100000 100000"}},
         1},
        {"v2, one and a half, rounded up",
         {{"proc/self/cgroup", "0::/a"}, {"sys/fs/cgroup/a/cpu.max", "150000 100000"}},
         2},
        {"v2, the group above is tighter",
         {{"proc/self/cgroup", "0::/a/b/"},
          {"sys/fs/cgroup/a/b/cpu.max", "800000 100000"},
          {"sys/fs/cgroup/a/cpu.max", "30000 10000"}},
         3},
        {"v2, a container that sees only its own group at the top",
         {{"proc/self/cgroup", "0::/kubepods/pod1/c1"}, {"sys/fs/cgroup/cpu.max", "250000 100000"}},
         3},
        {"v2, its own group at the top",
         {{"proc/self/cgroup", "0::/"}, {"sys/fs/cgroup/cpu.max", "50000 100000"}},
         1},
        {"v2, unreadable", {{"proc/self/cgroup", "0::/a"}, {"sys/fs/cgroup/a/cpu.max", "lots 100000"}}, 0},
        {"v1, no quota",
         {{"proc/self/cgroup", "4:cpu,cpuacct:/g"},
          {"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_quota_us", "-1"},
          {"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_period_us", "100000"}},
         0},
        {"v1, three processors",
         {{"proc/self/cgroup", "12:memory:/g\n4:cpuacct,cpu:/g\n1:name=systemd:/g"},
          {"sys/fs/cgroup/cpuacct,cpu/g/cpu.cfs_quota_us", "300000"},
          {"sys/fs/cgroup/cpuacct,cpu/g/cpu.cfs_period_us", "100000"}},
         3},
        {"v1, mounted as cpu",
         {{"proc/self/cgroup", "4:cpu,cpuacct:/docker/x"},
          {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000"},
          {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000"}},
         2},
        {"v1 cpuacct alone holds no quota",
         {{"proc/self/cgroup", "4:cpuacct:/g"},
          {"sys/fs/cgroup/cpuacct/g/cpu.cfs_quota_us", "100000"},
          {"sys/fs/cgroup/cpuacct/g/cpu.cfs_period_us", "100000"}},
         0},
        {"v1 and v2 side by side: the tighter",
         {{"proc/self/cgroup", "4:cpu:/g\n0::/h"},
          {"sys/fs/cgroup/cpu/g/cpu.cfs_quota_us", "400000"},
          {"sys/fs/cgroup/cpu/g/cpu.cfs_period_us", "100000"},
          {"sys/fs/cgroup/h/cpu.max", "200000 100000"}},
         2},
        {"v2, the largest quota the file can hold: as many as can be counted",
         {{"proc/self/cgroup", "0::/a"}, {"sys/fs/cgroup/a/cpu.max", "9223372036854775807 100000"}},
         1u << 20},
        {"v1, the largest quota in a period of one: as many as can be counted",
         {{"proc/self/cgroup", "4:cpu:/g"},
          {"sys/fs/cgroup/cpu/g/cpu.cfs_quota_us", "9223372036854775807"},
          {"sys/fs/cgroup/cpu/g/cpu.cfs_period_us", "1"}},
         1u << 20},
        {"v2, the largest quota not a whole number of periods, rounded up",
         {{"proc/self/cgroup", "0::/a"},
          {"sys/fs/cgroup/a/cpu.max", "9223372036854775807 9223372036854775806"}},
         2},
    };
    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path top =
        std::filesystem::temp_directory_path() / ("latladder-quota-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        // Files of an earlier case would count in the next: a cpu.max of 50000 100000 left at the
        // top would turn the 0 expected of the unreadable group into 1.
        std::filesystem::remove_all(top);
        std::filesystem::create_directories(top);
        for (const auto& [path, text] : c.files) {
            std::filesystem::create_directories((top / path).parent_path());
            // The unnamed stream is closed at the end of this statement, so the text is on file
            // before the quota is read.
            std::ofstream(top / path) << text << "\n";
        }
        EXPECT_EQ(cpu_quota_processors(top.string()), c.processors) << c.what;
    }
    std::filesystem::remove_all(top);
    EXPECT_GE(usable_processors(), 1u);
}

TEST(Threads, TheQuotaAndTheAffinityTheFewerOfThem)
{
    struct Case {
        const char* what;
        unsigned affinity, quota, processors;
    };
    // The smaller number wins, but a zero is no number to compare: a quota of 0 sets no limit,
    // while an affinity of 0 gives 1 whatever the quota, so 0 and 4 give 1.
    const std::vector<Case> cases = {
        {"no quota: the affinity", 32, 0, 32},
        {"a one-processor quota on a large machine", 32, 1, 1},
        {"a quota larger than the affinity", 2, 8, 2},
        {"a quota of as many as can be counted", 15, 1u << 20, 15},
        {"no affinity read, a quota", 0, 4, 1},
        {"neither", 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processors_within(c.affinity, c.quota), c.processors) << c.what;
}

#ifdef __linux__
TEST(Threads, HelpersKeepToTheProcessorsGivenAndTheCallerStaysWhereItIs)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // The processor the caller is running on is one it may use, which a fixed number such as 0
    // need not be.
    int one = sched_getcpu();
    ASSERT_GE(one, 0);
    struct Seen {
        // Neither default can pass the checks below, so an index that never ran or a call that
        // failed shows up.
        int processor = -1;
        int allowed = 0;
    };
    // Sized beforehand and written by each index in its own element alone, so the threads need no
    // lock.
    std::vector<Seen> seen(3);
    auto task = [&seen](unsigned t, unsigned) {
        cpu_set_t set;
        // A pid of 0 means the calling thread, so each helper reads its own mask.
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            seen[t].allowed = CPU_COUNT(&set);
        seen[t].processor = sched_getcpu();
    };
    run_on_threads(3, task, {static_cast<unsigned>(one)});
    // Index 0 is the calling thread, which is not to be moved, so the helpers start at 1.
    for (unsigned t = 1; t < 3; ++t) {
        EXPECT_EQ(seen[t].allowed, 1) << "helper " << t;
        EXPECT_EQ(seen[t].processor, one) << "helper " << t;
    }
    EXPECT_EQ(seen[0].allowed, CPU_COUNT(&before)) << "the calling thread was moved";
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    // Equal counts could still hide a move to other processors; this compares the sets themselves.
    EXPECT_TRUE(CPU_EQUAL(&before, &after));

    // A new thread inherits its creator's mask on Linux, so with no processors given the helper
    // should be allowed as many as the caller had.
    std::vector<Seen> anywhere(2);
    auto free_task = [&anywhere](unsigned t, unsigned) {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            anywhere[t].allowed = CPU_COUNT(&set);
    };
    run_on_threads(2, free_task);
    EXPECT_EQ(anywhere[1].allowed, CPU_COUNT(&before))
        << "no processors given, yet the helper was kept to some";
}
#endif
