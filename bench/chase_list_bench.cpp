// Building a chase list: the benchmark's construction against the plain
// pass, with the C library's rand() and with the lock-free generator alone.
//   build/bench/chase_list_bench
#include <cstdlib>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "chase_list.h"

namespace {

enum class Form { plain_rand, plain_random_r, fast };

void build(benchmark::State& state, Form form)
{
    uint32_t size_kb = static_cast<uint32_t>(state.range(0));
    uint32_t list_size = size_kb * 256;
    std::unique_ptr<uint32_t[]> block(new uint32_t[list_size]);
    std::memset(block.get(), 0, sizeof(uint32_t) * list_size);  // fault the pages in first
    uint32_t* A = block.get();

    DrawSource source;
    init_draw_source(source);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        switch (form) {
        case Form::plain_rand: build_chase_list_with(A, list_size, [] { return std::rand(); }); break;
        case Form::plain_random_r:
            build_chase_list_with(A, list_size, [&] { return next_draw(source); });
            break;
        case Form::fast: build_chase_list(A, list_size, source); break;
        }
        benchmark::DoNotOptimize(A[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * list_size);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond);
    b->Arg(4096)->Arg(65536)->Arg(1048576);
}

}  // namespace

BENCHMARK_CAPTURE(build, plain_rand, Form::plain_rand)->Apply(sizes);
BENCHMARK_CAPTURE(build, plain_random_r, Form::plain_random_r)->Apply(sizes);
BENCHMARK_CAPTURE(build, fast, Form::fast)->Apply(sizes);

BENCHMARK_MAIN();
