// Windows: large pages from VirtualAlloc(MEM_LARGE_PAGES), which need the
// "Lock pages in memory" right enabled in the process's token.  Such a block
// is on large pages whole or not given at all.
#include "huge_block.h"

#include <cstdlib>
#include <windows.h>

#include "huge_refusal.h"

namespace {

std::string error_text(DWORD error)
{
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
        text[--length] = '\0';
    return "error " + std::to_string(error) + (length > 0 ? std::string(": ") + text : std::string());
}

// Enables SeLockMemoryPrivilege in the process's token; false when the
// account does not hold it.
bool enable_lock_pages_right()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid)
        && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)
        // It succeeds without enabling a right the account lacks, and says so here.
        && GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return enabled;
}

}  // namespace

size_t huge_page_size()
{
    // Zero where the processor or Windows has no large pages: every region
    // is then refused once it reaches the usual 2 MiB.
    size_t size = GetLargePageMinimum();
    return size != 0 ? size : size_t{2} << 20;
}

HugeBlock obtain_huge_block(size_t bytes, std::string& why)
{
    size_t page = huge_page_size();
    if (bytes < page) {
        auto* entries = static_cast<uint32_t*>(std::malloc(bytes));
        if (entries == nullptr)
            why = "cannot allocate " + std::to_string(bytes / 1024) + " KiB for the region test";
        return {entries, bytes, 0, false};
    }
    if (GetLargePageMinimum() == 0) {
        why = "this processor or this Windows offers no large pages (GetLargePageMinimum is 0)";
        return {nullptr, bytes, 0, false};
    }
    if (!enable_lock_pages_right()) {
        why = refusal_no_lock_pages_right();
        return {nullptr, bytes, 0, false};
    }

    size_t mapped = (bytes + page - 1) / page * page;
    void* block = VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
    if (block == nullptr) {
        DWORD error = GetLastError();
        if (error == ERROR_PRIVILEGE_NOT_HELD)
            why = refusal_no_lock_pages_right();
        else
            why = "Windows could not give the " + std::to_string(bytes / 1024) + " KiB region "
                + std::to_string(mapped / page) + " large pages of " + std::to_string(page / 1024) + " KiB ("
                + error_text(error)
                + "): physical memory is too fragmented or too short. Close programs and run again; a "
                  "restart frees the most.";
        return {nullptr, bytes, 0, false};
    }
    return {static_cast<uint32_t*>(block), bytes, mapped, false};
}

bool huge_block_vouched(const HugeBlock&, std::string&)
{
    // VirtualAlloc gives MEM_LARGE_PAGES blocks on large pages, whole and
    // locked in memory, or fails.
    return true;
}

void release_huge_block(const HugeBlock& block)
{
    if (block.mapped_bytes == 0)
        std::free(block.entries);
    else
        VirtualFree(block.entries, 0, MEM_RELEASE);
}
