// Linux: transparent huge pages asked for with madvise(MADV_HUGEPAGE) on a
// block aligned to them, or the reserved pool (MAP_HUGETLB) where
// transparent huge pages cannot be had; /proc/self/smaps says what the block
// really got.
#include "huge_block.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/mman.h>
#include <sys/prctl.h>

#include "huge_refusal.h"
#include "huge_share.h"
#include "page_size_text.h"

namespace {

const char* const kPmdSize = "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size";

// Streams to the end instead of asking for a size, because files in /proc report a size of 0. An
// empty file still counts as read and gives an empty text; a file that cannot be opened leaves
// `text` as it was.
bool read_text(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream whole;
    whole << in.rdbuf();
    text = whole.str();
    return !in.bad();
}

std::optional<std::string> read_optional(const char* path)
{
    std::string text;
    if (!read_text(path, text))
        return std::nullopt;
    return text;
}

size_t read_huge_page_size()
{
    ChosenPageSize chosen = choose_huge_page_size(read_optional(kPmdSize), read_optional("/proc/meminfo"));
    if (!chosen.note.empty())
        std::fprintf(stderr, "latladder-huge: %s\n", chosen.note.c_str());
    return chosen.bytes;
}

// Starts from a zeroed struct, so a file that cannot be read leaves its word empty or its count 0
// instead of stopping the caller. The settings are read anew on each call; only the page size is
// remembered.
LinuxHugePages huge_page_facts()
{
    LinuxHugePages facts{};
    std::string text;
    if (read_text("/sys/kernel/mm/transparent_hugepage/enabled", text))
        facts.thp_enabled = chosen_word(text);
    if (read_text("/sys/kernel/mm/transparent_hugepage/defrag", text))
        facts.thp_defrag = chosen_word(text);
    // Only a return of exactly 1 counts as turned off; the -1 of a kernel that does not know the
    // request reads as not turned off.
    facts.thp_off_for_process = prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1;
    facts.page_kib = huge_page_size() / 1024;
    std::string pool =
        "/sys/kernel/mm/hugepages/hugepages-" + std::to_string(facts.page_kib) + "kB/free_hugepages";
    if (read_text(pool, text))
        facts.reserved_free = std::strtoull(text.c_str(), nullptr, 10);
    return facts;
}

// Counts up to the first power that reaches the argument: 2097152 gives 21.
int log2_of(size_t power_of_two)
{
    int shift = 0;
    while ((size_t{1} << shift) < power_of_two)
        ++shift;
    return shift;
}

// Reads errno, so it must run right after the call that failed.
std::string cannot_allocate(size_t bytes)
{
    return "cannot allocate " + std::to_string(bytes / 1024)
        + " KiB for the region test: " + std::strerror(errno);
}

// An anonymous mapping of `mapped` bytes aligned to `page`, marked for
// transparent huge pages; null if madvise refuses (no such pages in this
// kernel), MAP_FAILED if there is no memory for it.
void* map_transparent(size_t mapped, size_t page)
{
    void* raw = mmap(nullptr, mapped + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return MAP_FAILED;
    // One huge page more than needed, and what lies outside the aligned
    // block handed back: `skip` bytes in front, page - skip behind.
    size_t skip = (page - reinterpret_cast<uintptr_t>(raw) % page) % page;
    char* block = static_cast<char*>(raw) + skip;
    // munmap rejects a length of 0, hence the test. The tail needs none, since skip is less than
    // page: with 2 MiB pages and raw at 0x7f0000001000, 0x1ff000 bytes go in front and 0x1000
    // behind.
    if (skip > 0)
        munmap(raw, skip);
    munmap(block + mapped, page - skip);
    // Must come before the first write to the block, because a page gets its size when it is first
    // touched.
    if (madvise(block, mapped, MADV_HUGEPAGE) != 0) {
        munmap(block, mapped);
        return nullptr;
    }
    return block;
}

}  // namespace

// The static is initialised once, even with several threads calling, so the note is printed at
// most once.
size_t huge_page_size()
{
    static const size_t size = read_huge_page_size();
    return size;
}

// Tries the heap, transparent huge pages and the reserved pool in that order. Each failure returns
// null entries with mapped_bytes 0, which release_huge_block passes to free as a harmless null.
HugeBlock obtain_huge_block(size_t bytes, std::string& why)
{
    size_t page = huge_page_size();
    if (bytes < page) {
        auto* entries = static_cast<uint32_t*>(std::malloc(bytes));
        if (entries == nullptr)
            why = cannot_allocate(bytes);
        return {entries, bytes, 0, false};
    }

    // Rounds up to whole huge pages: with 2 MiB pages, 3 MiB becomes 4 MiB and 4 MiB stays.
    size_t mapped = (bytes + page - 1) / page * page;
    LinuxHugePages facts = huge_page_facts();
    if (transparent_huge_pages_usable(facts)) {
        void* block = map_transparent(mapped, page);
        if (block == MAP_FAILED) {
            why = cannot_allocate(bytes);
            return {nullptr, bytes, 0, false};
        }
        if (block != nullptr)
            return {static_cast<uint32_t*>(block), bytes, mapped, false};
        // Emptying the word steers refusal_no_reserved_pages to its text for a kernel without
        // transparent huge pages, should the pool fail too.
        facts.thp_enabled = "";  // madvise does not know them after all
    }

    // The logarithm in the upper flag bits picks the pool of this page size rather than the
    // system's default one.
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_HUGETLB | (log2_of(page) << MAP_HUGE_SHIFT);
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (block == MAP_FAILED) {
        why = refusal_no_reserved_pages(facts, bytes / 1024, mapped / 1024);
        return {nullptr, bytes, 0, false};
    }
    return {static_cast<uint32_t*>(block), bytes, mapped, true};
}

bool huge_block_vouched(const HugeBlock& block, std::string& why)
{
    if (block.mapped_bytes == 0)
        return true;
    std::string smaps;
    if (!read_text("/proc/self/smaps", smaps)) {
        why = std::string("cannot read /proc/self/smaps to see whether the block is on huge pages: ")
            + std::strerror(errno);
        return false;
    }
    auto start = reinterpret_cast<uintptr_t>(block.entries);
    HugeShare share = huge_share_in_smaps(smaps, start, start + block.mapped_bytes);
    uint64_t mapped_kib = block.mapped_bytes / 1024;
    // Tested before share.mapped: mapped_kib is not 0 here, so a block that smaps does not show
    // has 0 KiB and falls through to the next message.
    if (enough_on_huge_pages(share.huge_kib, mapped_kib))
        return true;
    if (!share.mapped) {
        why = "/proc/self/smaps does not show the block's mapping, so whether it is on huge pages "
              "cannot be seen (is /proc that of this process?)";
        return false;
    }
    why = refusal_too_few_huge_pages(huge_page_facts(), block.bytes / 1024, share.huge_kib, mapped_kib);
    return false;
}

// mapped_bytes tells which allocator owns the block, and munmap needs that rounded size, not
// `bytes`.
void release_huge_block(const HugeBlock& block)
{
    if (block.mapped_bytes == 0)
        std::free(block.entries);
    else
        munmap(block.entries, block.mapped_bytes);
}
