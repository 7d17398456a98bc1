// Windows: write_to_file with the call that puts a finished file in the
// place of the one it replaces given, so that a test can make it fail as
// the system may, where Wine cannot (file_output_windows.cpp).
#pragma once

#include <string>
#include <string_view>

// ReplaceFileW's part that write_to_file uses: `replacement` takes the
// place of `replaced`, which is kept as `backup` until then. True when it
// did; else false, with the system's error code set (GetLastError).
using ReplaceCall = bool (*)(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup);

// The call write_to_file makes: ReplaceFileW with a backup name.
bool replace_file(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup);

// write_to_file(out, text) with `replace` in replace_file's place.
std::string write_to_file_with(const std::string& out, std::string_view text, ReplaceCall replace);

// What an interrupt (Ctrl-C, Ctrl-Break, a closed console) does before the
// program ends: while the text is being written, removes its temporary
// file; while the replace is under way, waits until it is over and the
// name written to holds a whole file, and then removes nothing.
void remove_unfinished_file();
