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

// Whether the system does what MADV_POPULATE_WRITE asks: qemu-user accepts
// the call and leaves the pages as they were (the fill faults them in then).
bool kernel_populates()
{
    const size_t page = page_size();
    void* raw = mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return false;
    bool populated = false;
#ifdef MADV_POPULATE_WRITE
    populated = madvise(raw, 4 * page, MADV_POPULATE_WRITE) == 0
        && resident(static_cast<char*>(raw), 4) == std::vector<bool>(4, true);
#endif
    munmap(raw, 4 * page);
    return populated;
}

struct FaultCase {
    const char* how;
    bool bulk;
    unsigned threads;
};

// A fresh mapping of 40 pages, the block starting 100 bytes into its second
// page and ending 100 bytes into its 38th: pages 2 .. 36 are whole, the two
// it shares at its ends and those outside it are not touched.
void expect_whole_pages_faulted_in(const FaultCase& c)
{
    const size_t page = page_size();
    const size_t pages = 40;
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

}  // namespace

TEST(BlockPages, OneWritePerPageFaultsInEveryWholePageInsideTheBlock)
{
    for (const FaultCase& c : {FaultCase{"one thread", false, 1}, FaultCase{"three threads", false, 3}})
        expect_whole_pages_faulted_in(c);
}

TEST(BlockPages, TheKernelFaultsInEveryWholePageInsideTheBlock)
{
    if (!kernel_populates())
        GTEST_SKIP() << "this system does not fault pages in on MADV_POPULATE_WRITE";
    for (const FaultCase& c : {FaultCase{"one thread", true, 1}, FaultCase{"three threads", true, 3},
                               FaultCase{"more threads than pages", true, 64}})
        expect_whole_pages_faulted_in(c);
}
