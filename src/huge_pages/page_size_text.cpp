/*
 * Picks the huge page size from two kernel texts, falling back from one to the next and then to a
 * fixed size. Text that cannot be parsed becomes 0, which the plausibility test rejects, so bad
 * and missing input take the same path; each fallback carries a note saying why.
 */
#include "page_size_text.h"

#include <charconv>

namespace {

bool plausible(uint64_t size)
{
    // A power of two shares no bit with the number below it; the lower bound also keeps out 0,
    // which would pass that test.
    return size >= 65536 && (size & (size - 1)) == 0;
}

// The leading decimal number of `text` after blanks, or 0.
uint64_t leading_number(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must end at the end of the text, a newline or a space: "2097152\n" is taken,
    // "2048kB" gives 0.
    if (error != std::errc() || (end != text.data() + text.size() && *end != '\n' && *end != ' '))
        return 0;
    return value;
}

}  // namespace

ChosenPageSize choose_huge_page_size(const std::optional<std::string>& pmd_size,
                                     const std::optional<std::string>& meminfo)
{
    const std::string pmd_path = "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size";
    std::string why = pmd_size ? "it holds no power of two of 64 KiB or more" : "it cannot be read";
    if (pmd_size) {
        uint64_t size = leading_number(*pmd_size);
        if (plausible(size))
            return {size, ""};
    }
    if (meminfo) {
        size_t at = meminfo->find("Hugepagesize:");
        if (at != std::string::npos) {
            // 13 is the length of "Hugepagesize:".
            std::string_view rest = std::string_view(*meminfo).substr(at + 13);
            uint64_t kib = leading_number(rest.substr(0, rest.find(" kB")));
            if (plausible(kib * 1024))
                return {kib * 1024,
                        "the huge page size is not in " + pmd_path + " (" + why + "); taking "
                            + std::to_string(kib) + " KiB, Hugepagesize in /proc/meminfo"};
        }
    }
    return {size_t{2} << 20,
            "the huge page size is neither in " + pmd_path + " (" + why
                + ") nor in /proc/meminfo; taking 2048 KiB, that of x86-64 and of ARM with 4 KiB "
                  "pages"};
}
