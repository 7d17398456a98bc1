// Faulting a fresh block's pages in: every whole page inside the block is
// resident afterwards, on one thread or several, by the kernel's bulk call
// or by one write per page, and the block still reads as it did.
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "latladder/block_pages.h"

namespace {

size_t page_size()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Which of the mapping's pages are resident.
std::vector<bool> resident(const char* mapping, size_t pages)
{
    std::vector<unsigned char> flags(pages);
    EXPECT_EQ(mincore(const_cast<char*>(mapping), pages * page_size(), flags.data()), 0);
    std::vector<bool> in(pages);
    for (size_t p = 0; p < pages; ++p)
        in[p] = (flags[p] & 1) != 0;
    return in;
}

}  // namespace

TEST(BlockPages, EveryWholePageInsideTheBlockIsFaultedIn)
{
    // A fresh mapping of 40 pages, the block starting 100 bytes into its
    // second page and ending 100 bytes into its 38th: pages 2 .. 36 are
    // whole, the two it shares at its ends and those outside it are not
    // touched.
    const size_t page = page_size();
    const size_t pages = 40;
    struct Case {
        const char* how;
        bool bulk;
        unsigned threads;
    };
    const Case cases[] = {{"kernel, one thread", true, 1},
                          {"kernel, three threads", true, 3},
                          {"writes, one thread", false, 1},
                          {"writes, three threads", false, 3},
                          {"kernel, more threads than pages", true, 64}};
    for (const Case& c : cases) {
        void* raw = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(raw, MAP_FAILED);
        auto* mapping = static_cast<char*>(raw);
        ASSERT_EQ(resident(mapping, pages), std::vector<bool>(pages, false)) << c.how;

        char* block = mapping + page + 100;
        size_t bytes = 36 * page;
        if (c.bulk)
            fault_in_pages(block, bytes, c.threads);
        else
            touch_pages(block, bytes, page, c.threads);

        std::vector<bool> in = resident(mapping, pages);
        for (size_t p = 0; p < pages; ++p)
            EXPECT_EQ(in[p], p >= 2 && p <= 36) << c.how << ", page " << p;
        for (size_t i = 0; i < bytes; i += 997)
            EXPECT_EQ(block[i], 0) << c.how;
        munmap(raw, pages * page);
    }
}
