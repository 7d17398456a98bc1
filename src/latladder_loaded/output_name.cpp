// latladder-loaded's messages begin with its own name, also those of the
// ladder's pieces it shares.  Linked into the program directly, this takes
// the place of the library's output_name.cpp.
#include "latladder/output.h"

const char* output_program_name()
{
    return "latladder-loaded";
}
