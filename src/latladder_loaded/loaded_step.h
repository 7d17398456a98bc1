// One step of a loaded run: the load threads started and streaming, the
// chase's timed walk, and what they drew during it.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "load_stream.h"
#include "load_threads.h"
#include "loaded_chase.h"
#include "loaded_steps.h"

struct StepOutcome {
    TimedWalk chase;
    unsigned load_threads;   // how many ran during the walk
    unsigned threads_asked;  // how many the step asked for
    uint64_t window_bytes;   // what they moved between the walk's clock readings
    double latency_ns;       // the chase's, per load
    double bandwidth_gbs;    // window_bytes over the walk's time, 10^9 bytes a second
};

// The nanoseconds between two readings of the walk's clock.
double window_ns(const WholeTime& start, const WholeTime& end);

// The step's bandwidth and latency from its walk and the load threads'
// byte counts before and after it.
void finish_step(StepOutcome& outcome, const std::vector<uint64_t>& before,
                 const std::vector<uint64_t>& after);

// Waits, spinning on the walk's clock, until every count has moved (every
// thread streams), then `warm_up_us` more, so that the memory's queues are
// full when the walk starts.
void wait_until_streaming(std::span<const LoadCount> counts, uint64_t warm_up_us);

// Runs one step.  Without idle, starts one load thread per core of
// `load_cores`, each running load(index, count, stop) until stop, and waits
// until they stream; then takes their byte counts, runs chase() (the timed
// walk), takes the counts again, stops and joins them.  The bandwidth is
// what the counts moved between the two takings over the walk's own time.
// The idle step starts no thread.
template <class Chase, class Load>
StepOutcome run_step(const LoadStep& step, std::span<const unsigned> load_cores, uint64_t warm_up_us,
                     Chase&& chase, Load&& load)
{
    size_t threads = step.idle ? 0 : load_cores.size();
    std::vector<LoadCount> counts(threads);
    std::atomic<bool> stop{false};
    struct Context {
        std::remove_reference_t<Load>* load;
        LoadCount* counts;
        std::atomic<bool>* stop;
    } context{&load, counts.data(), &stop};

    StepOutcome outcome{};
    outcome.threads_asked = static_cast<unsigned>(threads);
    LoadThreads loads;
    if (threads > 0) {
        outcome.load_threads = loads.start(
            load_cores,
            [](void* raw, unsigned index) {
                auto* context = static_cast<Context*>(raw);
                (*context->load)(index, context->counts[index], *context->stop);
            },
            &context);
        if (outcome.load_threads < threads) {
            stop.store(true);
            loads.join();
            return outcome;
        }
        wait_until_streaming(counts, warm_up_us);
    }

    std::vector<uint64_t> before(threads), after(threads);
    for (size_t i = 0; i < threads; ++i)
        before[i] = counts[i].bytes.load(std::memory_order_relaxed);
    outcome.chase = chase();
    for (size_t i = 0; i < threads; ++i)
        after[i] = counts[i].bytes.load(std::memory_order_relaxed);
    stop.store(true, std::memory_order_relaxed);
    loads.join();
    finish_step(outcome, before, after);
    return outcome;
}
