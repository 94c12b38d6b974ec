// The lobby-entry crediting of a game-log file: 1,000 of the user's own rounds in the file, none
// credited yet, read, checked against the database, credited once, tombstoned and rewritten.
// Counters: the database requests one entry costs (reads and writes, each update one request).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_GameLogManager.h"
#include "account/VORN_GamePlayerLog.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_User.h"
#include "account/VORN_UserFile.h"
#include "app/AppInstance.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "platform/core/DateTime.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/Player.h"

namespace {

constexpr int kRounds = 1000;
constexpr const char* kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

struct Setup {
    std::filesystem::path dir;
    std::shared_ptr<platform::cloud::Backend> backend;
    std::unique_ptr<AppInstance> app;
    VORN_User* user = nullptr;
    VORN_GameLogManager* logs = nullptr;
    std::vector<std::string> lines;

    Setup() {
        dir = std::filesystem::temp_directory_path() / ("vorn-gamelog-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        platform::cloud::BackendOptions o;
        o.dataDir = dir / "cloud";
        o.tokenKeyHex = kKey;
        o.passwordIterations = 1000;
        backend = std::make_shared<platform::cloud::Backend>(o);
        AppInstanceOptions a;
        a.root = dir / "app";
        a.randomSeed = 1;
        a.scene = [this](platform::Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            user = p.CreateObject("User")->AddComponent<VORN_User>();
            p.CreateObject("Db")->AddComponent<VORN_RealtimeDbController>();
            logs = p.CreateObject("GameLogs")->AddComponent<VORN_GameLogManager>();
        };
        app = std::make_unique<AppInstance>(
            SharedServices{
                backend, std::make_shared<platform::realtime::Service>(), nullptr, {}, {}, nullptr},
            a);
        platform::PlayerScope scope(app->player());
        app->player().Step(1.0f / 30);
        std::promise<bool> signedIn;
        Client().auth().SignInWithCustomToken(
            *backend->MintCustomToken("u1"),
            [&](const platform::cloud::Outcome& out, const platform::cloud::SignInResult&) {
                signedIn.set_value(out.Ok());
            });
        if (!signedIn.get_future().get()) throw std::runtime_error("no sign-in");
        user->UserId = "u1";
        user->MemberId = "m1";
        const platform::DateTime now = platform::DateTime::Now();
        for (int i = 0; i < kRounds; ++i) {
            VORN_GamePlayerLog log(now.AddMinutes(-i), "20240305" + std::to_string(100000 + i), 1, "u1", 100,
                                   i % 3 == 0 ? -100 : 150);
            lines.push_back(log.AsString());
        }
    }
    ~Setup() {
        app.reset();
        backend.reset();
        std::filesystem::remove_all(dir);
    }
    platform::cloud::Client& Client() { return *VORN_CloudConnection::CurrentClient(); }

    // A fresh start: the file of uncredited rounds, an empty database node, nothing in memory.
    void Reset() {
        logs->OnLogout();
        VORN_UserFile file("m1");
        std::filesystem::create_directories(file.GetFolderPath());
        file.WriteFileLines("gp" + VORN_FormatHelper::GetMd5({"u1"}) + ".txt", lines);
        std::promise<void> removed;
        Client().database().RemoveValue("/gamelog/u1",
                                        [&](const platform::cloud::Outcome&) { removed.set_value(); });
        removed.get_future().get();
        Client().Flush();
    }
    // One lobby entry to its end.
    void EnterLobby() {
        bool done = false;
        logs->RefreshFileDb([&] { done = true; });
        while (!done) {
            app->player().Step(1.0f / 30);
            if (!done) std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        Client().Flush();  // the clean-up writes are not awaited by the pass
    }
    // One lobby entry, counting its database requests: each request takes the first of a stack of
    // no-op fault rules; the rules left are counted afterwards with probe reads.
    int EnterLobbyCounting() {
        using namespace platform::cloud;
        constexpr int kStack = 500;
        for (int i = 0; i < kStack; ++i) Client().InjectFault({RequestKind::Any, "", FaultAction::Delay, 1});
        EnterLobby();
        Client().InjectFault({RequestKind::Any, "", FaultAction::Fail, -1});
        int left = 0;
        while (true) {
            std::promise<bool> read;
            Client().database().GetValue("/users/u1",
                                         [&](const Outcome& o, const Snapshot&) { read.set_value(o.Ok()); });
            if (!read.get_future().get()) break;
            ++left;
        }
        Client().ClearFaults();
        return kStack - left;
    }
};

void BM_CreditFileOfRoundsOnLobbyEntry(benchmark::State& state) {
    Setup s;
    platform::PlayerScope scope(s.app->player());
    for (auto _ : state) {
        state.PauseTiming();
        s.Reset();
        state.ResumeTiming();
        s.EnterLobby();
    }
    s.Reset();
    const int requests = s.EnterLobbyCounting();
    state.counters["rounds"] = kRounds;
    state.counters["credited"] = s.logs->LastCredit().Count;
    state.counters["db_requests"] = requests;
}
BENCHMARK(BM_CreditFileOfRoundsOnLobbyEntry)->Unit(benchmark::kMillisecond);

// The same entry with state.range(0) junk records that one other writer put into the user's log
// (valid-looking losses, each in a round of its own): at most the writer's bound of them is credited,
// all of them are removed, and the entry stays linear in the size of the log.
void BM_LobbyEntryWithJunkFromOneWriter(benchmark::State& state) {
    Setup s;
    platform::PlayerScope scope(s.app->player());
    const int64_t junk = state.range(0);
    auto seed = [&] {
        const platform::DateTime now = platform::DateTime::Now();
        nlohmann::ordered_json batch = nlohmann::ordered_json::object();
        for (int64_t i = 0; i < junk; ++i) {
            const std::string game = "2024" + std::to_string(1000000000 + i);
            batch[game + "_1-j1"] =
                nlohmann::ordered_json::parse(VORN_GamePlayerLog(now, game, 1, "u1", 10, -10).AsJsonString());
            if (batch.size() == 900 || i + 1 == junk) {
                s.Client().database().UpdateChildrenRawJson("/gamelog/u1", batch.dump());
                batch = nlohmann::ordered_json::object();
            }
        }
        s.Client().Flush();
    };
    for (auto _ : state) {
        state.PauseTiming();
        s.Reset();
        seed();
        state.ResumeTiming();
        s.EnterLobby();
    }
    s.Reset();
    seed();
    const int requests = s.EnterLobbyCounting();
    state.counters["junk"] = static_cast<double>(junk);
    state.counters["credited"] = s.logs->LastCredit().Count;
    state.counters["db_requests"] = requests;
}
BENCHMARK(BM_LobbyEntryWithJunkFromOneWriter)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
