// POSIX: the load threads as std::thread, each pinning itself first.
#include <exception>
#include <thread>

#include "load_threads.h"
#include "loaded_cores.h"

unsigned LoadThreads::start(std::span<const unsigned> cores, void (*task)(void*, unsigned), void* context)
{
    // Room is made first, so that push_back cannot throw once a thread is already running.
    threads_.reserve(threads_.size() + cores.size());
    for (unsigned index = 0; index < cores.size(); ++index) {
        unsigned core = cores[index];
        try {
            // Everything is captured by value: the loop changes index while the threads run. A
            // refused pin is ignored, and the task then runs unpinned.
            threads_.push_back(new std::thread([=] {
                pin_to_core(core);
                task(context, index);
            }));
        } catch (const std::exception&) {
            break;
        }
    }
    // Counts every handle held since the last join.
    return static_cast<unsigned>(threads_.size());
}

void LoadThreads::join()
{
    for (void* handle : threads_) {
        auto* thread = static_cast<std::thread*>(handle);
        thread->join();
        delete thread;
    }
    threads_.clear();
}
