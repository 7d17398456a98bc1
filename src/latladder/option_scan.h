// The command line: latladder accepts no options.
#pragma once

struct OptionScan {
    bool refused;  // an option was given
    char option;   // the first refused option character, when refused
};

// Scans the options the POSIX way: stops at the first argument that is not
// an option (a plain word or a lone dash) and after "--", never reorders
// argv, and prints nothing itself.  Each call starts the scan afresh.
OptionScan scan_options(int argc, char* argv[]);
