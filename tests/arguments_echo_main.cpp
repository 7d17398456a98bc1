// Exits 0 when program_arguments gives the arguments that the variable
// ARGUMENTS_EXPECTED holds, each in brackets ("[a][b c]"), else 1, with both
// on standard error: for the test of the Windows split of the command line,
// whose cases hold no character outside ASCII.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "program/program_arguments.h"

int main(int argc, char* argv[])
{
    std::string ours;
    for (const std::string& argument : program_arguments(argc, argv))
        ours += "[" + argument + "]";
    const char* expected = std::getenv("ARGUMENTS_EXPECTED");
    if (expected != nullptr && ours == expected)
        return 0;
    std::fprintf(stderr, "expected: %s\nours:     %s\n", expected ? expected : "(not set)", ours.c_str());
    return 1;
}
