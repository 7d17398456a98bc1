// Standard input as the bytes it holds.
#pragma once

#include <cstdio>

// Standard input, read as bytes: on Windows the C runtime's text mode would
// end it at a Ctrl-Z byte and drop the CR of each CR LF; elsewhere it is so
// already (standard_input_{posix,windows}.cpp).
std::FILE* standard_input_as_bytes();
