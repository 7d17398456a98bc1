// Exits 0 when program_arguments gives back what the C runtime put in argv,
// else 1, with both on standard error: for the test of the Windows split of
// the command line, whose cases hold no character outside ASCII.
#include <cstdio>
#include <string>
#include <vector>

#include "program/program_arguments.h"

int main(int argc, char* argv[])
{
    std::vector<std::string> runtime(argv + 1, argv + argc);
    std::vector<std::string> ours = program_arguments(argc, argv);
    if (ours == runtime)
        return 0;
    for (const std::string& argument : runtime)
        std::fprintf(stderr, "argv: [%s]\n", argument.c_str());
    for (const std::string& argument : ours)
        std::fprintf(stderr, "ours: [%s]\n", argument.c_str());
    return 1;
}
