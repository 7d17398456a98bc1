/*
 * Adds up how much of an address range lies on huge pages, in one pass over the text of an smaps
 * file. A line that parses as an address range closes the mapping before it and opens the next;
 * the other lines are fields, which count only while the open mapping overlaps the range. The
 * parsing helpers return false for lines of another form, so unknown fields are passed over.
 */
#include "huge_share.h"

#include <algorithm>
#include <charconv>

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The whole text must be digits. `value` may have been written even when this returns false, so
// use it only on true.
bool parse_hex(std::string_view text, uint64_t& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "7f0000000000-7f0000200000 rw-p ...": a mapping's first line.
bool parse_range(std::string_view line, uint64_t& start, uint64_t& end)
{
    size_t space = line.find(' ');
    std::string_view range = line.substr(0, space);
    size_t dash = range.find('-');
    if (dash == std::string_view::npos)
        return false;
    return parse_hex(range.substr(0, dash), start) && parse_hex(range.substr(dash + 1), end) && start < end;
}

// "AnonHugePages:      2048 kB": the value in KiB of a field line, if it
// is `name`.
bool field_kib(std::string_view line, std::string_view name, uint64_t& kib)
{
    // The colon must follow at once, so a longer field name that begins with `name` does not
    // match.
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':')
        return false;
    std::string_view value = trim(line.substr(name.size() + 1));
    if (!value.ends_with(" kB"))
        return false;
    value = trim(value.substr(0, value.size() - 3));
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), kib);
    return error == std::errc() && end == value.data() + value.size();
}

}  // namespace

HugeShare huge_share_in_smaps(std::string_view smaps, uint64_t start, uint64_t end)
{
    HugeShare share{false, 0};
    bool inside = false;   // the current mapping overlaps the range
    uint64_t overlap = 0;  // KiB of it inside the range
    uint64_t mapping_huge = 0;

    auto close_mapping = [&] {
        // smaps gives one total per mapping, not where its huge pages lie, so the total is capped:
        // 4096 KiB huge in a mapping with 2048 KiB inside the range counts as 2048.
        if (inside)
            share.huge_kib += std::min(mapping_huge, overlap);
        inside = false;
        mapping_huge = 0;
    };

    while (!smaps.empty()) {
        size_t line_end = smaps.find('\n');
        std::string_view line = smaps.substr(0, line_end);
        // A last line without a newline takes all that is left, so the loop ends.
        smaps.remove_prefix(line_end == std::string_view::npos ? smaps.size() : line_end + 1);

        uint64_t map_start = 0;
        uint64_t map_end = 0;
        uint64_t kib = 0;
        if (parse_range(line, map_start, map_end)) {
            close_mapping();
            // Both ranges exclude their end, so a mapping that only touches the range does not
            // overlap it.
            if (map_start < end && start < map_end) {
                inside = true;
                share.mapped = true;
                overlap = (std::min(map_end, end) - std::max(map_start, start)) / 1024;
            }
        } else if (inside
                   && (field_kib(line, "AnonHugePages", kib) || field_kib(line, "Private_Hugetlb", kib)
                       || field_kib(line, "Shared_Hugetlb", kib))) {
            mapping_huge += kib;
        }
    }
    // No further range line follows the last mapping, so it is added here.
    close_mapping();
    return share;
}

bool enough_on_huge_pages(uint64_t huge_kib, uint64_t mapped_kib)
{
    // In whole numbers, without rounding: of 2048 KiB, 1844 pass (18440 >= 18432) and 1843 do not.
    return huge_kib * 10 >= mapped_kib * 9;
}
