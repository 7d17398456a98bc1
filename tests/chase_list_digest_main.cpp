// Builds the chase lists of the given sizes (KiB) one after another, as a run
// does, and prints an FNV-1a digest of each on its own line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chase_list.h"

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        uint32_t size_kb = static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10));
        std::vector<uint32_t> A(size_kb * 256);
        build_chase_list(A.data(), static_cast<uint32_t>(A.size()));
        uint64_t digest = 14695981039346656037ull;
        for (uint32_t entry : A)
            digest = (digest ^ entry) * 1099511628211ull;
        std::printf("%u %016llx\n", size_kb, static_cast<unsigned long long>(digest));
    }
    return 0;
}
