/*
 * Gives tests a fixture that runs several phones in lockstep against one service. Join builds a
 * phone's objects, connects its client, enters the room and then runs the frame in which the game
 * starts. From there Run moves the service clock and gives each phone a dispatch and a frame per
 * step, while Pump only delivers what is waiting, with no time passing. Seat puts a player
 * straight into one phone's list. Dispatches and frames run inside a PlayerScope of the phone they
 * belong to, and the game's lists and counters are what a test compares afterwards.
 */
#pragma once
// A bare table game on phones that share one in-process realtime service: each phone has its own
// Player, client and table object (round state, event handler and converter, player manager, the
// game), all in room "t"; the first phone to join is the master. The game records what it is told to
// do, so tests can read the frame's decisions without the NiuNiu table around it.

#include <fmt/format.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "engine/GameServerBase.h"
#include "foundation/core/Loom.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"
#include "tests/support/TestPlayer.h"

namespace engine_test {

// Most overrides record and stop there. CheckBetting, MonitorFsm and ForceCloseCards go on to the
// base, so its own logic still runs for those three.
class TableGame : public platform::Cloneable<TableGame, GameServerBase> {
public:
    std::string TypeName() const override { return "TableGame"; }
    void PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t) override {
        // A bet of 500 in units of 100 on seat 2 is kept as "2:500x100"; the last argument is
        // dropped.
        bets.push_back(fmt::format("{}:{}x{}", seatNo, betAmount, unitAmount));
    }
    void PlayCards(int32_t seatNo, const CardList&, const CardList&, const CardList&) override {
        plays.push_back(seatNo);
    }
    void PlayerRecycleCards(const PlayerPtr& p) override {
        // A null player leaves no record. For a real one the closed flag and the close time are
        // set here, because the base is not called.
        if (!p) return;
        p->IsCloseCards = true;
        closed.push_back(p->SeatNo);
        SetLastCloseCardsTime();
    }
    void CheckBetting() override {
        // Throws before the base is reached, so with the flag set no part of the base's check
        // runs.
        if (throwInCheckBetting) throw std::runtime_error("bet check failed");
        GameServerBase::CheckBetting();
    }
    void MonitorFsm() override {
        ++monitorRuns;
        GameServerBase::MonitorFsm();
    }
    void OnPlayersMatched() override { ++matched; }
    void OnGamePlayersChanged() override { ++playersChanged; }
    using GameServerBase::DisplayPlayers;
    // Declaring this overload would hide the base's others of the same name; the using line above
    // keeps them callable.
    void DisplayPlayers(const std::string& title) override { calls.push_back("Display " + title); }
    void RedrawPlayerBets(int32_t seatNo) override { calls.push_back(fmt::format("Bets {}", seatNo)); }
    void RedrawInGamePlayer(int32_t seatNo) override { calls.push_back(fmt::format("Redraw {}", seatNo)); }
    bool CheckPlayerForSync(int32_t seatNo) override {
        calls.push_back(fmt::format("Sync {}", seatNo));
        return false;
    }
    void AskBet(int32_t seatNo, int32_t token) override {
        calls.push_back(fmt::format("AskBet {} {}", seatNo, token));
    }
    void AskPlay(int32_t seatNo, int32_t token) override {
        calls.push_back(fmt::format("AskPlay {} {}", seatNo, token));
    }
    void ShowTableCurrentStatus(int32_t state) override { calls.push_back(fmt::format("Status {}", state)); }
    void GotoState(const std::string& from, const std::string& to, bool isRecovery) override {
        // Reads "A->B", or "A->B recovery" when the move is a recovery.
        gotos.push_back(fmt::format("{}->{}{}", from, to, isRecovery ? " recovery" : ""));
    }
    void ForceCloseCards() override {
        ++forcedCloses;
        GameServerBase::ForceCloseCards();
    }

    std::vector<std::string> bets;
    std::vector<int32_t> plays;
    std::vector<int32_t> closed;
    std::vector<std::string> gotos;
    // One list for several kinds of call, so a test can check their order against each other.
    std::vector<std::string> calls;
    // How often each state's step ran.
    std::map<std::string, int> entries;
    bool throwInCheckBetting = false;
    int monitorRuns = 0;
    int forcedCloses = 0;
    int matched = 0;
    int playersChanged = 0;

protected:
    void AddFlowSteps(platform::flow::FlowSteps& steps) override {
        // Each step captures its name by value; it points to a literal, so it stays good after the
        // loop. The first run of a step creates its entry at 0 and makes it 1.
        for (const char* name : {"DecideDealer", "ShuffleCards", "DispatchCards", "ShowAllPlayerCards",
                                 "DecideWinners", "ShowWinners", "RecycleCards", "PlayerBet", "NewGame"})
            steps.emplace(name, [this, name] { ++entries[name]; });
    }
};

inline GameTableConfig MakeTable(GAME_TABLE_TYPE type = GAME_TABLE_TYPE::MULTIPLAYERS) {
    GameTableConfig t;
    t.TableType = type;
    t.GameletType = GameletType::NIU_NIU;
    t.MinBet = 100;
    t.MaxBet = 5000;
    t.TimeoutForBet = 15;
    t.TimeoutForPlayCard = 12;
    t.TimeoutForRecycleCards = 8;
    t.MinGamePlayerCount = 2;
    t.MaxGamePlayerCount = 4;
    return t;
}

// Members go in reverse order, so the player and its table objects are destroyed while the client
// still exists. The raw pointers belong to tp's objects.
struct Phone {
    std::unique_ptr<platform::realtime::Client> client;
    std::unique_ptr<testing_support::TestPlayer> tp;
    TableGame* game = nullptr;
    VORN_PlayerManager* players = nullptr;
    VORN_GameDataManager* data = nullptr;
    std::string userId;

    platform::Player& player() { return tp->player(); }
};

class TableGameTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::realtime::Service> service = std::make_shared<platform::realtime::Service>([] {
        platform::realtime::ServiceOptions options;
        options.verifier = [](const std::string& token) -> std::optional<std::string> {
            // The token must be "id:" plus at least one character: "id:u1" gives user "u1", while
            // "id:" alone or a bare "u1" is refused.
            if (token.rfind("id:", 0) != 0 || token.size() == 3) return std::nullopt;
            return token.substr(3);
        };
        return options;
    }());
    // Held by pointer, so the Phone& that Join returns stays valid when the vector grows.
    std::vector<std::unique_ptr<Phone>> phones;
    int64_t serviceMs = 0;
    platform::realtime::RoomOptions roomOptions;

    void SetUp() override { service->Advance(0); }
    // Removing from the back lets the last phone to join go first and the first one last.
    void TearDown() override {
        while (!phones.empty()) phones.pop_back();
    }

    Phone& Join(GameTableConfig table = MakeTable()) {
        auto phone = std::make_unique<Phone>();
        Phone& p = *phone;
        // Counted before the phone is added, so the first is "u1" and the second "u2".
        p.userId = fmt::format("u{}", phones.size() + 1);
        p.client = std::make_unique<platform::realtime::Client>(service);
        p.tp = std::make_unique<testing_support::TestPlayer>();
        VORN_RealtimeConnection::Attach(p.client.get());
        p.tp->Load([&p, &table](platform::Player& player) {
            player.CreateObject("Services")->AddComponent<Loom>();  // the notices run through it
            platform::GameObject* o = player.CreateObject("Table");
            o->AddComponent<PunEventHandler>();
            o->AddComponent<PunEventConverter>();
            p.data = o->AddComponent<VORN_GameDataManager>();
            p.players = o->AddComponent<VORN_PlayerManager>();
            p.game = o->AddComponent<TableGame>();
            p.game->playerManager = p.players;
            p.game->CurrentGameTable = table;
        });
        // The phone must be in the list before Pump, which dispatches only listed phones;
        // otherwise its connect and join would get no answer. p still refers to the same object
        // after the move.
        phones.push_back(std::move(phone));
        EXPECT_TRUE(p.client->Connect("1", p.userId, {}, "id:" + p.userId));
        Pump();
        EXPECT_TRUE(p.client->JoinOrCreateRoom("t", roomOptions));
        Pump();
        EXPECT_TRUE(p.client->InRoom());
        {
            platform::PlayerScope scope(p.player());
            p.tp->Frames(1);  // Start: the game's wiring
        }
        return p;
    }

    void Pump() {
        for (auto& p : phones) {
            platform::PlayerScope scope(p->player());
            p->client->Dispatch();
        }
    }

    // Every phone runs frames of dt for `seconds`, the service's clock alongside.
    void Run(float seconds, float dt = 0.125f) {
        // Rounded to the nearest step: one second at 0.125 makes 8 steps.
        const int n = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < n; ++i) {
            // The cast drops fractions of a millisecond: 0.125 gives exactly 125, but a dt of 1/60
            // gives 16, and the service clock would lag behind the phones.
            serviceMs += static_cast<int64_t>(dt * 1000);
            service->Advance(serviceMs);
            for (auto& p : phones) {
                platform::PlayerScope scope(p->player());
                p->client->Dispatch();
                p->tp->Frames(1, dt);
            }
        }
    }

    // A seated player of `phone`'s table.
    static std::shared_ptr<VORN_Player> Seat(Phone& phone, int32_t seatNo, const std::string& id, bool npc) {
        // Only this phone's list changes and nothing is sent, so a test that needs the player on
        // two phones calls this for both.
        auto pl = std::make_shared<VORN_Player>();
        pl->Id = id;
        pl->SeatNo = seatNo;
        pl->IsNpc = npc;
        pl->IsPlaying = true;
        pl->ChipAmount = 10000;
        pl->GameServer = phone.game;
        phone.players->InGamePlayers.push_back(pl);
        return pl;
    }
};

}  // namespace engine_test
