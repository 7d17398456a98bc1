/*
 * Puts stdin in binary mode before the caller reads from it.
 */
#include <fcntl.h>
#include <io.h>

#include "standard_input.h"

std::FILE* standard_input_as_bytes()
{
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
}
