// Runs a program with its standard streams captured, for the tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProcessOptions {
    std::string stdin_text;   // written to its standard input, then closed; else /dev/null
    std::string stdin_path;   // standard input from this file instead
    std::string stdout_path;  // standard output into this file, or captured
    bool append = false;      // with stdout_path: appended to, as ">>" opens it
    std::vector<std::pair<std::string, std::string>> env;  // added to the environment
    unsigned long address_space_limit = 0;                 // RLIMIT_AS in bytes, 0 for none
    std::string working_directory;                         // else the caller's
};

// On Windows the streams are read back with CR LF line ends as LF, as the
// program wrote them before the C runtime's text mode.
struct ProcessResult {
    int exit_status = -1;  // -1 when it did not exit normally
    int signal = 0;        // the signal that ended it, if any
    std::string out;
    std::string err;
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Whether a program run with ProcessOptions::address_space_limit really fails
// to allocate past it: Wine accepts a job object's memory limit but ignores
// it, and qemu-user keeps RLIMIT_AS away from the programs it emulates.
bool process_memory_limit_enforced();

// Whether run_process can run this machine's own tools, such as
// /usr/bin/xmllint (not from a Windows program under Wine).
bool host_programs_run();
