// wide_text.h with Windows calls.
#include <windows.h>

#include <climits>

#include "wide_text.h"

std::wstring wide_text(std::string_view utf8)
{
    // The Windows calls take int lengths and fail on a length of 0.
    if (utf8.empty() || utf8.size() > INT_MAX)
        return {};
    int n = static_cast<int>(utf8.size());
    // Without a buffer the call only returns the size needed, in UTF-16 units; with an explicit n,
    // no terminating NUL is added.
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), size);
    return wide;
}

std::string utf8_text(std::wstring_view wide)
{
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    int n = static_cast<int>(wide.size());
    // The size is in bytes here: one unit, U+00E9, needs 2.
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(), size, nullptr, nullptr);
    return utf8;
}
