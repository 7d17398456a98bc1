// Windows: the load threads from CreateThread, created suspended and
// started once pinned, so that the programs need no threading library
// beside the system's.
#include <windows.h>

#include <cstdint>
#include <exception>

#include "load_threads.h"

namespace {

// CreateThread hands its function a single pointer, so the task, its context and its index travel
// in one heap block.
struct Start {
    void (*task)(void*, unsigned);
    void* context;
    unsigned index;
};

DWORD WINAPI run_load(LPVOID parameter)
{
    auto* start = static_cast<Start*>(parameter);
    Start copy = *start;
    // The block belongs to the new thread, which frees it before the task starts.
    delete start;
    copy.task(copy.context, copy.index);
    return 0;
}

}  // namespace

unsigned LoadThreads::start(std::span<const unsigned> cores, void (*task)(void*, unsigned), void* context)
{
    for (unsigned index = 0; index < cores.size(); ++index) {
        Start* start = nullptr;
        try {
            start = new Start{task, context, index};
        } catch (const std::exception&) {
            break;
        }
        HANDLE thread = CreateThread(nullptr, 0, run_load, start, CREATE_SUSPENDED, nullptr);
        // No thread exists to free the block, so it is freed here; the threads already started
        // stay in threads_ for join.
        if (thread == nullptr) {
            delete start;
            break;
        }
        // A shift by the mask's width or more is undefined, so a core past it (64 and up in a
        // 64-bit build) runs unpinned.
        if (cores[index] < 8 * sizeof(DWORD_PTR))
            SetThreadAffinityMask(thread, DWORD_PTR{1} << cores[index]);
        ResumeThread(thread);
        threads_.push_back(thread);
    }
    return static_cast<unsigned>(threads_.size());
}

void LoadThreads::join()
{
    for (void* thread : threads_) {
        WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
        CloseHandle(static_cast<HANDLE>(thread));
    }
    threads_.clear();
}
