/*
 * Converts cache sizes between KiB and text, and builds lists of them from a sysfs folder and from
 * a command-line option. parse_size_kb serves both sources and gives 0 for text that is no size:
 * read_cache_levels then skips the entry, while parse_cache_sizes refuses the whole list. Both
 * deliver their sizes in ascending order.
 */
#include "cache_sizes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Empty when the file cannot be opened or holds no word, which makes read_cache_levels skip the
// entry.
std::string read_word(const fs::path& file)
{
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// Why `item` of the --cache-sizes `list` is refused.
std::string refused_size(const std::string& item, const std::string& list, const std::string& why)
{
    return "option --cache-sizes: " + (item.empty() ? std::string("an empty item") : item) + why + " (in "
        + list + ")";
}

}  // namespace

std::string size_label(int64_t size_kb)
{
    // The larger unit is tried first and must divide exactly: 1048576 gives "1G", but 1572864
    // gives "1536M".
    if (size_kb >= 1048576 && size_kb % 1048576 == 0)
        return std::to_string(size_kb / 1048576) + "G";
    if (size_kb >= 1024 && size_kb % 1024 == 0)
        return std::to_string(size_kb / 1024) + "M";
    return std::to_string(size_kb) + "K";
}

int64_t parse_size_kb(const std::string& text)
{
    size_t digits = 0;
    // Twelve digits at most keep stoll and the product with 1048576 (about 1.05e18) within 64
    // bits. A thirteenth stays in the unit and makes the text no size.
    while (digits < text.size() && digits < 12 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return 0;
    int64_t value = std::stoll(text.substr(0, digits));
    std::string unit = text.substr(digits);
    if (unit == "K")
        return value;
    if (unit == "M")
        return value * 1024;
    if (unit == "G")
        return value * 1048576;
    return 0;
}

std::optional<std::vector<CacheLevel>> read_cache_levels(const std::string& folder)
{
    std::error_code error;
    // A folder that exists but has no usable entries gives an empty list instead.
    if (!fs::is_directory(folder, error))
        return std::nullopt;
    std::vector<CacheLevel> levels;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().rfind("index", 0) != 0)
            continue;
        std::string level = read_word(entry.path() / "level");
        std::string type = read_word(entry.path() / "type");
        int64_t size_kb = parse_size_kb(read_word(entry.path() / "size"));
        if (level.empty() || size_kb == 0 || (type != "Data" && type != "Unified"))
            continue;
        std::string name = "L" + level + (type == "Data" ? "d" : "");
        levels.push_back({name + " " + size_label(size_kb), size_kb});
    }
    // Directory order is unspecified; the label decides between equal sizes, so the result does
    // not depend on it.
    std::sort(levels.begin(), levels.end(), [](const CacheLevel& a, const CacheLevel& b) {
        return a.size_kb != b.size_kb ? a.size_kb < b.size_kb : a.label < b.label;
    });
    return levels;
}

std::string parse_cache_sizes(const std::string& list, std::vector<int64_t>& sizes_kb)
{
    if (list.empty())
        return "option --cache-sizes needs sizes such as 32K,512K,32M, not an empty list";
    std::vector<int64_t> sizes;
    size_t start = 0;
    while (true) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int64_t size_kb = parse_size_kb(item);
        // An empty item, as after a trailing comma, ends up here too.
        if (size_kb <= 0)
            return refused_size(item, list, " is not a size such as 32K, 512K or 32M");
        // Compared in KiB, so 1024K,1M counts as given twice.
        if (std::find(sizes.begin(), sizes.end(), size_kb) != sizes.end())
            return refused_size(item, list, " is given twice");
        sizes.push_back(size_kb);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(sizes.begin(), sizes.end());
    sizes_kb = std::move(sizes);
    return "";
}
