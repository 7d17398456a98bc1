// Helper threads for building the chase lists: how many processors the
// process may use, and a task run on several threads at once, all of them
// joined before the call returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

// The processors this process may use at once, at least 1: those it may
// run on (its affinity), and no more than a CPU quota lets it keep busy (on
// Linux, its control group's, rounded up: threads_quota.h).
unsigned usable_processors();

// Runs task(context, index, threads) on as many threads as can be had, at
// most `count`: index 0 on the calling thread, 1 .. threads - 1 on helper
// threads, and returns when every one has returned, each helper joined.
// All of them start only when all are there, and each is told how many they
// are (`threads`, at least 1), so the work is split among the threads that
// really run. A task that throws ends its own thread only: every thread is
// still joined, and then the first exception (of the lowest index, leaving
// out BarrierAbandoned) is thrown again on the calling thread. A task whose
// threads wait for each other must let them go when it fails:
// SpinBarrier::abandon.
// Each helper keeps to `processors` where that is not empty (the calling
// thread stays where it is), on a system that lets a thread choose.
void run_on_threads(unsigned count, void (*task)(void* context, unsigned index, unsigned threads),
                    void* context, const std::vector<unsigned>& processors = {});

// Gives the processor to another thread for a moment.
void yield_processor();

template <class Task>
void run_on_threads(unsigned count, Task& task, const std::vector<unsigned>& processors = {})
{
    run_on_threads(
        count,
        [](void* context, unsigned index, unsigned threads) {
            (*static_cast<Task*>(context))(index, threads);
        },
        &task, processors);
}

// Keeps the calling thread to `processors` from now on; false where the
// system does not let it (the thread then runs where it did).
bool keep_to_processors(const std::vector<unsigned>& processors);

// Where the helpers of run_on_threads wait until all have been started.
struct ThreadGate {
    void (*task)(void*, unsigned, unsigned);
    void* context;
    std::atomic<unsigned> threads{0};  // 0 until they may start

    void run(unsigned index)
    {
        unsigned total;
        while ((total = threads.load(std::memory_order_acquire)) == 0)
            yield_processor();
        task(context, index, total);
    }
};

// What a thread waiting at an abandoned SpinBarrier is thrown: another
// thread has failed, and no one will come.
struct BarrierAbandoned {};

// A barrier for the threads of one run_on_threads, all `count` of them,
// that spins: the phases it separates are a fraction of a millisecond, far
// shorter than a sleep and a wake-up.  A thread that has spun for a while
// yields between looks, so that threads sharing one processor still get on.
// A thread that fails abandons it: every thread waiting at it then, or
// coming to it later, is thrown BarrierAbandoned.
class SpinBarrier {
public:
    void arrive_and_wait(unsigned count)
    {
        uint32_t phase = phase_.load(std::memory_order_acquire);
        if (waiting_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
            waiting_.store(0, std::memory_order_relaxed);
            phase_.store(phase + 1, std::memory_order_release);
            return;
        }
        for (unsigned spins = 0; phase_.load(std::memory_order_acquire) == phase; ++spins) {
            if (abandoned_.load(std::memory_order_acquire))
                throw BarrierAbandoned{};
            if (spins >= 4096)
                yield_processor();
        }
    }

    void abandon() { abandoned_.store(true, std::memory_order_release); }

    // Runs body(), abandoning the barrier if it throws.
    template <class Body>
    void abandon_on_failure(Body&& body)
    {
        try {
            body();
        } catch (...) {
            abandon();
            throw;
        }
    }

private:
    std::atomic<unsigned> waiting_{0};
    std::atomic<uint32_t> phase_{0};
    std::atomic<bool> abandoned_{false};
};

// The first of `failures` (by index) that is not BarrierAbandoned thrown
// again, else the first of them; nothing when all are empty.
inline void throw_first_failure(const std::exception_ptr* failures, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (!failures[i])
            continue;
        try {
            std::rethrow_exception(failures[i]);
        } catch (const BarrierAbandoned&) {
            continue;
        }
    }
    for (unsigned i = 0; i < count; ++i)
        if (failures[i])
            std::rethrow_exception(failures[i]);
}
