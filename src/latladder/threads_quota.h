// How many processors a CPU quota lets the process keep busy: Linux's
// control groups, read from their files (threads_posix.cpp).
#pragma once

#include <string>

// The processors that the CPU quota of this process's control group, and
// of every group above it, lets it keep busy at once, rounded up (150000 µs
// in every 100000: 2); 0 where no quota applies or none can be read. Read
// under `root` ("" for the system's own): /proc/self/cgroup names the
// group; cgroup v2's cpu.max under /sys/fs/cgroup, or cgroup v1's
// cpu.cfs_quota_us and cpu.cfs_period_us under /sys/fs/cgroup/cpu, hold the
// quota. A group's folder that is not there (a container that shows only
// its own part of the tree) is passed over, up to the top of the tree.
unsigned cpu_quota_processors(const std::string& root);

// The processors the process may use at once, at least 1: the `affinity`
// (those it may run on), or the `quota`'s where that is fewer (0 for no
// quota).
inline unsigned processors_within(unsigned affinity, unsigned quota)
{
    unsigned processors = affinity > 0 ? affinity : 1;
    return quota > 0 && quota < processors ? quota : processors;
}
