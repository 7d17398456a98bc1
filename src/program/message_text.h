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

// A series' or a file's name as the report's tables and notes and the
// chart's legend show it: as a message shows it, so that two names do not
// look alike there either (one holding a line end, one a backslash and an
// "n"). A note is made with its names shown so, once; JSON gives the names
// themselves.
inline std::string shown_name(std::string_view name)
{
    return message_text(name);
}
