#include "option_scan.h"

#include <unistd.h>

OptionScan scan_options(int argc, char* argv[])
{
#ifdef __GLIBC__
    // glibc restarts its scan from scratch at optind 0; a leading '+' stops
    // it from moving options ahead of the words that follow them, and the
    // ':' after it keeps it from printing diagnostics of its own.
    optind = 0;
    const char* optstring = "+:";
#else
    optind = 1;
    const char* optstring = ":";
#endif
    int option;
    while ((option = getopt(argc, argv, optstring)) != -1) {
        if (option == '?')
            return {true, static_cast<char>(optopt)};
    }
    return {false, 0};
}
