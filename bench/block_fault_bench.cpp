// Faulting in one 1 GiB block on 4 KiB pages, as the benchmark's largest
// region takes it: the fill's own faults (before), one write per page, the
// kernel's bulk call on one thread, and the bulk call on every processor,
// each followed by the same fill, in one run.
//   taskset -c 12-14 build/bench/block_fault_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <cstdint>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "latladder/block_pages.h"
#include "latladder/threads.h"

namespace {

enum class Faults { by_the_fill, one_write_per_page, bulk_one_thread, bulk_every_processor };

void fault_and_fill(benchmark::State& state, Faults faults)
{
    const size_t bytes = size_t{1} << 30;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        auto* A = static_cast<uint32_t*>(std::malloc(bytes));
        if (A == nullptr) {
            state.SkipWithError("no memory for the block");
            return;
        }
        switch (faults) {
        case Faults::by_the_fill: break;
        case Faults::one_write_per_page: touch_pages(A, bytes, 4096, 1); break;
        case Faults::bulk_one_thread: fault_in_pages(A, bytes, 1); break;
        case Faults::bulk_every_processor: fault_in_pages(A, bytes, usable_processors()); break;
        }
        for (uint32_t i = 0; i < bytes / 4; ++i)
            A[i] = i;
        benchmark::DoNotOptimize(A[bytes / 8]);
        benchmark::ClobberMemory();
        std::free(A);
    }
}

}  // namespace

BENCHMARK_CAPTURE(fault_and_fill, by_the_fill, Faults::by_the_fill)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fault_and_fill, one_write_per_page, Faults::one_write_per_page)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fault_and_fill, bulk_one_thread, Faults::bulk_one_thread)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fault_and_fill, bulk_every_processor, Faults::bulk_every_processor)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
