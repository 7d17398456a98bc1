// File names, UTF-8 on every platform, as paths of the standard library
// and back: on Windows a path made from a std::string, or its string(),
// would use the ANSI code page, and lose every character it lacks.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path path_of(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string name_of(const std::filesystem::path& path)
{
    std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}
