// UTF-8, the text of every name inside the programs, and the UTF-16 that
// Windows' wide calls take (wide_text_windows.cpp; Windows only).
#pragma once

#include <string>
#include <string_view>

// `utf8` as UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring wide_text(std::string_view utf8);

// `wide` as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_text(std::wstring_view wide);
