// POSIX: helper threads as std::thread; the affinity from
// sched_getaffinity where the system has it, and the CPU quota of Linux's
// control groups.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "threads.h"
#include "threads_quota.h"

namespace {

// The first line of a file, or "" when it cannot be read.
std::string first_line(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// More processors than any machine has: a quota above it (as good as none,
// or a value that makes no sense) counts as this many.
constexpr int64_t kMostQuotaProcessors = int64_t{1} << 20;

// quota µs in every period µs, as processors kept busy, rounded up; 0 for
// none.  Divided before rounding, so that no quota the file can hold
// overflows.
unsigned processors_of(int64_t quota, int64_t period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    int64_t whole = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::min(whole, kMostQuotaProcessors));
}

bool read_number(const std::string& text, int64_t& value)
{
    std::istringstream in(text);
    return static_cast<bool>(in >> value);
}

// cgroup v2: "max 100000" or "150000 100000".
unsigned v2_limit(const std::string& folder)
{
    std::istringstream in(first_line(folder + "/cpu.max"));
    std::string quota;
    int64_t period = 0, value = 0;
    if (!(in >> quota >> period) || quota == "max" || !read_number(quota, value))
        return 0;
    return processors_of(value, period);
}

// cgroup v1: cpu.cfs_quota_us (-1 for none) in every cpu.cfs_period_us.
unsigned v1_limit(const std::string& folder)
{
    int64_t quota = 0, period = 0;
    if (!read_number(first_line(folder + "/cpu.cfs_quota_us"), quota)
        || !read_number(first_line(folder + "/cpu.cfs_period_us"), period))
        return 0;
    return processors_of(quota, period);
}

// The smallest limit of the groups from `top` + `group` up to `top`.
unsigned tightest(const std::string& top, std::string group, unsigned (*limit)(const std::string&))
{
    unsigned found = 0;
    for (;;) {
        while (group.size() > 1 && group.back() == '/')
            group.pop_back();
        unsigned here = limit(top + (group == "/" ? "" : group));
        if (here > 0)
            found = found == 0 ? here : std::min(found, here);
        size_t slash = group.rfind('/');
        if (group.empty() || group == "/" || slash == std::string::npos)
            return found;
        group.resize(slash == 0 ? 1 : slash);
    }
}

// Whether a v1 line's controllers ("cpu,cpuacct") hold "cpu".
bool has_cpu_controller(const std::string& controllers)
{
    std::istringstream in(controllers);
    for (std::string one; std::getline(in, one, ',');)
        if (one == "cpu")
            return true;
    return false;
}

unsigned affinity_processors()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

}  // namespace

unsigned cpu_quota_processors(const std::string& root)
{
    std::ifstream groups(root + "/proc/self/cgroup");
    unsigned found = 0;
    auto take = [&found](unsigned limit) {
        if (limit > 0)
            found = found == 0 ? limit : std::min(found, limit);
    };
    // "0::/user.slice/..." (v2) or "4:cpu,cpuacct:/docker/..." (v1).
    for (std::string line; std::getline(groups, line);) {
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            take(tightest(root + "/sys/fs/cgroup", group, v2_limit));
        } else if (has_cpu_controller(controllers)) {
            const std::string mounts = root + "/sys/fs/cgroup/";
            unsigned limit = tightest(mounts + controllers, group, v1_limit);
            take(limit > 0 ? limit : tightest(mounts + "cpu", group, v1_limit));
        }
    }
    return found;
}

unsigned usable_processors()
{
    return processors_within(affinity_processors(), cpu_quota_processors(""));
}

bool keep_to_processors(const std::vector<unsigned>& processors)
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned p : processors)
        if (p < CPU_SETSIZE)
            CPU_SET(p, &set);
    return CPU_COUNT(&set) > 0 && sched_setaffinity(0, sizeof set, &set) == 0;
#else
    (void)processors;
    return false;
#endif
}

void run_on_threads(unsigned count, void (*task)(void*, unsigned, unsigned), void* context,
                    const std::vector<unsigned>& processors)
{
    ThreadGate gate{task, context};
    count = std::max(count, 1u);
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(count);
        for (unsigned index = 1; index < count; ++index)
            helpers.emplace_back([&gate, &failures, &processors, index] {
                if (!processors.empty())
                    keep_to_processors(processors);
                try {
                    gate.run(index);
                } catch (...) {
                    failures[index] = std::current_exception();
                }
            });
    } catch (const std::exception&) {
        // No more threads: the work is split among those there are.
    }
    auto threads = static_cast<unsigned>(helpers.size()) + 1;
    gate.threads.store(threads, std::memory_order_release);
    try {
        task(context, 0, threads);
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (std::thread& helper : helpers)
        helper.join();
    throw_first_failure(failures.data(), threads);
}

void yield_processor()
{
    sched_yield();
}
