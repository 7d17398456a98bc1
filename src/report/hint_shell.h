// The shell the suggested commands are written for, as this platform's
// users type them (hint_shell_{posix,windows}.cpp): POSIX sh, or on
// Windows PowerShell.
#pragma once

#include <string>

// `word` as the shell reads it back as one word, quoted only where it must
// be; a word starting with '-' as a path in the current folder ("./-x").
std::string shell_word(const std::string& word);

// How the shell runs `program`, its path as the user typed its folder and
// the program's name: "build/latladder-report", "'my build/latladder-report'".
std::string program_word(const std::string& program);

// One whole ladder of `program` (as program_word takes it) on a quiet core,
// each region shown as it is done and kept in `out`: "taskset -c N
// build/latladder-huge </dev/null | tee huge.csv".
std::string ladder_command(const std::string& program, const std::string& out);

// Where a ladder is run, after the command: "(N a quiet core, the one
// run.csv ran on)" for `run` "run.csv".
std::string quiet_core(const std::string& run);

// How two ladders are run: "back to back on one quiet core N".
const char* back_to_back();
