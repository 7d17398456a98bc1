// Runs a program with its standard streams captured, for the tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProcessOptions {
    std::string stdin_text;   // written to its standard input, then closed; else /dev/null
    std::string stdout_path;  // standard output into this file, or captured
    std::vector<std::pair<std::string, std::string>> env;  // added to the environment
    unsigned long address_space_limit = 0;                 // RLIMIT_AS in bytes, 0 for none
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
