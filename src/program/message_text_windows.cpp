// message_text.h for Windows.
#include "message_text.h"

#include "text/utf8_text.h"

std::string message_text(std::string_view text)
{
    // A path such as build\run.csv keeps its single backslash here.
    return escaped_controls(text);
}
