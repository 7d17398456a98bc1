// Digests of what a fresh process draws and builds, one line each, to compare
// runs, platforms and constructions.
//   chase_list_digest fast SIZE_KB...  the lists of the benchmark, built one
//                                      after another as a run builds them
//   chase_list_digest plain SIZE_KB... the same sizes by the plain pass over
//                                      the C library's rand()
//   chase_list_digest draws COUNT      the first COUNT values of the generator
//   chase_list_digest rand COUNT       the first COUNT values of rand()
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "latladder/chase_list.h"

namespace {

// FNV-1a over 32-bit words.
struct Digest {
    uint64_t value = 14695981039346656037ull;
    void add(uint32_t word) { value = (value ^ word) * 1099511628211ull; }
};

void print(const char* what, unsigned long count, const Digest& digest)
{
    std::printf("%s %lu %016llx\n", what, count, static_cast<unsigned long long>(digest.value));
}

}  // namespace

int main(int argc, char* argv[])
{
    const char* mode = argc >= 2 ? argv[1] : "";
    bool lists = std::strcmp(mode, "fast") == 0 || std::strcmp(mode, "plain") == 0;
    bool draws = std::strcmp(mode, "draws") == 0 || std::strcmp(mode, "rand") == 0;
    if (!lists && !(draws && argc == 3)) {
        std::fprintf(stderr, "usage: chase_list_digest fast|plain SIZE_KB... | draws|rand COUNT\n");
        return 64;
    }

    if (draws) {
        unsigned long count = std::strtoul(argv[2], nullptr, 10);
        Digest digest;
        DrawSource& source = process_draws();
        bool own = std::strcmp(mode, "draws") == 0;
        for (unsigned long i = 0; i < count; ++i)
            digest.add(static_cast<uint32_t>(own ? next_draw(source) : std::rand()));
        print("draws", count, digest);
        return 0;
    }

    bool plain = std::strcmp(mode, "plain") == 0;
    for (int i = 2; i < argc; ++i) {
        uint32_t size_kb = static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10));
        std::vector<uint32_t> A(size_t{size_kb} * 256);
        uint32_t list_size = static_cast<uint32_t>(A.size());
        if (plain)
            build_chase_list_with(A.data(), list_size, [] { return std::rand(); });
        else
            build_chase_list(A.data(), list_size);
        Digest digest;
        for (uint32_t entry : A)
            digest.add(entry);
        print("list", size_kb, digest);
    }
    return 0;
}
