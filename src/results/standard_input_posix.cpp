/*
 * Returns the C runtime's stdin unchanged, as POSIX streams translate nothing.
 */
#include "standard_input.h"

std::FILE* standard_input_as_bytes()
{
    return stdin;
}
