// A Windows command line split into arguments by the rules of msvcrt.dll,
// the C runtime the Windows programs link. Plain text in, plain text out,
// so that the rules are tested on every platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The arguments of `line` after the program's name, as msvcrt.dll's start-up
// code splits them into argv on Windows 10 and 11: the rules of the Visual
// C++ runtimes before Visual C++ 2008, which msvcrt.dll has kept.
// - The program's name: from a quote at the start to the next quote (the
//   quotes left out), else to the first blank (space or tab). The first
//   argument starts right after it, even with no blank between.
// - Arguments are apart where blanks stand outside quotes.
// - 2n backslashes before a quote are n backslashes, and the quote opens or
//   closes a quoted stretch, in which blanks are kept; 2n + 1 backslashes
//   before a quote are n backslashes and the quote itself. Other
//   backslashes are themselves.
// - Inside a quoted stretch, two quotes are one quote, and the stretch ends
//   there: `"a""b c"` is `a"b` and then `c"`, which opens a stretch anew.
//   (The runtimes since Visual C++ 2008, and the Universal C runtime, keep
//   the stretch open instead.)
// - A line that ends inside quotes ends the last argument.
std::vector<std::wstring> split_windows_command_line(std::wstring_view line);
