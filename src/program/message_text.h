// A message's text made safe to write to a terminal, as the platform's
// names need it (message_text_{posix,windows}.cpp).
#pragma once

#include <string>
#include <string_view>

// POSIX: escaped_text(text), the backslash too, since a file name there
// may hold a line end as well as a backslash. Windows: escaped_controls(text),
// since no file name there holds a control character and the backslash
// stands between folders.
std::string message_text(std::string_view text);
