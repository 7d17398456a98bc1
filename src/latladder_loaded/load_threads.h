// The load threads: one per load core, each pinned to its core, all joined
// before the step that started them ends.
#pragma once

#include <span>
#include <vector>

class LoadThreads {
public:
    LoadThreads() = default;
    LoadThreads(const LoadThreads&) = delete;
    LoadThreads& operator=(const LoadThreads&) = delete;
    ~LoadThreads() { join(); }

    // Starts task(context, i) on a thread of its own for each cores[i],
    // pinned to that core before the task runs (one file per platform:
    // load_threads_posix.cpp, load_threads_windows.cpp).  Returns how many
    // were started: fewer than asked when the system gives no more.
    unsigned start(std::span<const unsigned> cores, void (*task)(void* context, unsigned index),
                   void* context);

    // Waits for every thread started to return.
    void join();

private:
    std::vector<void*> threads_;  // the platform's handles
};
