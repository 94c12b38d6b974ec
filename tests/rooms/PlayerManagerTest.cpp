// The player manager across several phones at one table: seats, the published lists, records
// written by their owners only, the bring-in limits, seat races, bots and the chip refill.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <regex>
#include <set>

#include "account/VORN_MemberManager.h"
#include "account/VORN_User.h"
#include "foundation/core/Loom.h"
#include "foundation/shell/GameManager.h"
#include "platform/core/DateTime.h"
#include "platform/core/Random.h"
#include "rooms/GameTableConfig.h"
#include "rooms/NpcManager.h"
#include "rooms/VORN_GameChipManager.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/rooms/RoomsTestSupport.h"

namespace rooms_test {
namespace {

constexpr int kBuiltInAvatars = 12;  // indexes 0..11; bots take 1..11

// The table game with its seat events going to the player manager, as the NiuNiu table game does,
// and its seat count from the table kind.
class SeatGame : public Cloneable<SeatGame, FakeGame> {
public:
    bool running = false;
    std::vector<std::string> joined;

    int32_t SeatCount() const override { return GameServerBase::SeatCount(); }
    bool IsGameRunning() const override { return running; }
    void JoinPlayer(const std::shared_ptr<VORN_Player>& p) override { joined.push_back(p->Id); }
    void OnPlayerLockSeat(const MemberPtr& sender, int32_t seatNo) override {
        NiuNiuBattleGame::OnPlayerLockSeat(sender, seatNo);
    }
    void OnPlayerSitDown(const MemberPtr& sender, int32_t seatNo, int64_t chips, bool r1, bool r2) override {
        NiuNiuBattleGame::OnPlayerSitDown(sender, seatNo, chips, r1, r2);
    }
    void OnPlayerStandUp(const MemberPtr& sender, int32_t seatNo, int64_t chips) override {
        NiuNiuBattleGame::OnPlayerStandUp(sender, seatNo, chips);
    }
};

// One phone's table side.
struct Seat {
    Phone* phone = nullptr;
    VORN_User* user = nullptr;
    SeatGame* game = nullptr;
    VORN_PlayerManager* pm = nullptr;
    int seatLost = 0;

    template <class F>
    void On(F&& f) {
        PlayerScope scope(phone->player());
        f();
    }
};

GameTableConfig MultiplayerTable() {
    GameTableConfig t;
    t.GameletType = GameletType::NIU_NIU;
    t.TableType = GAME_TABLE_TYPE::MULTIPLAYERS;
    t.MinBringInChips = 100;
    t.MaxBringInChips = 2000;
    t.MinGamePlayerCount = 2;
    t.MaxGamePlayerCount = 4;
    return t;
}

std::vector<NpcData> Pool(int size) {
    std::vector<NpcData> pool;
    for (int i = 0; i < size; ++i) pool.emplace_back(fmt::format("bot{}", i), 1 + i % (kBuiltInAvatars - 1));
    return pool;
}

// "id@seat:chips" of every seated record, by seat.
std::string Seated(const VORN_PlayerList& list) {
    std::vector<std::shared_ptr<VORN_Player>> sorted(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a->SeatNo < b->SeatNo; });
    std::string s;
    for (const auto& p : sorted)
        s += fmt::format("{}{}@{}:{}", s.empty() ? "" : ",", p->Id, p->SeatNo, p->ChipAmount);
    return s;
}

std::string Ids(const VORN_PlayerList& list) {
    std::vector<std::string> ids;
    for (const auto& p : list) ids.push_back(p->Id);
    std::sort(ids.begin(), ids.end());
    std::string s;
    for (const auto& id : ids) s += (s.empty() ? "" : ",") + id;
    return s;
}

class PlayerManagerTest : public RoomsTest {
protected:
    GameTableConfig table = MultiplayerTable();
    std::vector<NpcData> pool = Pool(40);
    std::deque<Seat> seats;
    std::string roomName = "t";

    void TearDown() override {
        seats.clear();
        RoomsTest::TearDown();
    }

    // A phone whose user (id "u<n>", the given balance) enters the table room "t".
    Seat& Enter(int64_t chips = 1000) {
        auto phone = std::make_unique<Phone>();
        Phone& p = *phone;
        Seat& s = seats.emplace_back();
        s.phone = &p;
        p.userId = fmt::format("u{}", phones.size() + 1);
        p.client = std::make_unique<Client>(service);
        p.tp = std::make_unique<testing_support::TestPlayer>();
        VORN_RealtimeConnection::Attach(p.client.get());
        p.tp->Load([&](Player& player) {
            player.CreateObject("Loom")->AddComponent<Loom>();
            s.user = player.CreateObject("User")->AddComponent<VORN_User>();
            s.user->UserId = p.userId;
            s.user->ChipAmount = chips;
            auto* members = player.CreateObject("Members")->AddComponent<VORN_MemberManager>();
            for (int i = 0; i < kBuiltInAvatars; ++i)
                members->BuiltInPictures.emplace_back(fmt::format("avatar_{}", i));
            auto* shell = player.CreateObject("Shell")->AddComponent<GameManager>();
            shell->NpcManager = std::make_shared<NpcManager>();
            shell->NpcManager->NpcPool = pool;
            GameObject* t = player.CreateObject("Table");
            p.handler = t->AddComponent<PunEventHandler>();
            p.converter = t->AddComponent<PunEventConverter>();
            p.data = t->AddComponent<VORN_GameDataManager>();
            s.game = t->AddComponent<SeatGame>();
            p.game = s.game;
            p.converter->GameServer = s.game;
            s.pm = t->AddComponent<VORN_PlayerManager>();
            s.pm->GameServer = s.game;
            s.game->playerManager = s.pm;
            s.game->CurrentGameTable = table;
        });
        s.game->Init();
        s.pm->OnSeatLost.AddListener([&s](int32_t) { ++s.seatLost; });
        phones.push_back(std::move(phone));
        Table profile{{VORN_Player::PLAYER_ACCOUNT_CHIPS, chips}};
        EXPECT_TRUE(p.client->Connect("1", p.userId, profile, "id:" + p.userId));
        Pump();
        EXPECT_TRUE(p.client->JoinOrCreateRoom(roomName, {}));
        Pump();
        s.On([&] {
            s.pm->Reset();
            if (p.client->IsMasterClient()) s.pm->EnterLocalPlayer();
        });
        Settle();
        return s;
    }

    void Settle() {
        for (int i = 0; i < 6; ++i) Pump();
    }

    void ExpectSeatedEverywhere(const std::string& expected) {
        for (auto& s : seats) EXPECT_EQ(Seated(s.pm->InGamePlayers), expected) << s.phone->userId;
    }
};

TEST_F(PlayerManagerTest, SitDownAndStandUpEndIdenticalOnEveryClient) {
    Seat& master = Enter();
    Seat& a = Enter(1500);
    Enter();
    a.On([&] { EXPECT_TRUE(a.pm->RequestLockSeat(2)); });
    Settle();
    a.On([&] { EXPECT_TRUE(a.pm->RequestSitDown(2, 800, true, false)); });
    Settle();
    ExpectSeatedEverywhere("u2@2:800");
    EXPECT_EQ(master.game->joined, std::vector<std::string>{"u2"});
    for (auto& s : seats) {
        EXPECT_EQ(Ids(s.pm->InRoomPlayers), "u1,u2,u3") << s.phone->userId;
        auto rec = s.pm->InGamePlayers.FindById(std::string("u2"));
        ASSERT_TRUE(rec);
        EXPECT_TRUE(rec->AutoRefillEachRound);
        EXPECT_FALSE(rec->AutoRefillOnZero);
    }
    a.On([&] { EXPECT_TRUE(a.pm->IsLocalPlayInGame(false, true)); });

    a.On([&] { a.phone->handler->SendRoomCommand_StandUp(2, 800); });
    Settle();
    ExpectSeatedEverywhere("");
    for (auto& s : seats) EXPECT_EQ(Ids(s.pm->InRoomPlayers), "u1,u2,u3") << s.phone->userId;
}

TEST_F(PlayerManagerTest, ALaterJoinerSeesExactlyTheSeatedPlayers) {
    Enter();
    Seat& a = Enter();
    Seat& b = Enter();
    a.On([&] { a.pm->RequestSitDown(1, 500, false, false); });
    b.On([&] { b.pm->RequestSitDown(2, 600, false, false); });
    Settle();
    ExpectSeatedEverywhere("u2@1:500,u3@2:600");

    a.On([&] { a.phone->handler->SendRoomCommand_StandUp(1, 500); });
    Settle();
    Seat& c = Enter();
    EXPECT_EQ(Seated(c.pm->InGamePlayers), "u3@2:600");

    b.On([&] { b.phone->handler->SendRoomCommand_StandUp(2, 600); });
    Settle();
    Seat& d = Enter();
    EXPECT_EQ(Seated(d.pm->InGamePlayers), "");
    ExpectSeatedEverywhere("");
}

TEST_F(PlayerManagerTest, APlayerRecordIsAppliedOnlyFromItsOwnerOrTheMaster) {
    Seat& master = Enter();
    Seat& a = Enter();
    Seat& b = Enter();
    a.On([&] { a.pm->RequestSitDown(1, 500, false, false); });
    Settle();
    ExpectSeatedEverywhere("u2@1:500");

    b.On([&] {
        // Someone else's record, a bot record and b's own record while b is not seated.
        auto forged = std::make_shared<VORN_Player>(*b.pm->InGamePlayers.FindById(std::string("u2")));
        forged->ChipAmount = 99999;
        VORN_Player bot;
        bot.Id = "vb0000001";
        bot.IsNpc = true;
        bot.SeatNo = 2;
        bot.ChipAmount = 5;
        VORN_Player own;
        own.Id = "u3";
        own.SeatNo = 2;
        own.ChipAmount = 700;
        b.phone->client->SetRoomProperties(
            {{"targetp_u2", Value(VORN_Player::Serialize(b.game, *forged))},
             {"targetp_vb0000001", Value(VORN_Player::Serialize(b.game, bot))}});
        b.phone->client->SetRoomProperties({{"targetp_u3", Value(VORN_Player::Serialize(b.game, own))}});
    });
    Settle();
    EXPECT_EQ(Seated(master.pm->InGamePlayers), "u2@1:500");
    EXPECT_EQ(Seated(a.pm->InGamePlayers), "u2@1:500");
    EXPECT_EQ(Seated(b.pm->InGamePlayers), "u2@1:500");

    // The owner's own record is taken by everyone.
    a.On([&] {
        auto me = a.pm->GetLocalPlayer();
        ASSERT_TRUE(me);
        me->ChipAmount = 450;
        a.pm->SyncSendTargetPlayer("test", me);
    });
    Settle();
    ExpectSeatedEverywhere("u2@1:450");
}

TEST_F(PlayerManagerTest, TheMasterSeatsOnlyWithinTheBringInLimitsAndTheBalance) {
    Enter();
    Seat& a = Enter(1500);
    Seat& b = Enter(5000);
    struct Case {
        const char* what;
        Seat* who;
        int32_t seat;
        int64_t bringIn;
        bool seated;
    };
    const Case cases[] = {
        {"nothing brought", &a, 1, 0, false},      {"below the minimum", &a, 1, 99, false},
        {"above the maximum", &b, 2, 2001, false}, {"above the balance", &a, 1, 1501, false},
        {"the whole balance", &a, 1, 1500, true},  {"the table's minimum", &b, 2, 100, true},
        {"seated already", &b, 3, 100, false},
    };
    std::string expected;
    for (const Case& c : cases) {
        c.who->On([&] { c.who->phone->handler->SendRoomCommand_SitDown(c.seat, c.bringIn, false, false); });
        Settle();
        if (c.seated)
            expected += fmt::format("{}{}@{}:{}", expected.empty() ? "" : ",", c.who->phone->userId, c.seat,
                                    c.bringIn);
        for (auto& s : seats)
            EXPECT_EQ(Seated(s.pm->InGamePlayers), expected) << c.what << " on " << s.phone->userId;
    }
}

TEST_F(PlayerManagerTest, ASeatRaceHasOneWinnerAndAToldLoser) {
    for (bool viaLock : {true, false}) {
        SCOPED_TRACE(viaLock ? "both reserve the seat" : "both sit down at once");
        seats.clear();
        while (!phones.empty()) phones.pop_back();
        roomName = viaLock ? "race1" : "race2";
        Enter();
        Seat& a = Enter();
        Seat& b = Enter();
        for (Seat* s : {&a, &b})
            s->On([&] {
                if (viaLock)
                    EXPECT_TRUE(s->pm->RequestLockSeat(3));
                else
                    EXPECT_TRUE(s->pm->RequestSitDown(3, 500, false, false));
            });
        Settle();
        EXPECT_EQ(a.seatLost, 0);
        EXPECT_EQ(b.seatLost, 1);
        EXPECT_EQ(b.pm->PendingSeatNo(), 0);
        // The loser chooses again.
        if (viaLock) {
            a.On([&] { EXPECT_TRUE(a.pm->RequestSitDown(3, 500, false, false)); });
            b.On([&] { EXPECT_TRUE(b.pm->RequestLockSeat(4)); });
            Settle();
        }
        b.On([&] { EXPECT_TRUE(b.pm->RequestSitDown(4, 600, false, false)); });
        Settle();
        EXPECT_EQ(b.seatLost, 1);
        EXPECT_EQ(a.pm->PendingSeatNo(), 0);
        EXPECT_EQ(b.pm->PendingSeatNo(), 0);
        ExpectSeatedEverywhere("u2@3:500,u3@4:600");
    }
}

}  // namespace
}  // namespace rooms_test
