/*
 * Carries out the whole measurement, from choosing cores to the last row. All memory is obtained,
 * and the chase's list built, before the first step; the steps then share the one region and the
 * same buffers. Rows go out as each step ends, so an interrupted run leaves the finished ones
 * behind. Failures on the way end the program through fatal, without reaching the releases at the
 * end.
 */
#include "loaded_run.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core_plan.h"
#include "interrupt.h"
#include "latladder/ladder.h"
#include "latladder/output.h"
#include "latladder/region_test.h"
#include "latladder_huge/huge_region_test.h"
#include "load_buffers.h"
#include "loaded_chase.h"
#include "loaded_cores.h"
#include "loaded_format.h"
#include "loaded_step.h"

namespace {

// The format attribute needs this separate declaration, as GCC does not accept it after the
// parameters of a definition.
void progress(const char* format, ...) __attribute__((format(printf, 1, 2)));
void progress(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "%s: ", output_program_name());
    std::vfprintf(stderr, format, args);  // NOLINT(clang-analyzer-valist.Uninitialized)
    std::fputc('\n', stderr);
    std::fflush(stderr);
    va_end(args);
}

}  // namespace

int run_loaded(const LoadedCommand& command)
{
    // Read before the chase is pinned, since on Linux the pin would cut this thread's mask to one
    // core. The first core listed is the one whose siblings are looked up, so an empty list must
    // not reach front().
    std::vector<unsigned> cores = affinity_cores();
    CorePlan plan = plan_cores(cores, cores.empty() ? std::vector<unsigned>{} : smt_siblings(cores.front()),
                               command.load_siblings);
    if (!plan.refusal.empty())
        fatal("%s", plan.refusal.c_str());

    uint64_t buffer_kb = command.buffer_kb != 0 ? command.buffer_kb : default_buffer_kb(machine_caches());
    std::vector<LoadStep> steps = loaded_steps();
    uint64_t loads =
        command.loads != 0 ? command.loads : scale_iterations(command.region_kb, default_iterations);
    auto step_count = static_cast<unsigned>(steps.size());
    progress("%s, each over a buffer of its own of %s; the chase over %s%s, %u steps",
             core_plan_text(plan).c_str(), size_label(static_cast<int64_t>(buffer_kb)).c_str(),
             size_label(command.region_kb).c_str(), command.huge ? " on huge pages" : "", step_count);

    if (command.huge)
        probe_huge_pages();
    ChaseRegion region = build_chase_region(command.region_kb, command.huge);
    auto buffers = obtain_load_buffers(static_cast<unsigned>(plan.load_cores.size()), buffer_kb);
    if (buffers.empty())
        fatal("cannot allocate %u load buffers of %s", static_cast<unsigned>(plan.load_cores.size()),
              size_label(static_cast<int64_t>(buffer_kb)).c_str());
    // On Linux new threads inherit this mask, so each load thread begins on the chase's core until
    // its own pin moves it.
    if (!pin_to_core(plan.chase_core))
        fatal("cannot pin the chase to core %u", plan.chase_core);
    end_on_interrupt();

    out_line(kLoadedHeader.data());
    // Gathers what the load streams return, so that their reads have a result that is used.
    // Relaxed order is enough, as nothing else depends on when a sum arrives.
    std::atomic<uint64_t> sink{0};
    for (unsigned i = 0; i < step_count; ++i) {
        const LoadStep& step = steps[i];
        StepOutcome outcome = run_step(
            step, plan.load_cores, command.warm_up_ms * 1000,
            [&] { return timed_walk(region.entries, loads); },
            [&](unsigned index, LoadCount& count, const std::atomic<bool>& stop) {
                // index is the place in plan.load_cores, not the core's number, so it also picks
                // the buffer. The captured references stay valid because run_step joins its
                // threads before it returns.
                sink.fetch_add(stream_load(buffers[index], step.mix, step.delay, count, stop),
                               std::memory_order_relaxed);
            });
        // Such an outcome comes back before the walk is run, so its latency and bandwidth are
        // still zero and must not become a row.
        if (outcome.load_threads < outcome.threads_asked)
            fatal("could start only %u of %u load threads", outcome.load_threads, outcome.threads_asked);
        if (outcome.chase.walk.sum == 0)
            out_line(kZeroSumNotice.data());
        // A negative delay makes loaded_row write "-".
        long delay = step.idle ? -1 : static_cast<long>(step.delay);
        std::string_view mix = step_mix_name(step);
        out_line(
            loaded_row(mix, delay, outcome.load_threads, outcome.bandwidth_gbs, outcome.latency_ns).c_str());
        progress("step %u of %u, %.*s%s%s: %.2f GB/s, %.5g ns", i + 1, step_count,
                 static_cast<int>(mix.size()), mix.data(), step.idle ? "" : " delay ",
                 step.idle ? "" : std::to_string(step.delay).c_str(), outcome.bandwidth_gbs,
                 outcome.latency_ns);
    }
    release_load_buffers(buffers);
    release_chase_region(region);
    return 0;
}
