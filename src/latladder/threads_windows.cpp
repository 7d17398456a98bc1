// Windows: helper threads from CreateThread, so that the programs need no
// threading library beside the system's; the affinity from the process's
// mask.
#include <windows.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "threads.h"

namespace {

// What one helper is started with. The pointers lead into the frame of run_on_threads, which waits
// for its helpers before it returns.
struct Helper {
    ThreadGate* gate;
    unsigned index;
    std::exception_ptr* failure;
    const std::vector<unsigned>* processors;
};

DWORD WINAPI run_helper(LPVOID parameter)
{
    auto* helper = static_cast<Helper*>(parameter);
    // Done before the gate, so that the whole task runs on the chosen processors; if it is
    // refused, the helper runs anyway.
    if (!helper->processors->empty())
        keep_to_processors(*helper->processors);
    try {
        helper->gate->run(helper->index);
    } catch (...) {
        *helper->failure = std::current_exception();
    }
    return 0;
}

}  // namespace

unsigned usable_processors()
{
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
        unsigned count = 0;
        // Each pass clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3.
        for (; process_mask != 0; process_mask &= process_mask - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

// The processors of the process's own group, those a thread's affinity
// mask names.
bool keep_to_processors(const std::vector<unsigned>& processors)
{
    // Processors 1 and 3 give the mask 1010 in binary; numbers beyond the mask's width are left
    // out.
    DWORD_PTR mask = 0;
    for (unsigned p : processors)
        if (p < sizeof(DWORD_PTR) * 8)
            mask |= DWORD_PTR{1} << p;
    return mask != 0 && SetThreadAffinityMask(GetCurrentThread(), mask) != 0;
}

void run_on_threads(unsigned count, void (*task)(void*, unsigned, unsigned), void* context,
                    const std::vector<unsigned>& processors)
{
    ThreadGate gate{task, context};
    count = std::max(count, 1u);
    std::vector<std::exception_ptr> failures(count);
    // Sized once and never grown, because running helpers hold pointers to its elements.
    std::vector<Helper> helpers(count - 1);
    std::vector<HANDLE> threads;
    // With the room reserved, push_back cannot throw and leave a started thread without a recorded
    // handle.
    threads.reserve(helpers.size());
    for (unsigned index = 1; index < count; ++index) {
        helpers[index - 1] = {&gate, index, &failures[index], &processors};
        HANDLE thread = CreateThread(nullptr, 0, run_helper, &helpers[index - 1], 0, nullptr);
        // Stopping at the first failure keeps the indexes without gaps: with 4 helpers started,
        // total is 5 and the indexes are 0 to 4.
        if (thread == nullptr)
            break;
        threads.push_back(thread);
    }
    auto total = static_cast<unsigned>(threads.size()) + 1;
    // Opens the gate: helpers spin until this is nonzero, so it must come before the waits below.
    gate.threads.store(total, std::memory_order_release);
    try {
        task(context, 0, total);
    } catch (...) {
        // Held back until the helpers have ended, since they still use the gate and the failure
        // slots in this frame.
        failures[0] = std::current_exception();
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    throw_first_failure(failures.data(), total);
}

void yield_processor()
{
    SwitchToThread();
}
