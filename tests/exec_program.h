// Starting a program in a forked child, on POSIX systems.
#pragma once

#include <string>
#include <vector>

// Replaces the calling process with the program argv[0], given the
// arguments argv; a program built for another processor (ENOEXEC) is
// started through the emulator the tests were built with.  Ends the process
// with status 127 if neither can be started.
[[noreturn]] void exec_program(const std::vector<std::string>& argv);
