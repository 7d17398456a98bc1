// Windows: the console's handler runs on a thread of its own; it ends the
// process there, without the C runtime's flush of standard output, which
// could write part of a row.
#include <windows.h>

#include "interrupt.h"

namespace {

constexpr char kInterrupted[] = "\r\nlatladder-loaded: interrupted; the rows written so far are kept\r\n";

BOOL WINAPI end_now(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kInterrupted, sizeof kInterrupted - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 130);
    return TRUE;
}

}  // namespace

void end_on_interrupt()
{
    SetConsoleCtrlHandler(end_now, TRUE);
}
