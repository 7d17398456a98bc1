// Opening an input file by its name, which is UTF-8 on every platform
// (named_file_{posix,windows}.cpp).
#pragma once

#include <cstdio>
#include <string>

// Opens `name` to read its bytes; null, with errno set, when it cannot.
std::FILE* open_to_read(const std::string& name);
