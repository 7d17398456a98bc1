// named_file.h for POSIX systems, whose names are bytes.
#include "named_file.h"

std::FILE* open_to_read(const std::string& name)
{
    return std::fopen(name.c_str(), "rb");
}
