// The name latladder's messages begin with. A program built on the same
// driver under another name links its own output_name.cpp in directly,
// which takes the place of this one.
#include "output.h"

const char* output_program_name()
{
    return "latladder";
}
