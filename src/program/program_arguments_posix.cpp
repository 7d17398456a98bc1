// program_arguments.h for POSIX systems: argv as it is.
#include "program_arguments.h"

std::vector<std::string> program_arguments(int argc, char* argv[])
{
    if (argc < 1)
        return {};
    return {argv + 1, argv + argc};
}
