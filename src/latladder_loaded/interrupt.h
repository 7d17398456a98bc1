// Ctrl-C during a loaded run.
#pragma once

// From now on an interrupt (Ctrl-C; SIGINT and SIGTERM on POSIX, the
// console's Ctrl-C and Ctrl-Break on Windows) ends the process at once,
// load threads and all, with status 130, after a line on standard error.
// Each row goes to standard output in one write, flushed before the next
// step starts, so the rows written so far stay a whole file (one file per
// platform: interrupt_posix.cpp, interrupt_windows.cpp).
void end_on_interrupt();
