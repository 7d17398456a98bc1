// Building a chase list: the benchmark's construction against the plain
// pass, the former depth of prefetching and the windowed build, and the
// generator of our own against glibc's random_r (the same sequence, through
// the C library), in one run.
//   taskset -c 3 build/bench/chase_list_bench --benchmark_filter=_own
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstdlib>
#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

#include "latladder/chase_list.h"
#include "latladder/chase_list_ahead.h"
#include "latladder/chase_list_spread.h"
#include "latladder/chase_list_window.h"

namespace {

// glibc's lock-free random_r over a 128-byte state seeded with 1: the
// sequence of rand() before any srand(), as the lists were once drawn.
struct RandomR {
    random_data data;
    char state[128];
    RandomR()
    {
        std::memset(&data, 0, sizeof data);
        initstate_r(1, state, sizeof state, &data);
    }
    int operator()()
    {
        int32_t value;
        random_r(&data, &value);
        return value;
    }
};

enum class Form {
    plain_rand,
    plain_random_r,
    plain_own,
    ahead_random_r,
    ahead64_own,
    ahead_own,
    window_own,
    before_own,
    spread1_own,
    spread2_own,
    spread3_own,
    built_own
};

void build(benchmark::State& state, Form form)
{
    uint32_t size_kb = static_cast<uint32_t>(state.range(0));
    uint32_t list_size = size_kb * 256;
    std::unique_ptr<uint32_t[]> block(new uint32_t[list_size]);
    std::memset(block.get(), 0, sizeof(uint32_t) * list_size);  // fault the pages in first
    uint32_t* A = block.get();

    DrawSource source;
    init_draw_source(source);
    RandomR random_r_draws;
    auto own = [&] { return next_draw(source); };
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        switch (form) {
        case Form::plain_rand: build_chase_list_with(A, list_size, [] { return std::rand(); }); break;
        case Form::plain_random_r: build_chase_list_with(A, list_size, random_r_draws); break;
        case Form::plain_own: build_chase_list_with(A, list_size, own); break;
        case Form::ahead_random_r: build_chase_list_ahead(A, list_size, random_r_draws); break;
        case Form::ahead64_own: build_chase_list_ahead<64>(A, list_size, own); break;
        case Form::window_own: build_chase_list_window(A, list_size, own); break;
        case Form::ahead_own: build_chase_list_ahead(A, list_size, own); break;
        case Form::before_own:
            // What the program built before the threads: drawn ahead, or
            // windowed above 512 MiB, on the calling thread.
            if (list_size > (1u << 27))
                build_chase_list_window(A, list_size, own);
            else
                build_chase_list_ahead(A, list_size, own);
            break;
        case Form::spread1_own:
            source = build_chase_list_spread(A, list_size, SourceDraws{source}, 1).source;
            break;
        case Form::spread2_own:
            source = build_chase_list_spread(A, list_size, SourceDraws{source}, 2).source;
            break;
        case Form::spread3_own:
            source = build_chase_list_spread(A, list_size, SourceDraws{source}, 3).source;
            break;
        case Form::built_own: build_chase_list(A, list_size, source); break;
        }
        benchmark::DoNotOptimize(A[0]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * list_size);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond);
    b->Arg(4096)->Arg(16384)->Arg(32768)->Arg(65536)->Arg(131072)->Arg(262144)->Arg(524288)->Arg(1048576);
}

// 268 million draws, as for the 1 GiB list, without the list.
template <class Draw>
void draws_only(benchmark::State& state, Draw draw)
{
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        uint32_t sum = 0;
        for (uint32_t i = 0; i < (1u << 28); ++i)
            sum += static_cast<uint32_t>(draw());
        benchmark::DoNotOptimize(sum);
    }
}

void draws_random_r(benchmark::State& state)
{
    draws_only(state, RandomR());
}

void draws_own(benchmark::State& state)
{
    DrawSource source;
    init_draw_source(source);
    draws_only(state, [&] { return next_draw(source); });
}

}  // namespace

BENCHMARK_CAPTURE(build, plain_rand, Form::plain_rand)->Apply(sizes);
BENCHMARK_CAPTURE(build, plain_random_r, Form::plain_random_r)->Apply(sizes);
BENCHMARK_CAPTURE(build, plain_own, Form::plain_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, ahead_random_r, Form::ahead_random_r)->Apply(sizes);
BENCHMARK_CAPTURE(build, ahead64_own, Form::ahead64_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, ahead_own, Form::ahead_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, window_own, Form::window_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, before_own, Form::before_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, spread1_own, Form::spread1_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, spread2_own, Form::spread2_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, spread3_own, Form::spread3_own)->Apply(sizes);
BENCHMARK_CAPTURE(build, built_own, Form::built_own)->Apply(sizes);
BENCHMARK(draws_random_r)->Unit(benchmark::kMillisecond);
BENCHMARK(draws_own)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
