// The player manager across several phones at one table: seats, the published lists, records
// written by their owners only, the bring-in limits, seat races, bots and the chip refill.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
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
    // Set by the tests to make the manager believe that a game is running; no real game is played
    // here.
    bool running = false;
    // Ids in the order in which JoinPlayer was called. The call returns true for everyone, so the
    // game itself turns nobody away.
    std::vector<std::string> joined;

    // Names GameServerBase explicitly to pass over the classes between, so the count follows the
    // table in use.
    int32_t SeatCount() const override { return GameServerBase::SeatCount(); }
    bool IsGameRunning() const override { return running; }
    bool JoinPlayer(const std::shared_ptr<VORN_Player>& p) override {
        joined.push_back(p->Id);
        return true;
    }
    // This and the next two overrides name NiuNiuBattleGame explicitly, so the events take the
    // path of the real game to the player manager whatever FakeGame would do with them.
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
    // These pointers own nothing: the phone belongs to the fixture's phones list and the
    // components to its player. Entries must be cleared before the phones go.
    Phone* phone = nullptr;
    VORN_User* user = nullptr;
    SeatGame* game = nullptr;
    VORN_PlayerManager* pm = nullptr;
    // Number of OnSeatLost events, so a test can see that a player was told exactly once.
    int seatLost = 0;

    // Runs f with this phone's player as the current one. Several players live in one process, so
    // an action taken outside this scope would act for the wrong phone or for none.
    template <class F>
    void On(F&& f) {
        PlayerScope scope(phone->player());
        f();
    }
};

// A seat costs between 100 and 2000 chips here; the limit tests and the amounts brought in by bots
// build on these two numbers.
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

// Pictures run from 1 to 11 and start over: bot 0 has 1, bot 10 has 11 and bot 11 has 1 again.
// Avatar 0 is never used.
std::vector<NpcData> Pool(int size) {
    std::vector<NpcData> pool;
    for (int i = 0; i < size; ++i) pool.emplace_back(fmt::format("bot{}", i), 1 + i % (kBuiltInAvatars - 1));
    return pool;
}

// "id@seat:chips" of every seated record, by seat.
std::string Seated(const VORN_PlayerList& list) {
    // Sorts a copy of the pointers, leaving the list in its own order. Phones may hold the same
    // records in different orders and still give the same text.
    std::vector<std::shared_ptr<VORN_Player>> sorted(list.begin(), list.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a->SeatNo < b->SeatNo; });
    std::string s;
    for (const auto& p : sorted)
        s += fmt::format("{}{}@{}:{}", s.empty() ? "" : ",", p->Id, p->SeatNo, p->ChipAmount);
    return s;
}

// Sorted as well, so comparing two phones does not depend on who entered a list first.
std::string Ids(const VORN_PlayerList& list) {
    std::vector<std::string> ids;
    for (const auto& p : list) ids.push_back(p->Id);
    std::sort(ids.begin(), ids.end());
    std::string s;
    for (const auto& id : ids) s += (s.empty() ? "" : ",") + id;
    return s;
}

// Puts several phones, each with its own player, client and table components, on one shared
// service. The table and pool members are copied into a phone as it enters, so a test must change
// them before calling Enter.
class PlayerManagerTest : public RoomsTest {
protected:
    GameTableConfig table = MultiplayerTable();
    std::vector<NpcData> pool = Pool(40);
    // A deque, because Enter hands out references and the seat-lost listener keeps one; growing a
    // vector would leave them dangling.
    std::deque<Seat> seats;
    std::string roomName = "t";

    void TearDown() override {
        // The pointers go first, before the base class tears down what they refer to.
        seats.clear();
        RoomsTest::TearDown();
    }

    // A phone whose user (id "u<n>", the given balance) enters the table room "t".
    Seat& Enter(int64_t chips = 1000) {
        auto phone = std::make_unique<Phone>();
        Phone& p = *phone;
        Seat& s = seats.emplace_back();
        s.phone = &p;
        // The phone joins the list only further down, so the first one gets "u1". Emptying the
        // list starts the numbering again.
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
            // A ready pool keeps the bots' identities independent of any CSV file.
            shell->NpcManager->NpcPool = pool;
            GameObject* t = player.CreateObject("Table");
            p.handler = t->AddComponent<PunEventHandler>();
            p.converter = t->AddComponent<PunEventConverter>();
            p.data = t->AddComponent<VORN_GameDataManager>();
            s.game = t->AddComponent<SeatGame>();
            p.game = s.game;
            // Wires the path of an event: the converter hands it to the game, the game to its
            // player manager, and the manager reaches back to the game.
            p.converter->GameServer = s.game;
            s.pm = t->AddComponent<VORN_PlayerManager>();
            s.pm->GameServer = s.game;
            s.game->playerManager = s.pm;
            s.game->CurrentGameTable = table;
        });
        s.game->Init();
        // The reference captured here stays valid as long as the deque keeps this entry.
        s.pm->OnSeatLost.AddListener([&s](int32_t) { ++s.seatLost; });
        // Moving the pointer does not move the phone, so p and the pointers in s remain good.
        phones.push_back(std::move(phone));
        // The balance goes out with the connection as well as into the local user, so another
        // phone has a figure to judge a bring-in by.
        Table profile{{VORN_Player::PLAYER_ACCOUNT_CHIPS, chips}};
        EXPECT_TRUE(p.client->Connect("1", p.userId, profile, "id:" + p.userId));
        // The connection has to be established before a room can be joined, hence a round of
        // messages between the two calls.
        Pump();
        EXPECT_TRUE(p.client->JoinOrCreateRoom(roomName, {}));
        Pump();
        // Only the master enters itself. The other phones need no call of their own to appear in
        // the lists.
        s.On([&] {
            s.pm->Reset();
            if (p.client->IsMasterClient()) s.pm->EnterLocalPlayer();
        });
        Settle();
        return s;
    }

    void Settle() {
        // A seat request travels to the master and the result travels back to everyone, so one
        // round of messages is not enough before checking.
        for (int i = 0; i < 6; ++i) Pump();
    }

    void ExpectSeatedEverywhere(const std::string& expected) {
        for (auto& s : seats) EXPECT_EQ(Seated(s.pm->InGamePlayers), expected) << s.phone->userId;
    }
};

// Follows one player through reserving, sitting down and standing up with three phones at the
// table, and compares all of them after each change.
TEST_F(PlayerManagerTest, SitDownAndStandUpEndIdenticalOnEveryClient) {
    Seat& master = Enter();
    Seat& a = Enter(1500);
    Enter();
    a.On([&] { EXPECT_TRUE(a.pm->RequestLockSeat(2)); });
    Settle();
    a.On([&] { EXPECT_TRUE(a.pm->RequestSitDown(2, 800, true, false)); });
    Settle();
    ExpectSeatedEverywhere("u2@2:800");
    // The master's game is told of the newcomer once; a second notice would show as a second id.
    EXPECT_EQ(master.game->joined, std::vector<std::string>{"u2"});
    for (auto& s : seats) {
        EXPECT_EQ(Ids(s.pm->InRoomPlayers), "u1,u2,u3") << s.phone->userId;
        auto rec = s.pm->InGamePlayers.FindById(std::string("u2"));
        ASSERT_TRUE(rec);
        // The two flags of RequestSitDown arrive in order: first the refill for each round, then
        // the one on zero.
        EXPECT_TRUE(rec->AutoRefillEachRound);
        EXPECT_FALSE(rec->AutoRefillOnZero);
    }
    a.On([&] { EXPECT_TRUE(a.pm->IsLocalPlayInGame(false, true)); });

    a.On([&] { a.phone->handler->SendRoomCommand_StandUp(2, 800); });
    Settle();
    // Standing up ends the place in the game but not the stay in the room, so the room list keeps
    // all three.
    ExpectSeatedEverywhere("");
    for (auto& s : seats) EXPECT_EQ(Ids(s.pm->InRoomPlayers), "u1,u2,u3") << s.phone->userId;
}

// A late phone saw none of the earlier events, so what it shows comes from the state kept for the
// room. A seat given up before it came must not reappear.
TEST_F(PlayerManagerTest, ALaterJoinerSeesExactlyTheSeatedPlayers) {
    Enter();
    Seat& a = Enter();
    Seat& b = Enter();
    // Sitting down needs no reservation first: RequestSitDown works alone.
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
    // With the last seat given up the newcomer must see nobody, which an old list left in the room
    // would contradict.
    EXPECT_EQ(Seated(d.pm->InGamePlayers), "");
    ExpectSeatedEverywhere("");
}

// The leaving master holds a seat itself, so its own record has to disappear while that of u2
// survives the change of master.
TEST_F(PlayerManagerTest, ANewMasterCarriesOnWithTheSeatsItHolds) {
    Seat& master = Enter();
    Seat& a = Enter();
    Seat& b = Enter();
    a.On([&] { a.pm->RequestSitDown(1, 500, false, false); });
    master.On([&] { master.pm->RequestSitDown(2, 700, false, false); });
    Settle();
    ExpectSeatedEverywhere("u2@1:500,u1@2:700");

    master.On([&] { master.pm->LeaveRoom(); });
    Settle();
    for (Seat* s : {&a, &b}) EXPECT_EQ(Seated(s->pm->InGamePlayers), "u2@1:500") << s->phone->userId;
    // Either remaining phone may become master; the rest of the test does not depend on which.
    EXPECT_TRUE(a.phone->client->IsMasterClient() || b.phone->client->IsMasterClient());
    // Shows that the new master really handles requests, and the phone entering afterwards that it
    // also publishes the full list.
    b.On([&] { EXPECT_TRUE(b.pm->RequestSitDown(3, 900, false, false)); });
    Settle();
    for (Seat* s : {&a, &b}) EXPECT_EQ(Seated(s->pm->InGamePlayers), "u2@1:500,u3@3:900") << s->phone->userId;
    Seat& c = Enter();
    EXPECT_EQ(Seated(c.pm->InGamePlayers), "u2@1:500,u3@3:900");
    EXPECT_EQ(Ids(c.pm->InRoomPlayers), "u2,u3,u4");
}

// While paused, a phone keeps the values of the records it has but still takes in new ones. The
// chips of u2 therefore stay at 500 on b and become 10 on a, while u3 appears on both.
TEST_F(PlayerManagerTest, WhileUpdatesArePausedOnlyNewcomersAreAdded) {
    Seat& master = Enter();
    Seat& a = Enter();
    Seat& b = Enter();
    a.On([&] { a.pm->RequestSitDown(1, 500, false, false); });
    Settle();
    b.pm->IsPauseUpdate = true;
    master.On([&] {
        // Changes the master's record directly; the other phones learn of it through the sync that
        // follows.
        master.pm->InGamePlayers.FindById(std::string("u2"))->ChipAmount = 10;
        master.pm->SyncGamePlayers("test");
    });
    Settle();
    EXPECT_EQ(Seated(b.pm->InGamePlayers), "u2@1:500");
    b.On([&] { b.pm->RequestSitDown(2, 600, false, false); });
    Settle();
    EXPECT_EQ(Seated(b.pm->InGamePlayers), "u2@1:500,u3@2:600");
    EXPECT_EQ(Seated(a.pm->InGamePlayers), "u2@1:10,u3@2:600");
}

TEST_F(PlayerManagerTest, SideBetPlacesAreTheSameOnEveryClient) {
    // Set before the first Enter, because each phone copies the table.
    table.TableType = GAME_TABLE_TYPE::SIDE_BET;
    Seat& master = Enter();
    Seat& a = Enter(800);
    Enter();
    a.On([&] { a.phone->handler->SendRoomCommand_SitDown(1, 900, false, false); });  // above the balance
    // Taken although the previous request was refused, so a refusal leaves nothing behind that
    // blocks the next try. Its last flag must arrive as the refill on zero.
    a.On([&] { a.phone->handler->SendRoomCommand_SitDown(1, 300, false, true); });
    Settle();
    for (auto& s : seats) {
        ASSERT_EQ(Ids(s.pm->SideBetPlayers), "u2") << s.phone->userId;
        EXPECT_EQ(s.pm->SideBetPlayers.front()->ChipAmount, 300) << s.phone->userId;
        EXPECT_TRUE(s.pm->SideBetPlayers.front()->AutoRefillOnZero) << s.phone->userId;
        // Side-bet players have a list of their own and take no place among those in the game.
        EXPECT_EQ(s.pm->InGamePlayers.size(), 0u) << s.phone->userId;
    }
    master.On([&] {
        // With no chips left the check removes the player, and the shorter, now empty list must
        // reach the other phones too.
        master.pm->SideBetPlayers.front()->ChipAmount = 0;
        master.pm->CheckSideBetPlayerChipAmount();
    });
    Settle();
    for (auto& s : seats) EXPECT_EQ(Ids(s.pm->SideBetPlayers), "") << s.phone->userId;
}

// Records can be published one by one as room properties, which any phone can write. The receivers
// decide by the sender whether a record counts.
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
        // The change is made on a copy, so b's own list still says 500 and 99999 exists only in
        // the published property.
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
        // The first call carries records that are not b's, the second b's own. They are separate
        // so that neither depends on the other being taken or ignored.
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
        // ASSERT leaves only this lambda, not the test; the comparison at the end would then fail
        // too.
        ASSERT_TRUE(me);
        me->ChipAmount = 450;
        a.pm->SyncSendTargetPlayer("test", me);
    });
    Settle();
    ExpectSeatedEverywhere("u2@1:450");
}

// Both ends of the range are allowed: 100 and the whole balance of 1500 are taken, while 99, 2001
// and 1501 are not.
TEST_F(PlayerManagerTest, TheMasterSeatsOnlyWithinTheBringInLimitsAndTheBalance) {
    Enter();
    Seat& a = Enter(1500);
    // A balance of 5000 makes sure that 2001 fails on the table's maximum alone, just as 1501 is
    // below that maximum and fails only on the balance of a.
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
    // Grows with each accepted case and is compared with text sorted by seat, so accepted cases
    // have to come in ascending seat order.
    std::string expected;
    for (const Case& c : cases) {
        // Sends the command through the handler instead of RequestSitDown, so the decision is
        // tested where the command arrives.
        c.who->On([&] { c.who->phone->handler->SendRoomCommand_SitDown(c.seat, c.bringIn, false, false); });
        Settle();
        if (c.seated)
            expected += fmt::format("{}{}@{}:{}", expected.empty() ? "" : ",", c.who->phone->userId, c.seat,
                                    c.bringIn);
        for (auto& s : seats)
            EXPECT_EQ(Seated(s.pm->InGamePlayers), expected) << c.what << " on " << s.phone->userId;
    }
}

// Both phones ask before any message is delivered, so neither can know of the other. The request
// returns true on both sides, and the loser learns the outcome only later.
TEST_F(PlayerManagerTest, ASeatRaceHasOneWinnerAndAToldLoser) {
    for (bool viaLock : {true, false}) {
        SCOPED_TRACE(viaLock ? "both reserve the seat" : "both sit down at once");
        // Each round starts with no phones, so the ids begin at "u1" again. The seats are cleared
        // first because they point into the phones.
        seats.clear();
        while (!phones.empty()) phones.pop_back();
        // A new room name keeps the second round clear of the seats left in the first room.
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
        // The request of a went out first and wins. For b the event fires once and the pending
        // seat falls back to 0, which leaves it free to choose again.
        EXPECT_EQ(a.seatLost, 0);
        EXPECT_EQ(b.seatLost, 1);
        EXPECT_EQ(b.pm->PendingSeatNo(), 0);
        // The loser chooses again.
        if (viaLock) {
            // After a mere reservation the winner still has to sit down; in the other round it is
            // seated by now.
            a.On([&] { EXPECT_TRUE(a.pm->RequestSitDown(3, 500, false, false)); });
            b.On([&] { EXPECT_TRUE(b.pm->RequestLockSeat(4)); });
            Settle();
        }
        b.On([&] { EXPECT_TRUE(b.pm->RequestSitDown(4, 600, false, false)); });
        Settle();
        // Still 1: the second choice went through without another loss.
        EXPECT_EQ(b.seatLost, 1);
        EXPECT_EQ(a.pm->PendingSeatNo(), 0);
        EXPECT_EQ(b.pm->PendingSeatNo(), 0);
        ExpectSeatedEverywhere("u2@3:500,u3@4:600");
    }
}

}  // namespace
}  // namespace rooms_test

namespace rooms_test {
namespace {

// Adds control over time and chance. Draws come from a script in the order the manager asks for
// them, so a change in that order changes the outcome of these tests.
class BotTest : public PlayerManagerTest {
protected:
    // Time is set by the test, so idle periods do not depend on how long it takes to run.
    platform::ClockOverride clock{platform::DateTime(2026, 5, 1, 12, 0, 0)};
    // The manager receives a plain pointer to this object, so it is replaced only after the phones
    // of the previous case are gone.
    std::unique_ptr<ScriptedRandom> script;

    // Starts a case from nothing: old phones dropped, a room name of its own and an empty script
    // given to the new master. Pointers and references from an earlier call are dead afterwards.
    Seat& Master(int32_t maxPlayers, const std::string& room) {
        seats.clear();
        while (!phones.empty()) phones.pop_back();
        roomName = room;
        // The shared table is changed before Enter, which copies it into the phone.
        table.IsNpc = true;
        table.MaxGamePlayerCount = maxPlayers;
        Seat& m = Enter();
        script = std::make_unique<ScriptedRandom>();
        m.pm->SetRandom(script.get());
        return m;
    }
    // The draws of n bots made one after another: a seat (the first free one) and an id each.
    void PushBots(int n) {
        // The id draw grows with i and with what is queued already, so bots of one call get
        // different ids. On an empty script the first is 100 and, with two draws then waiting, the
        // second 104.
        for (int i = 0; i < n; ++i) script->Push({0, static_cast<double>(100 + script->Remaining() + i * 2)});
    }
};

// One draw is turned into a wanted number of bots, which allowZero, the seats and keepFree then
// limit. Only missing bots are added; a lower target sends nobody away.
TEST_F(BotTest, JoiningBringsTheBotsUpToADrawnTarget) {
    struct Case {
        int32_t maxPlayers;
        int before;  // bots seated first (a draw of 300 on a table for 4 gives 2)
        // Matters for a draw of 0 on a table for six: true gives no bot, false gives one. A table
        // for four gets one either way.
        bool allowZero;
        double draw;
        int after;
        // Seats that must stay open. With four seats, one kept free and a target of four, three
        // bots sit; with two kept free, the two already there are left as they are.
        int32_t keepFree = 0;
    };
    const Case cases[] = {
        {4, 2, false, 150, 2},    // target 1: none added
        {4, 2, false, 900, 4},    // target 4: two more
        {4, 0, true, 0, 1},       // a table for 4 always targets at least one
        {4, 0, false, 600, 3},    //
        {6, 0, false, 0, 1},      // (false) never targets none
        {6, 0, true, 0, 0},       // (true) may
        {6, 0, false, 6, 4},      // six wanted, four seats
        {4, 0, true, 900, 3, 1},  // four wanted, one seat kept free
        {4, 2, true, 900, 3, 1},  //
        {4, 0, true, 100, 1, 1},  // the draw below the free seats stands
        {4, 2, true, 900, 2, 2},  // no seat to spare: none added, none sent away
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("case {}", n));
        Seat& m = Master(c.maxPlayers, fmt::format("join{}", n++));
        m.On([&] {
            if (c.before > 0) {
                // This draw seats two bots on a table for four, so a case with another number in
                // `before` would need another draw here.
                script->Push(300);
                PushBots(c.before);
                m.pm->JoinNpc(false);
                ASSERT_EQ(m.pm->GetNpcPlayerCount(), c.before);
            }
            script->Push(c.draw);
            // Enough for a full table. Draws left over do no harm, because the next case gets a
            // new script.
            PushBots(4);
            m.pm->JoinNpc(c.allowZero, c.keepFree);
            EXPECT_EQ(m.pm->GetNpcPlayerCount(), c.after);
        });
        Settle();
        // A bot brings in the table's maximum of 2000, shows an account of three times that, 6000,
        // and never refills.
        for (const auto& bot : m.pm->InGamePlayers) {
            EXPECT_TRUE(bot->IsNpc);
            EXPECT_EQ(bot->BringInChipAmount, table.MaxBringInChips);
            EXPECT_EQ(bot->ChipAmount, table.MaxBringInChips);
            EXPECT_EQ(bot->AccountChipAmount(), 3 * table.MaxBringInChips);
            EXPECT_FALSE(bot->AutoRefillEachRound || bot->AutoRefillOnZero);
        }
    }
}

// A reservation is not yet a seated player, so the seat still looks free in the list of those in
// the game. The bot must be kept off it all the same.
TEST_F(BotTest, ABotAvoidsASeatAUserHasReserved) {
    Seat& m = Master(4, "reserved");
    Seat& a = Enter();
    a.On([&] { EXPECT_TRUE(a.pm->RequestLockSeat(1)); });
    Settle();
    m.On([&] {
        // The first candidate draws seat 1 (reserved), the next one seat 2.
        script->Push({0, 101, 1, 102});
        auto bot = m.pm->AddNpcPlayer(m.pm->InRoomPlayers, m.pm->InGamePlayers, true, nullptr, true, true);
        ASSERT_TRUE(bot);
        EXPECT_EQ(bot->SeatNo, 2);
        // The id is the prefix followed by the drawn number padded to seven digits.
        EXPECT_EQ(bot->Id, "vb0000102");
    });
    Settle();
    // The other phone sees the bot with the full 2000 chips, and seat 1 is still open for it.
    EXPECT_EQ(Seated(a.pm->InGamePlayers), "vb0000102@2:2000");
}

// The limit is the wanted number of players, 2, not the four seats: with two or three users seated
// no bot comes although seats are free. With one user there is room for both bots of the target.
TEST_F(BotTest, NoBotJoinsARunningGameThatHasItsPlayersOrMore) {
    for (int seated : {1, 2, 3}) {
        SCOPED_TRACE(fmt::format("{} seated", seated));
        Seat& m = Master(2, fmt::format("full{}", seated));  // two players wanted, four seats
        for (int i = 0; i < seated; ++i) Enter();
        m.On([&] {
            // Seats the users directly through the master's manager. The master is "u1", so the
            // first user is "u2" on seat 1.
            for (int i = 0; i < seated; ++i)
                m.pm->OnPlayerSitDown(m.pm->FindRoomPlayerById(fmt::format("u{}", i + 2)), i + 1, 500, false,
                                      false);
            m.game->running = true;
            script->Push({0, 2});  // decide to join; target two bots
            PushBots(2);
            m.pm->UpdateNpc(0.1f);
            EXPECT_EQ(m.pm->GetNpcPlayerCount(), seated >= 2 ? 0 : 2);
        });
    }
}

// Two rules retire a bot: five games played, or sitting idle while no game runs. Each rule is
// tested on both sides, 5 against 4 games and 16 against 10 seconds.
TEST_F(BotTest, ABotRetiresAfterItsGamesOrWhenIdleBetweenGames) {
    struct Case {
        int32_t rounds;
        bool running;
        int idleSeconds;
        bool leaving;
        bool seated;
    };
    const Case cases[] = {
        {4, true, 60, false, true},   // a game runs: stays
        {5, true, 0, true, true},     // enough games: leaves at the end of this one
        {4, false, 16, true, false},  // idle between games: leaves at once
        {4, false, 10, false, true},  // not idle long enough
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("case {}", n));
        Seat& m = Master(4, fmt::format("retire{}", n++));
        m.On([&] {
            script->Push(0);  // one bot
            PushBots(1);
            m.pm->JoinNpc(false);
            ASSERT_EQ(m.pm->GetNpcPlayerCount(), 1);
            auto bot = m.pm->InGamePlayers.front();
            bot->PlayRoundCount = c.rounds;
            bot->IsPlaying = c.running;
            // Moves the start of the sitting back instead of moving the clock on, so nothing else
            // ages with it.
            bot->SitDownTime = platform::DateTime::Now() - platform::TimeSpan::FromSeconds(c.idleSeconds);
            m.game->running = c.running;
            script->Push(0);
            m.pm->AskNpcLeave();
            // During a game a retiring bot is only marked and keeps its seat; between games it is
            // marked and gone at once. That is why both are checked before the game ends.
            EXPECT_EQ(bot->IsLeaving, c.leaving);
            EXPECT_EQ(m.pm->GetNpcPlayerCount(), c.seated ? 1 : 0);
            m.pm->EndGame();
            // The end of the game removes the marked bot, and one that was not marked stays.
            EXPECT_EQ(m.pm->GetNpcPlayerCount(), c.leaving ? 0 : 1);
        });
    }
}

// The driver over five minutes of games with a seeded source: decisions at 0.5 to 5 second intervals,
// bots joining and leaving, never two on a seat, never more than the seats, each retired by its rule.
TEST_F(BotTest, TheDriverJoinsAndRetiresBotsOnItsSchedule) {
    Seat& m = Master(4, "driver");
    platform::RandomSource seeded(7);
    m.pm->SetRandom(&seeded);
    // A second phone, used at the end to check that the bots were published and not just kept by
    // the master.
    Seat& watcher = Enter();
    constexpr float dt = 0.1f;
    constexpr int kSteps = 3000;  // five minutes
    // Nine characters: the two of the prefix and seven digits.
    auto isBotId = [](const std::string& id) {
        return id.size() == 9 && id.rfind(VORN_PlayerManager::NPC_ID_PREFIX, 0) == 0 &&
               std::all_of(id.begin() + 2, id.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    int joins = 0, leaves = 0, decisions = 0;
    // What a bot looked like after the previous step. Retirement is judged by comparing two steps,
    // since a bot that left at once is no longer there to ask.
    struct Seen {
        int32_t rounds;
        platform::DateTime sitDown;
        bool leaving;
    };
    std::map<std::string, Seen> seen;
    std::set<std::string> everSeen;
    m.On([&] { m.pm->Start(); });
    for (int step = 0; step < kSteps; ++step) {
        const int second = step / 10;
        m.On([&] {
            // A cycle is 200 steps or 20 seconds: a game for the first 8, then a pause of 12. The
            // 3000 steps hold 15 such games.
            if (step % 200 == 0) {
                m.game->running = true;
                m.pm->StartGame(step == 0);
            } else if (step % 200 == 80) {
                m.game->running = false;
                m.pm->EndGame();
                m.pm->SyncAllPlayers("end");
            }
            // Read before the update, which may replace it with the time of the next decision.
            const float due = m.pm->nextCheckTime;
            EXPECT_GE(due, VORN_PlayerManager::NEXT_CHECK_TIME_MIN);
            EXPECT_LE(due, VORN_PlayerManager::NEXT_CHECK_TIME_MAX);
            const bool running = m.game->running;
            // The clock moves by the same step as the driver, because idle time is measured by the
            // clock and the decisions by the dt passed in.
            clock.Advance(platform::TimeSpan::FromSeconds(dt));
            const float before = m.pm->waitingTime;
            m.pm->UpdateNpc(dt);
            // The waiting time returns to 0 when a decision is made, so this counts the decisions
            // without touching the driver.
            if (m.pm->waitingTime == 0 && before + dt >= due) ++decisions;

            std::set<int32_t> seatsTaken;
            std::map<std::string, Seen> now;
            for (const auto& p : m.pm->InGamePlayers) {
                EXPECT_TRUE(seatsTaken.insert(p->SeatNo).second)
                    << "seat " << p->SeatNo << " twice at " << second;
                EXPECT_TRUE(isBotId(p->Id)) << p->Id;
                EXPECT_TRUE(now.emplace(p->Id, Seen{p->PlayRoundCount, p->SitDownTime, p->IsLeaving}).second);
                // Counts an id the first time it is seen, not once per step.
                if (everSeen.insert(p->Id).second) ++joins;
            }
            EXPECT_LE(seatsTaken.size(), 4u);
            for (const auto& [id, was] : seen) {
                auto it = now.find(id);
                // A departure counts once: when the mark first appears, or when a bot vanishes
                // that had not been marked. One that was marked earlier and now disappears has
                // already been counted.
                const bool startsLeaving = it != now.end() && it->second.leaving && !was.leaving;
                const bool gone = it == now.end() && !was.leaving;
                if (!startsLeaving && !gone) continue;
                ++leaves;
                // Uses the sit-down time of the previous step, as the bot may be gone by now.
                const bool idle =
                    !running && platform::DateTime::Now() - was.sitDown >
                                    platform::TimeSpan::FromSeconds(VORN_PlayerManager::kNpcIdleSeconds);
                EXPECT_TRUE(was.rounds >= VORN_PlayerManager::kNpcMaxPlayRounds || idle)
                    << id << " retired at " << second << " after " << was.rounds << " games";
            }
            seen = std::move(now);
        });
        // Messages are delivered every 20 steps, two seconds of driver time.
        if (step % 20 == 0) Settle();
    }
    Settle();
    // In 300 seconds, intervals of at most 5 give more than 60 decisions, and intervals of at
    // least 0.5 fewer than 600.
    EXPECT_GT(decisions, kSteps * dt / VORN_PlayerManager::NEXT_CHECK_TIME_MAX);
    EXPECT_LT(decisions, kSteps * dt / VORN_PlayerManager::NEXT_CHECK_TIME_MIN);
    EXPECT_GT(joins, 4);
    EXPECT_GT(leaves, 2);
    // The other client sees the master's bots.
    EXPECT_EQ(Seated(watcher.pm->InGamePlayers), Seated(m.pm->InGamePlayers));
}

// A user without chips loses the seat on each of the four kinds of table. The bot with 3001 chips
// loses it on the one-on-one and multiplayer tables but stays on the side-bet and rounds tables.
TEST_F(BotTest, TheChipCheckUnseatsTheBrokeAndBotsThatWonTooMuch) {
    struct Case {
        GAME_TABLE_TYPE type;
        const char* seatedAfter;
    };
    const Case cases[] = {
        {GAME_TABLE_TYPE::ONE_ON_ONE, ""},
        {GAME_TABLE_TYPE::MULTIPLAYERS, ""},
        {GAME_TABLE_TYPE::SIDE_BET, "vb0000101@2:3001"},
        {GAME_TABLE_TYPE::ROUNDS, "vb0000101@2:3001"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("table kind {}", static_cast<int>(c.type)));
        table.TableType = c.type;
        Seat& m = Master(4, fmt::format("check{}", n++));
        Enter();
        m.On([&] {
            m.pm->OnPlayerSitDown(m.pm->FindRoomPlayerById("u2"), 1, 500, false, false);
            // The user already holds seat 1, so draw 0, the first free seat, means seat 2 for the
            // bot; 101 becomes its id.
            script->Push({0, 101});
            auto bot = m.pm->CreateNpcPlayer();
            ASSERT_TRUE(bot);
            ASSERT_EQ(bot->BringInSeatNo, 2);
            m.pm->OnPlayerSitDown(bot, 2, 100, false, false);
            // Both amounts are changed after sitting down, since the bring-in rules concern the
            // moment of taking a seat.
            bot->ChipAmount = 3001;
            m.pm->InGamePlayers.FindById(std::string("u2"))->ChipAmount = 0;
            m.pm->CheckGamePlayerChipAmount();
        });
        Settle();
        // The check runs on the master alone, but its result must reach the other phone.
        ExpectSeatedEverywhere(c.seatedAfter);
    }
}

// On a side-bet table the bots fill the game itself up to the minimum of two. They carry no
// nickname, and the user in the room does not count towards the two.
TEST_F(BotTest, ASideBetTableSeatsNamelessBotsUpToItsMinimum) {
    table.TableType = GAME_TABLE_TYPE::SIDE_BET;
    table.MinGamePlayerCount = 2;
    Seat& m = Master(2, "sidebet");
    Seat& a = Enter();
    m.On([&] { m.pm->JoinSideBetNpc(); });
    Settle();
    for (Seat* s : {&m, &a}) {
        ASSERT_EQ(s->pm->InGamePlayers.size(), 2u) << s->phone->userId;
        for (const auto& bot : s->pm->InGamePlayers) {
            EXPECT_TRUE(bot->IsNpc);
            EXPECT_EQ(bot->Nickname, "");
        }
    }
    // Full: a second call adds none and ends.
    m.On([&] { m.pm->JoinSideBetNpc(); });
    EXPECT_EQ(m.pm->InGamePlayers.size(), 2u);
}

// The account must cover the bring-in, the refills so far and the new one. With 300 of 1000 chips
// left that is 1000 + 700 = 1700, so 1699 is refused. After an earlier refill of 700 it takes
// 2400.
TEST(ChipRefill, TopsUpFromTheAccountEachRoundOrOnZero) {
    testing_support::TestPlayer tp;
    VORN_User* user = nullptr;
    tp.Load([&](Player& p) {
        user = p.CreateObject("User")->AddComponent<VORN_User>();
        user->UserId = "me";
    });
    struct Case {
        const char* what;
        bool eachRound, onZero, leaving, local;
        // Chips at the table, the sum of earlier refills and the account balance in the record. A
        // refill is added to the sum: 700 becomes 1400.
        int64_t chips, accu, account;
        int64_t chipsAfter, accuAfter;
    };
    const Case cases[] = {
        {"each round, the account just carries it", true, false, false, false, 300, 0, 1700, 1000, 700},
        {"each round, one chip short", true, false, false, false, 300, 0, 1699, 300, 0},
        {"each round, counting the refills so far", true, false, false, false, 300, 700, 2400, 1000, 1400},
        {"on zero, chips left", false, true, false, false, 300, 0, 5000, 300, 0},
        {"on zero, none left", false, true, false, false, 0, 0, 5000, 1000, 1000},
        {"no refill chosen", false, false, false, false, 0, 0, 5000, 0, 0},
        {"leaving", true, true, true, false, 0, 0, 5000, 0, 0},
        {"at the bring-in", true, false, false, false, 1000, 0, 5000, 1000, 0},
        {"the signed-in balance counts for the user", true, false, false, true, 300, 0, 100, 1000, 700},
    };
    // All cases go into one list and one call, so they also show that a refused record does not
    // stop those after it.
    VORN_PlayerList players;
    for (const Case& c : cases) {
        auto p = std::make_shared<VORN_Player>();
        // The id "me" equals the signed-in user's id and makes the record the local one; other ids
        // only have to differ from it.
        p->Id = c.local ? "me" : c.what;
        p->AutoRefillEachRound = c.eachRound;
        p->AutoRefillOnZero = c.onZero;
        p->IsLeaving = c.leaving;
        p->BringInChipAmount = 1000;
        p->ChipAmount = c.chips;
        p->RefillAccuAmount = c.accu;
        p->AccountChipAmount(c.account);
        players.push_back(p);
    }
    // Exactly enough for one refill of 700. The local record says 100, so its refill succeeds only
    // if this balance is used instead.
    user->ChipAmount = 1700;
    VORN_GameChipManager chips;
    chips.RefillChips(players);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(players[i]->ChipAmount, c.chipsAfter) << c.what;
        EXPECT_EQ(players[i]->RefillAccuAmount, c.accuAfter) << c.what;
        // A refill is recognised by the changed chips. It also records the amounts before and
        // after, 300 and 1000 for example; without one both stay 0.
        const bool refilled = c.chipsAfter != c.chips;
        EXPECT_EQ(players[i]->RefillToAmount, refilled ? 1000 : 0) << c.what;
        EXPECT_EQ(players[i]->RefillFromAmount, refilled ? c.chips : 0) << c.what;
    }
}

// Pictures from 1 to 11 are kept. Others, here 0, 12 and -3, are replaced by a built-in one while
// the nickname stays. Without a bot to draw, the fallback nickname is used.
TEST(RandomNpcData, AlwaysGivesAnIdentityWithABuiltInPicture) {
    struct Case {
        const char* what;
        // No value means that the shell gets no NpcManager at all, which is a different case from
        // a manager whose pool is empty.
        std::optional<std::vector<NpcData>> pool;  // none: no bot pool at all
        std::string nickname;                      // "": the fallback name
        int32_t picture;                           // 0: any built-in one
    };
    const Case cases[] = {
        {"no pool", std::nullopt, "", 0},
        {"an empty pool", std::vector<NpcData>{}, "", 0},
        {"a picture in range", std::vector<NpcData>{{"ann", 11}}, "ann", 11},
        {"picture 0", std::vector<NpcData>{{"bob", 0}}, "bob", 0},
        {"above the built-in ones", std::vector<NpcData>{{"cid", kBuiltInAvatars}}, "cid", 0},
        {"negative", std::vector<NpcData>{{"dee", -3}}, "dee", 0},
    };
    for (const Case& c : cases) {
        testing_support::TestPlayer tp;
        GameManager* shell = nullptr;
        tp.Load([&](Player& p) {
            auto* members = p.CreateObject("Members")->AddComponent<VORN_MemberManager>();
            for (int i = 0; i < kBuiltInAvatars; ++i)
                members->BuiltInPictures.emplace_back(fmt::format("avatar_{}", i));
            shell = p.CreateObject("Shell")->AddComponent<GameManager>();
            if (c.pool) {
                shell->NpcManager = std::make_shared<NpcManager>();
                shell->NpcManager->NpcPool = c.pool;
            }
        });
        // A replaced picture is drawn at random, so a single call could land in the range by luck.
        for (int draw = 0; draw < 20; ++draw) {
            const NpcData d = shell->RandomNpcData();
            EXPECT_EQ(d.Nickname, c.nickname.empty() ? GameManager::kFallbackNpcNickname : c.nickname)
                << c.what;
            if (c.picture != 0) {
                EXPECT_EQ(d.PictureIndex, c.picture) << c.what;
            }
            // Avatar 0 exists among the built-in pictures but is not given to bots, so the lower
            // bound is 1.
            EXPECT_GE(d.PictureIndex, 1) << c.what;
            EXPECT_LT(d.PictureIndex, kBuiltInAvatars) << c.what;
        }
    }
}

}  // namespace
}  // namespace rooms_test
