// The arguments a companion was started with, as UTF-8
// (program_arguments_{posix,windows}.cpp).
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name. On POSIX systems they are argv's
// bytes, which name files as the system does. On Windows, where argv holds
// the arguments in the ANSI code page (every character it lacks turned to
// "?"), they are read from the command line in UTF-16, split as the C
// runtime the programs link (msvcrt.dll) splits it (windows_command_line.h),
// and given in UTF-8.
std::vector<std::string> program_arguments(int argc, char* argv[]);
