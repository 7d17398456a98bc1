#include "option_scan.h"

#include <unistd.h>

OptionScan scan_options(int argc, char* argv[])
{
    // glibc and MinGW-w64 restart their scan from scratch at optind 0; a
    // leading '+' stops them from moving options ahead of the words that
    // follow them, and the ':' after it keeps them from printing diagnostics
    // of their own.
    optind = 0;
    int option;
    while ((option = getopt(argc, argv, "+:")) != -1) {
        if (option == '?')
            return {true, static_cast<char>(optopt)};
    }
    return {false, 0};
}
