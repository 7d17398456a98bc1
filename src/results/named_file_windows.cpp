// named_file.h for Windows: the name in UTF-16, for the wide call, so that
// any name opens, not only those of the ANSI code page.
#include "named_file.h"
#include "text/wide_text.h"

std::FILE* open_to_read(const std::string& name)
{
    return _wfopen(wide_text(name).c_str(), L"rb");
}
