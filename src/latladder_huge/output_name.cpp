// latladder-huge's messages begin with its own name, also those of the
// driver it shares with latladder ("latladder-huge: cannot write to
// standard output: ..."). Linked into the program directly, this takes the
// place of the library's output_name.cpp.
#include "latladder/output.h"

const char* output_program_name()
{
    return "latladder-huge";
}
