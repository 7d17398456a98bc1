// Builds the chase lists of the given sizes (KiB) one after another, as a run
// does, and prints an FNV-1a digest of each on its own line.
//   chase_list_digest plain SIZE...   the plain pass with the C library's rand()
//   chase_list_digest fast SIZE...    the benchmark's own construction
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chase_list.h"

int main(int argc, char* argv[])
{
    if (argc < 2 || (std::strcmp(argv[1], "plain") != 0 && std::strcmp(argv[1], "fast") != 0)) {
        std::fprintf(stderr, "usage: chase_list_digest plain|fast SIZE_KB...\n");
        return 64;
    }
    bool plain = std::strcmp(argv[1], "plain") == 0;
    for (int i = 2; i < argc; ++i) {
        uint32_t size_kb = static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10));
        std::vector<uint32_t> A(size_t{size_kb} * 256);
        uint32_t list_size = static_cast<uint32_t>(A.size());
        if (plain)
            build_chase_list_with(A.data(), list_size, [] { return std::rand(); });
        else
            build_chase_list(A.data(), list_size);
        uint64_t digest = 14695981039346656037ull;
        for (uint32_t entry : A)
            digest = (digest ^ entry) * 1099511628211ull;
        std::printf("%u %016llx\n", size_kb, static_cast<unsigned long long>(digest));
    }
    return 0;
}
