// POSIX: helper threads as std::thread; the affinity from
// sched_getaffinity where the system has it.
#include <exception>
#include <sched.h>
#include <thread>
#include <vector>

#include "threads.h"

unsigned usable_processors()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? all : 1;
}

void run_on_threads(unsigned count, void (*task)(void*, unsigned, unsigned), void* context)
{
    ThreadGate gate{task, context};
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(count);
        for (unsigned index = 1; index < count; ++index)
            helpers.emplace_back([&gate, index] { gate.run(index); });
    } catch (const std::exception&) {
        // No more threads: the work is split among those there are.
    }
    auto threads = static_cast<unsigned>(helpers.size()) + 1;
    gate.threads.store(threads, std::memory_order_release);
    task(context, 0, threads);
    for (std::thread& helper : helpers)
        helper.join();
}

void yield_processor()
{
    sched_yield();
}
