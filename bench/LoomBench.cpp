// Loom's frame update under a full batch: 4000 immediate actions, and 3999 due delayed ones.
// Reports the heap allocations made inside one frame update ("allocs/update"; the goal is 0).
// Global operator new is replaced here to count them.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "foundation/core/Loom.h"
#include "platform/runtime/Player.h"

#include "bench/AllocCounter.h"

namespace {

// Times one Loom update on a prepared batch and counts the heap allocations it makes. The
// constructor loads a scene holding a Loom and steps one frame, so that first frame stays out of
// the measurements. RunFullBatches then repeats the cycle for both benchmarks: fill the queue with
// timing paused, run Update with counting on, collect the count.
struct BenchPlayer {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vorn-loom-bench-" + std::to_string(::getpid()));
    platform::Player player{platform::PlayerOptions{root}};
    platform::PlayerScope scope{player};
    Loom* loom = nullptr;

    BenchPlayer() {
        player.LoadScene("main",
                         [&](platform::Player& p) { loom = p.CreateObject("Loom")->AddComponent<Loom>(); });
        player.Step(1.0f / 30);
    }
    ~BenchPlayer() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

template <class Queue>
void RunFullBatches(benchmark::State& state, Queue queue) {
    BenchPlayer bench;
    // Queued actions capture this by reference, so they must run before the function returns.
    long sink = 0;
    long allocations = 0;
    long updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        queue(sink);
        state.ResumeTiming();
        g_counting = true;
        bench.loom->Update();
        g_counting = false;
        // Reading and zeroing in one step keeps each update's count from being added again on the
        // next iteration.
        allocations += g_allocations.exchange(0);
        ++updates;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["allocs/update"] = updates ? static_cast<double>(allocations) / updates : 0;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Loom::kMaxImmediatePerFrame));
}

void BM_LoomUpdate_4000Immediate(benchmark::State& state) {
    RunFullBatches(state, [](long& sink) {
        for (size_t i = 0; i < Loom::kMaxImmediatePerFrame; ++i)
            Loom::QueueOnMainThread([&sink] { ++sink; }, 0.0f, "");
    });
}

void BM_LoomUpdate_3999Delayed(benchmark::State& state) {
    RunFullBatches(state, [](long& sink) {
        // The negative delay is nonzero yet already past, so these actions take the delayed path
        // and are due at the next update.
        for (size_t i = 0; i < Loom::kMaxDelayedPerFrame; ++i)
            Loom::QueueOnMainThread([&sink] { ++sink; }, -1.0f, "");
    });
}

}  // namespace

BENCHMARK(BM_LoomUpdate_4000Immediate);
BENCHMARK(BM_LoomUpdate_3999Delayed);
BENCHMARK_MAIN();
