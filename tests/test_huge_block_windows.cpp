// Large pages on Windows: the refusal where the account lacks the right.
#include <string>
#include <windows.h>

#include <gtest/gtest.h>

#include "huge_pages/huge_refusal.h"
#include "huge_pages_here.h"
#include "run_process.h"

// Asking also changes the process: where the account holds the right, it stays enabled in the
// token after the handle is closed. A large page minimum of 0 means the system has no large pages.
bool huge_pages_expected_here()
{
    HANDLE token = nullptr;
    if (GetLargePageMinimum() == 0
        || !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // AdjustTokenPrivileges succeeds even when the account lacks the privilege and reports that
    // through GetLastError alone, so the error must be read at once, before CloseHandle can change
    // it.
    bool enabled = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid)
        && AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)
        && GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return enabled;
}

TEST(HugeBlock, WithoutTheLockPagesRightTheRunIsRefusedBeforeItsTable)
{
    if (huge_pages_expected_here())
        GTEST_SKIP() << "this account holds the Lock pages in memory right";
    ProcessOptions options;
    options.env = {{"LATLADDER_TEST_SIZES", "2,4"}};
    ProcessResult run = run_process({SMALL_HUGE_LADDER_BIN}, options);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "latladder-huge: " + refusal_no_lock_pages_right() + "\n");
}
