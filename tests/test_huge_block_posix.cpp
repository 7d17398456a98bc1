// Blocks on Linux's huge pages: where they lie, what smaps says of them, and
// the refusal when a process cannot have them.
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "huge_pages/huge_block.h"
#include "huge_pages/huge_refusal.h"
#include "huge_pages_here.h"
#include "latladder_huge/huge_region_test.h"

namespace {

// Gives an empty string when the file cannot be opened, because the read then fails and leaves the
// line empty. The callers depend on that: an empty line becomes no mode or a count of 0, not an
// error.
std::string first_line(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Whether this machine gives transparent huge pages to this process.
bool transparent_huge_pages_on()
{
    std::string mode = chosen_word(first_line("/sys/kernel/mm/transparent_hugepage/enabled"));
    // The prctl call returns 0 when huge pages are not disabled for the process, 1 when they are,
    // and a negative value when the kernel does not know the request. Comparing with 0 rejects the
    // last two alike.
    return (mode == "always" || mode == "madvise") && prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 0;
}

// The kernel names the pool's directory by page size in KiB, so 2 MiB pages are looked up under
// hugepages-2048kB. A size without such a directory counts as 0 free pages.
uint64_t reserved_free_pages()
{
    std::string path =
        "/sys/kernel/mm/hugepages/hugepages-" + std::to_string(huge_page_size() / 1024) + "kB/free_hugepages";
    return std::strtoull(first_line(path.c_str()).c_str(), nullptr, 10);
}

}  // namespace

TEST(HugeBlock, FromOneHugePageUpAlignedWholePagesAndOnThemOnceWritten)
{
    if (!transparent_huge_pages_on())
        GTEST_SKIP() << "transparent huge pages are off here";
    const size_t page = huge_page_size();
    struct Case {
        size_t bytes;
        size_t mapped;
    };
    // The mapped size is the request rounded up to whole huge pages. With 2048 KiB pages, 24567
    // KiB becomes 12 pages, or 24576 KiB.
    const Case cases[] = {{page, page},
                          {page + page / 2, 2 * page},
                          {size_t{24567} * 1024, (size_t{24567} * 1024 + page - 1) / page * page}};
    for (const Case& c : cases) {
        std::string why;
        HugeBlock block = obtain_huge_block(c.bytes, why);
        ASSERT_NE(block.entries, nullptr) << why;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.entries) % page, 0u) << c.bytes;
        EXPECT_EQ(block.mapped_bytes, c.mapped) << c.bytes;
        EXPECT_FALSE(block.reserved);
        // Memory is given to the mapping at the first write, so the block must be filled before
        // smaps can show huge pages under it.
        std::fill_n(reinterpret_cast<char*>(block.entries), c.bytes, 1);
        EXPECT_TRUE(huge_block_vouched(block, why)) << c.bytes << ": " << why;
        release_huge_block(block);
    }
}

TEST(HugeBlock, BelowOneHugePageFromTheHeapAsItComes)
{
    // The last size is one 4-byte entry short of a huge page, the largest that must still come
    // from the heap.
    for (size_t bytes : {size_t{2048}, huge_page_size() / 2, huge_page_size() - 4}) {
        std::string why;
        HugeBlock block = obtain_huge_block(bytes, why);
        ASSERT_NE(block.entries, nullptr) << why;
        EXPECT_EQ(block.mapped_bytes, 0u) << bytes;
        // Writes the last entry, number 511 for 2048 bytes, to show that the full length can be
        // used. The check must then accept the block although it has no mapping.
        block.entries[bytes / 4 - 1] = 7;
        EXPECT_TRUE(huge_block_vouched(block, why)) << bytes;
        release_huge_block(block);
    }
}

TEST(HugeBlock, OneThatSmapsShowsOnSmallPagesIsRefused)
{
    if (!transparent_huge_pages_on())
        GTEST_SKIP() << "transparent huge pages are off here";
    std::string why;
    size_t bytes = 2 * huge_page_size();
    HugeBlock block = obtain_huge_block(bytes, why);
    ASSERT_NE(block.entries, nullptr) << why;
    // Taken back before the block is written: it is filled with small pages.
    ASSERT_EQ(madvise(block.entries, block.mapped_bytes, MADV_NOHUGEPAGE), 0);
    std::fill_n(reinterpret_cast<char*>(block.entries), bytes, 1);
    EXPECT_FALSE(huge_block_vouched(block, why));
    // The request is exactly two huge pages, so nothing is rounded up and the block and region
    // sizes in the message are the same number.
    std::string kib = std::to_string(bytes / 1024);
    EXPECT_NE(why.find("only 0 KiB (0%) of the " + kib + " KiB block of the " + kib + " KiB region"),
              std::string::npos)
        << why;
    release_huge_block(block);
}

TEST(HugeRegionTestDeathTest, ABlockOnSmallPagesIsRefusedBeforeItsWalk)
{
    if (!transparent_huge_pages_on())
        GTEST_SKIP() << "transparent huge pages are off here";
    // Runs in the death test's child process, where vouch is expected to end it with status 2. The
    // fill covers 4096 KiB at 256 four-byte entries per KiB, and has to come after the madvise so
    // that small pages back it.
    auto on_small_pages = [] {
        HugeBlock block = HugePageBlocks::obtain(4096);
        madvise(block.entries, block.mapped_bytes, MADV_NOHUGEPAGE);
        std::fill_n(block.entries, 4096 * 256, 1u);
        HugePageBlocks::vouch(block);
    };
    EXPECT_EXIT(
        on_small_pages(), testing::ExitedWithCode(2),
        "^latladder-huge: only 0 KiB \\(0%\\) of the 4096 KiB block of the 4096 KiB region are on huge "
        "pages; at least 90% must be to measure them\\. .*compact_memory.*\n$");
}

TEST(HugeRegionTestDeathTest, NoHugePagesForTheProcessEndsTheRun)
{
    if (prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) < 0)
        GTEST_SKIP() << "this system cannot turn transparent huge pages off for a process";
    // Reserved pages do not depend on the transparent huge page setting, so with some free the
    // region would succeed and no refusal would come.
    if (reserved_free_pages() > 0)
        GTEST_SKIP() << "huge pages are reserved here: the region would take them";
    std::string page_kib = std::to_string(huge_page_size() / 1024);
    // The setting is changed in the child that EXPECT_EXIT starts, so the other tests keep their
    // huge pages. It survives execl, which is how it reaches the program started below.
    auto without_huge_pages = [](auto&& what) {
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        what();
    };
    // The region test itself, and the program before its first region.
    EXPECT_EXIT(
        without_huge_pages([] { RunHugeTest(4096, 1); }), testing::ExitedWithCode(2),
        "^latladder-huge: the 4096 KiB region cannot be put on huge pages: transparent huge pages are "
        "turned off for this process .*nr_hugepages\\.\n$");
    // Both sizes asked for are smaller than a huge page, yet the message names a region of one
    // whole huge page: the program tries that before its first region. Should execl fail, the
    // lambda returns and the expectation fails.
    EXPECT_EXIT(without_huge_pages([] {
                    setenv("LATLADDER_TEST_SIZES", "2,4", 1);
                    execl(SMALL_HUGE_LADDER_BIN, SMALL_HUGE_LADDER_BIN, static_cast<char*>(nullptr));
                }),
                testing::ExitedWithCode(2),
                "^latladder-huge: the " + page_kib + " KiB region cannot be put on huge pages");
}

// Either source is enough: transparent huge pages, or at least four free reserved ones. The region
// tests use the answer to tell a skip from a failure.
bool huge_pages_expected_here()
{
    return transparent_huge_pages_on() || reserved_free_pages() >= 4;
}
