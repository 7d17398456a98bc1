/*
 * Runs the shared region test over huge-page blocks, with refuse ending the process when a block
 * cannot be had or fails its check. probe_huge_pages goes through the same obtain, vouch and
 * release for a single page.
 */
#include "huge_region_test.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "huge_pages/huge_block.h"
#include "latladder/region_test.h"

namespace {

[[noreturn]] void refuse(const std::string& why)
{
    // _Exit need not flush stdio buffers, so output already printed is written out first.
    std::fflush(stdout);
    std::fprintf(stderr, "latladder-huge: %s\n", why.c_str());
    std::_Exit(2);
}

}  // namespace

HugeBlock HugePageBlocks::obtain(uint32_t size_kb)
{
    std::string why;
    HugeBlock block = obtain_huge_block(size_t{size_kb} * 1024, why);
    if (block.entries == nullptr)
        refuse(why);
    return block;
}

void HugePageBlocks::vouch(const Block& block)
{
    std::string why;
    if (!huge_block_vouched(block, why))
        refuse(why);
}

void HugePageBlocks::release(const Block& block)
{
    release_huge_block(block);
}

float RunHugeTest(uint32_t size_kb, uint64_t iterations)
{
    return run_region_test<HugePageBlocks>(size_kb, iterations);
}

void probe_huge_pages()
{
    size_t page = huge_page_size();
    HugeBlock block = HugePageBlocks::obtain(static_cast<uint32_t>(page / 1024));
    // Memory may not be assigned until it is touched, so the whole page is written before the
    // check.
    std::memset(block.entries, 1, page);
    HugePageBlocks::vouch(block);
    HugePageBlocks::release(block);
}
