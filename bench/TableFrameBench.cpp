// The master client's frame at a four-seat NiuNiu table with four apps (humans and bots) on the virtual
// clock, by phase of the round: median and 99th percentile of the frame time and heap allocations per
// frame (the goal is none in steady state); and what the table publishes: messages and bytes per second
// of virtual time, over every client. Also whole headless rounds per second of wall time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "foundation/shell/GameManager.h"
#include "platform/realtime/Service.h"
#include "tests/support/TableHarness.h"
#include "tests/support/World.h"

#include "bench/AllocCounter.h"

namespace {

using platform::PlayerScope;
using testing_support::TableHarness;
using testing_support::TableHarnessOptions;
using testing_support::World;

NiuNiuBattleGame* GameOf() {
    GameManager* shell = GameManager::Instance();
    return shell ? dynamic_cast<NiuNiuBattleGame*>(shell->GetGameServer()) : nullptr;
}

const char* PhaseOf(const NiuNiuBattleGame& g) {
    if (g.isBetting()) return "betting";
    if (g.isDispatchingCards()) return "dealing";
    if (g.isPlayingCard()) return "playing";
    if (g.isPlayingResult()) return "result";
    return "between";
}

struct Table {
    World world;
    TableHarness harness{world, [] {
                             TableHarnessOptions o;
                             o.apps = 4;
                             o.table = GAME_TABLE_TYPE::MULTIPLAYERS;
                             o.fast = true;
                             o.chips = 10'000'000;
                             return o;
                         }()};
    bool ok = false;

    Table() {
        ok = harness.Enter();
        // A bring-in far above the stakes: a player down to the minimum stake would stall the betting.
        for (size_t i = 0; ok && i < harness.Size(); ++i) ok = harness.SitDown(i, 0, 200'000) != 0;
    }

    // The humans bet the minimum, play the hint and close their cards as soon as they can.
    void Act() {
        for (size_t i = 0; i < harness.Size(); ++i) {
            PlayerScope scope(harness.App(i).player());
            NiuNiuBattleGame* g = GameOf();
            if (!g) continue;
            if (g->localBetUI && g->localBetUI->IsShown()) g->localBetUI->BetMin();
            // Each panel is used in its own phase; the hint is turned on once, never toggled back off.
            if (g->localPlayerUI && g->localPlayerUI->IsShown() && g->isPlayingCard()) {
                if (!g->localPlayerUI->isHintShown) g->localPlayerUI->ToggleHint();
                g->localPlayerUI->PlayCard();
            }
            if (g->isRecyclingCards()) g->DoRecycleCards();
        }
    }
    int32_t MasterRound() {
        const auto m = harness.MasterIndex();
        if (!m) return 0;
        PlayerScope scope(harness.App(*m).player());
        NiuNiuBattleGame* g = GameOf();
        return g ? g->GameRound() : 0;
    }
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

void BM_MasterFrameByPhase(benchmark::State& state) {
    Table t;
    if (!t.ok) {
        state.SkipWithError("the table did not start");
        return;
    }
    // Warm up: a few rounds, so pools and lists have their sizes.
    const int32_t start = t.MasterRound();
    t.world.RunUntil(
        [&] {
            t.Act();
            return t.MasterRound() >= start + 3;
        },
        600);

    std::map<std::string, std::vector<double>> micros;
    std::map<std::string, long long> allocs;
    std::string phase;
    size_t master = t.harness.MasterIndex().value_or(0);
    std::chrono::steady_clock::time_point began;
    long long allocsBefore = 0;
    t.world.appFrameHook = [&](size_t i, bool after) {
        if (i != master) return;
        if (!after) {
            allocsBefore = g_allocations.load();
            g_counting = true;
            began = std::chrono::steady_clock::now();
            return;
        }
        const auto ended = std::chrono::steady_clock::now();
        g_counting = false;
        micros[phase].push_back(std::chrono::duration<double, std::micro>(ended - began).count());
        allocs[phase] += g_allocations.load() - allocsBefore;
    };
    platform::realtime::Service& service = t.world.Realtime();
    auto traffic = [&] {
        platform::realtime::Service::Traffic sum;
        for (size_t i = 0; i < t.harness.Size(); ++i) {
            PlayerScope scope(t.harness.App(i).player());
            const auto one = service.SentTraffic(t.harness.App(i).realtime());
            sum.requests += one.requests;
            sum.bytes += one.bytes;
        }
        return sum;
    };
    const auto trafficBefore = traffic();
    const double secondsBefore = t.world.Seconds();
    const int32_t roundsBefore = t.MasterRound();
    for (auto _ : state) {
        master = t.harness.MasterIndex().value_or(0);
        {
            PlayerScope scope(t.harness.App(master).player());
            NiuNiuBattleGame* g = GameOf();
            phase = g ? PhaseOf(*g) : "none";
        }
        t.Act();
        t.world.Step(0.1f);
    }
    t.world.appFrameHook = nullptr;
    const auto trafficAfter = traffic();
    const double seconds = t.world.Seconds() - secondsBefore;
    for (const auto& [name, v] : micros) {
        state.counters[name + "_median_us"] = Percentile(v, 0.5);
        state.counters[name + "_p99_us"] = Percentile(v, 0.99);
        state.counters[name + "_allocs_per_frame"] =
            v.empty() ? 0.0 : static_cast<double>(allocs[name]) / static_cast<double>(v.size());
    }
    if (seconds > 0) {
        state.counters["msgs_per_s"] =
            static_cast<double>(trafficAfter.requests - trafficBefore.requests) / seconds;
        state.counters["bytes_per_s"] =
            static_cast<double>(trafficAfter.bytes - trafficBefore.bytes) / seconds;
    }
    state.counters["rounds"] = t.MasterRound() - roundsBefore;
}
BENCHMARK(BM_MasterFrameByPhase)->Iterations(20000)->Unit(benchmark::kMillisecond);

// The table game's own per-frame path on the master, apart from the rest of the Player's frame (every
// other screen's components): after each world step, GameServerBase::Advance once more with no time
// passing, so the checks, the flags publish and the watchdog run as in the frame but no timer moves.
void BM_MasterTableGameAdvance(benchmark::State& state) {
    Table t;
    if (!t.ok) {
        state.SkipWithError("the table did not start");
        return;
    }
    const int32_t start = t.MasterRound();
    t.world.RunUntil(
        [&] {
            t.Act();
            return t.MasterRound() >= start + 3;
        },
        600);
    std::map<std::string, std::vector<double>> micros;
    std::map<std::string, long long> allocs;
    for (auto _ : state) {
        t.Act();
        t.world.Step(0.1f);
        const size_t master = t.harness.MasterIndex().value_or(0);
        PlayerScope scope(t.harness.App(master).player());
        NiuNiuBattleGame* g = GameOf();
        if (!g) continue;
        const char* phase = PhaseOf(*g);
        const long long allocsBefore = g_allocations.load();
        g_counting = true;
        const auto began = std::chrono::steady_clock::now();
        g->Advance(0.0f);
        const auto ended = std::chrono::steady_clock::now();
        g_counting = false;
        micros[phase].push_back(std::chrono::duration<double, std::micro>(ended - began).count());
        allocs[phase] += g_allocations.load() - allocsBefore;
    }
    for (const auto& [name, v] : micros) {
        state.counters[name + "_median_us"] = Percentile(v, 0.5);
        state.counters[name + "_p99_us"] = Percentile(v, 0.99);
        state.counters[name + "_allocs_per_frame"] =
            v.empty() ? 0.0 : static_cast<double>(allocs[name]) / static_cast<double>(v.size());
    }
}
BENCHMARK(BM_MasterTableGameAdvance)->Iterations(5000)->Unit(benchmark::kMillisecond);

// Whole rounds of four apps on the virtual clock, as fast as the machine steps them.
void BM_HeadlessRounds(benchmark::State& state) {
    Table t;
    if (!t.ok) {
        state.SkipWithError("the table did not start");
        return;
    }
    int32_t rounds = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int32_t start = t.MasterRound();
        const bool played = t.world.RunUntil(
            [&] {
                t.Act();
                return t.MasterRound() > start;
            },
            600, 0.1f);
        // A table that stopped is no round: say so (with the rate until then) rather than time the stall.
        if (!played) {
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            static std::string message;
            message = "the table stopped playing after " + std::to_string(rounds) + " rounds (" +
                      std::to_string(static_cast<int>(rounds / std::max(wall, 1e-9))) +
                      " rounds/s until then)";
            state.SkipWithError(message.c_str());
            return;
        }
        ++rounds;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    state.counters["rounds_per_s"] = wall > 0 ? rounds / wall : 0;
}
BENCHMARK(BM_HeadlessRounds)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
