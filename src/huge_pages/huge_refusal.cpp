/*
 * Turns the facts about a system's huge pages into a decision whether transparent ones can be
 * used, and into messages that name the obstacle and the commands that remove it. Nothing here
 * asks the system: the Linux functions work on the text or the LinuxHugePages they are given, so
 * the caller must fill that first, with a page_kib other than 0. Both Linux refusals end with the
 * same advice on the reserved pool, which works whatever the transparent settings say.
 */
#include "huge_refusal.h"

namespace {

const char* const kThpEnabled = "/sys/kernel/mm/transparent_hugepage/enabled";
const char* const kThpDefrag = "/sys/kernel/mm/transparent_hugepage/defrag";

// Whole MiB only, so that nothing is rounded away: 2048 gives "2 MiB", 1536 stays "1536 KiB".
std::string kib_text(uint64_t kib)
{
    if (kib >= 1024 && kib % 1024 == 0)
        return std::to_string(kib / 1024) + " MiB";
    return std::to_string(kib) + " KiB";
}

// How to reserve enough pages for the largest region, 1 GiB.
std::string reserve_advice(const LinuxHugePages& facts)
{
    // 1048576 KiB is 1 GiB, divided rounding up: 2048 KiB pages give 512.
    uint64_t pages = (1048576 + facts.page_kib - 1) / facts.page_kib;
    return "reserve " + std::to_string(pages) + " pages of " + kib_text(facts.page_kib)
        + " for the largest region with: echo " + std::to_string(pages)
        + " | sudo tee /sys/kernel/mm/hugepages/hugepages-" + std::to_string(facts.page_kib)
        + "kB/nr_hugepages";
}

std::string reserved_pool_text(const LinuxHugePages& facts, uint64_t mapped_kib)
{
    // Exact when mapped_kib is a whole number of huge pages, as obtain_huge_block makes it.
    uint64_t needed = mapped_kib / facts.page_kib;
    if (facts.reserved_free == 0)
        return "no huge pages of " + kib_text(facts.page_kib) + " are reserved";
    return "only " + std::to_string(facts.reserved_free) + " reserved huge pages of "
        + kib_text(facts.page_kib) + " are free, and the block needs " + std::to_string(needed);
}

}  // namespace

// In "always [madvise] never" the brackets are at 7 and 15, so 7 characters from 8 on are taken.
// Without a '[' the second search starts at npos and finds nothing either, and the result is
// empty.
std::string chosen_word(const std::string& setting)
{
    size_t open = setting.find('[');
    size_t close = setting.find(']', open);
    if (open == std::string::npos || close == std::string::npos)
        return "";
    return setting.substr(open + 1, close - open - 1);
}

// Under "always" and "madvise" alike the kernel heeds madvise; "never", an empty word and an
// unknown one all count as unusable.
bool transparent_huge_pages_usable(const LinuxHugePages& facts)
{
    return !facts.thp_off_for_process && (facts.thp_enabled == "always" || facts.thp_enabled == "madvise");
}

std::string refusal_no_reserved_pages(const LinuxHugePages& facts, uint64_t region_kib, uint64_t mapped_kib)
{
    std::string text = "the " + std::to_string(region_kib) + " KiB region cannot be put on huge pages: ";
    std::string fix;
    // The process's own switch comes first because it holds whatever the system-wide word says.
    // Where a `fix` is set it ends in "or ", since the advice on the reserved pool follows it in
    // the same sentence.
    if (facts.thp_off_for_process) {
        text += "transparent huge pages are turned off for this process (prctl PR_SET_THP_DISABLE, "
                "inherited from the program that started it)";
        fix = "start it from a shell without that setting, or ";
    } else if (facts.thp_enabled == "never") {
        text += std::string("transparent huge pages are off (") + kThpEnabled + " is never)";
        fix = std::string("turn them on with: echo madvise | sudo tee ") + kThpEnabled + "; or ";
    } else {
        text += std::string("this kernel offers no transparent huge pages (") + kThpEnabled
            + " cannot be read or names no known mode)";
        fix = "";
    }
    text += ", and " + reserved_pool_text(facts, mapped_kib) + ". To fix it, " + fix + reserve_advice(facts)
        + ".";
    return text;
}

std::string refusal_too_few_huge_pages(const LinuxHugePages& facts, uint64_t region_kib, uint64_t huge_kib,
                                       uint64_t mapped_kib)
{
    // Rounds down, so a block below the limit is never shown as 90%: 1843 of 2048 KiB gives 89.
    // The test for 0 avoids a division by zero.
    uint64_t percent = mapped_kib == 0 ? 0 : huge_kib * 100 / mapped_kib;
    std::string text = "only " + std::to_string(huge_kib) + " KiB (" + std::to_string(percent) + "%) of the "
        + std::to_string(mapped_kib) + " KiB block of the " + std::to_string(region_kib)
        + " KiB region are on huge pages; at least 90% must be to measure them. ";
    if (facts.thp_defrag == "never") {
        text += std::string("The kernel is told not to make free huge pages by compacting memory (")
            + kThpDefrag + " is never): echo madvise | sudo tee " + kThpDefrag + "; then ";
    } else {
        text += "Memory is too fragmented or too short to give that many huge pages: ";
    }
    text += "free memory (close programs, or drop the page cache with: echo 3 | sudo tee "
            "/proc/sys/vm/drop_caches), compact it (echo 1 | sudo tee /proc/sys/vm/compact_memory) and run "
            "again; or "
        + reserve_advice(facts) + ".";
    return text;
}

std::string refusal_no_lock_pages_right()
{
    return "large pages need the \"Lock pages in memory\" right (SeLockMemoryPrivilege), which this account "
           "does not hold. Grant it in secpol.msc: Local Policies, User Rights Assignment, Lock pages in "
           "memory, add the account; then sign out and in again, and run latladder-huge once more.";
}
