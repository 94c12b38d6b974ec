// One seat avatar's frame update: at rest, while its turn arc runs, while it counts chips after a
// settlement, and while a failed picture waits for its next try. Reports the heap allocations made
// inside one update ("allocs/update"; the goal is 0). Global operator new is replaced here to count
// them.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "account/VORN_MemberManager.h"
#include "engine/PlayerProfile.h"
#include "platform/runtime/Player.h"
#include "platform/tween/Tweens.h"
#include "rooms/VORN_Player.h"
#include "scene/ScreenBuilders.h"

#include "bench/AllocCounter.h"

namespace {

struct BenchSeat {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("vorn-profile-bench-" + std::to_string(::getpid()));
    platform::Player player{platform::PlayerOptions{root}};
    platform::PlayerScope scope{player};
    PlayerProfile* profile = nullptr;

    explicit BenchSeat(bool builtInPicture) {
        player.LoadScene("main", [&](platform::Player& p) {
            platform::Tweens::Init();
            VORN_MemberManager* members = p.CreateObject("Members")->AddComponent<VORN_MemberManager>();
            for (int i = 0; i < 8; ++i) members->BuiltInPictures.emplace_back("avatar_0" + std::to_string(i));
            profile = BuildPlayerProfile(p.CreateObject("Table"), "Seat1");
        });
        VORN_Player record;
        record.Id = "p1";
        record.Nickname = "Player One";
        record.ChipAmount = 123456789;
        record.IsPlaying = true;
        record.UseBuiltInPicture = builtInPicture;
        record.PictureIndex = 3;
        if (!builtInPicture) record.PictureUrl = "file://storage/missing.png";
        profile->ShowPlayer("bench", &record, true);
        // Past the first frame (Start) and, for an address, past its first failed load.
        for (int i = 0; i < 30 && (i < 2 || profile->isLoadingPhoto); ++i) player.Step(1.0f / 30);
        while (profile->isLoadingPhoto) player.Step(0);
    }
    ~BenchSeat() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

template <class Prepare>
void RunUpdates(benchmark::State& state, bool builtInPicture, Prepare prepare) {
    BenchSeat seat(builtInPicture);
    long allocations = 0;
    long updates = 0;
    for (auto _ : state) {
        if constexpr (!std::is_same_v<Prepare, std::nullptr_t>) prepare(state, *seat.profile);
        g_counting = true;
        seat.profile->Update();
        g_counting = false;
        allocations += g_allocations.exchange(0);
        ++updates;
    }
    state.counters["allocs/update"] = updates ? static_cast<double>(allocations) / updates : 0;
}

void BM_ProfileUpdate_AtRest(benchmark::State& state) {
    RunUpdates(state, true, nullptr);
}

void BM_ProfileUpdate_TurnArc(benchmark::State& state) {
    // Restarted outside the timing when it ends (every 300 updates).
    RunUpdates(state, true, [](benchmark::State& s, PlayerProfile& p) {
        if (!p.TurnSecondsLeft()) {
            s.PauseTiming();
            p.TimeoutSeconds = 10;
            p.ShowArc();
            s.ResumeTiming();
        }
    });
}

void BM_ProfileUpdate_RunningCount(benchmark::State& state) {
    // Restarted outside the timing when it ends (every 60 updates).
    RunUpdates(state, true, [](benchmark::State& s, PlayerProfile& p) {
        if (!p.showRunningAmount) {
            s.PauseTiming();
            p.ShowRunningAmount(1000, 123456789, 0);
            s.ResumeTiming();
        }
    });
}

void BM_ProfileUpdate_PictureBackOff(benchmark::State& state) {
    // The retry wait is long against one frame: the updates measured only count it down.
    RunUpdates(state, false, nullptr);
}

}  // namespace

BENCHMARK(BM_ProfileUpdate_AtRest);
BENCHMARK(BM_ProfileUpdate_TurnArc);
BENCHMARK(BM_ProfileUpdate_RunningCount);
BENCHMARK(BM_ProfileUpdate_PictureBackOff)->Iterations(20);
BENCHMARK_MAIN();
