// One frame of an idle scene: 1,000 objects, each with a component whose Update does nothing, plus a
// few routines waiting on time. Reports heap allocations per frame (the goal is none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "platform/runtime/Player.h"

#include "bench/AllocCounter.h"

namespace {

struct Idle : platform::Component {
    void Update() override {}
};

platform::Routine Sleeper() {
    for (;;) co_await platform::WaitForSeconds{1e6f};
}

void BM_IdleFrame1000(benchmark::State& state) {
    const auto root = std::filesystem::temp_directory_path() / "vorn-bench-player";
    std::filesystem::remove_all(root);
    {
        platform::Player player(platform::PlayerOptions{root});
        player.LoadScene("idle", [](platform::Player& p) {
            for (int i = 0; i < 1000; ++i) {
                platform::GameObject* o = p.CreateObject("obj" + std::to_string(i));
                o->AddComponent<Idle>();
            }
        });
        {
            platform::PlayerScope scope(player);
            auto* host = player.Scene()[0]->GetComponent<Idle>();
            for (int i = 0; i < 10; ++i) host->StartCoroutine(Sleeper());
        }
        for (int i = 0; i < 10; ++i) player.Step(1.0f / 30);  // warm up: starts, list capacity
        const long long before = g_allocations.load();
        long long frames = 0;
        g_counting = true;
        for (auto _ : state) {
            player.Step(1.0f / 30);
            ++frames;
        }
        g_counting = false;
        state.counters["allocs_per_frame"] =
            frames ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames) : 0.0;
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_IdleFrame1000);

}  // namespace

BENCHMARK_MAIN();
