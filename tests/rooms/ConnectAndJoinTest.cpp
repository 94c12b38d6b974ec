// Room connection and matchmaking: phones in one World pick rooms from a lobby that other phones
// scripted (rooms hosted by raw realtime clients with the properties a table room carries), leave and
// switch rooms, and drop and regain the connection around a pause.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_User.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/LoadingUI.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/cloud/Client.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/SystemInfo.h"
#include "rooms/ConnectAndJoin.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_RoomManager.h"
#include "tests/support/World.h"

namespace {

using platform::PlayerScope;
using platform::Table;
using platform::Value;
using platform::realtime::ClientState;
using platform::realtime::RoomOptions;
using testing_support::World;

GameTableConfig Table1(bool fast) {
    GameTableConfig t;
    t.GameletType = GameletType::NIU_NIU;
    t.TableType = GAME_TABLE_TYPE::MULTIPLAYERS;
    t.RoomName = "Table1";
    t.NetworkRoomName = "NN_Table1";
    t.MaxGamePlayerCount = 4;
    t.IsFastSpeed = fast;
    return t;
}

class ConnectAndJoinTest : public ::testing::Test {
protected:
    World world;

    // Signs the app's cloud client in as uid (and its user record, when it has one).
    void SignIn(AppInstance& app, const std::string& uid) {
        PlayerScope scope(app.player());
        ASSERT_TRUE(world.SignInWithCustomToken(uid));
        if (VORN_User* user = VORN_User::CurrentUser()) {
            user->UserId = uid;
            user->DisplayName = "name-" + uid;
        }
    }

    // A phone with the room connection in its scene, signed in as uid.
    AppInstance& Phone(const std::string& uid, bool mainScene = false) {
        AppInstanceOptions options;
        if (!mainScene) {
            options.scene = [](platform::Player& p) {
                p.CreateObject("Loom")->AddComponent<Loom>();
                p.CreateObject("User")->AddComponent<VORN_User>();
                p.CreateObject("ConnectAndJoin")->AddComponent<ConnectAndJoin>();
            };
        }
        AppInstance& app = world.AddApp(options);
        world.Step();
        SignIn(app, uid);
        return app;
    }

    // A phone without the room connection whose raw realtime client is connected.
    AppInstance& RawClient() {
        AppInstanceOptions options;
        options.scene = [](platform::Player& p) { p.CreateObject("Loom")->AddComponent<Loom>(); };
        AppInstance& app = world.AddApp(options);
        const std::string uid = "raw" + std::to_string(world.Size());
        SignIn(app, uid);
        std::string token;
        {
            PlayerScope scope(app.player());
            VORN_CloudConnection::CurrentClient()->auth().GetIdToken(
                [&](const platform::cloud::Outcome& o, const std::string& t) {
                    if (o.Ok()) token = t;
                });
        }
        world.Drain();
        EXPECT_TRUE(app.realtime().Connect("1", uid, {}, token));
        world.Step();
        return app;
    }

    // A raw client in room `name` with the given lobby-visible changes, written by the room's creator
    // after it was made.
    AppInstance& Host(const std::string& name, const Table& changes, int32_t maxPlayers = 6) {
        AppInstance& app = RawClient();
        auto& rt = app.realtime();
        RoomOptions o;
        o.MaxPlayers = maxPlayers;
        o.LobbyProperties = VORN_RoomManager::GetRoomPropertiesForLobby();
        EXPECT_TRUE(rt.JoinOrCreateRoom(name, o));
        world.Step();
        EXPECT_TRUE(rt.InRoom()) << name;
        if (!changes.Empty()) {
            EXPECT_TRUE(rt.SetRoomProperties(changes));
            world.Step();
        }
        return app;
    }

    static ConnectAndJoin& Join(AppInstance& app) {
        PlayerScope scope(app.player());
        return *ConnectAndJoin::Instance();
    }
    void Connect(AppInstance& app, const GameTableConfig& table) {
        PlayerScope scope(app.player());
        ConnectAndJoin::Instance()->Connect(table);
    }
    bool RunUntilInRoom(AppInstance& app, float seconds = 5) {
        return world.RunUntil([&] { return app.realtime().InRoom(); }, seconds);
    }
    static std::string RoomOf(AppInstance& app) {
        auto room = app.realtime().CurrentRoom();
        return room ? room->Name() : std::string();
    }
};

Table Gc(Value count, std::optional<bool> disableJoin = std::nullopt) {
    Table t;
    t.Set(VORN_RoomManager::GAME_PLAYER_COUNT, std::move(count));
    if (disableJoin) t.Set(VORN_RoomManager::DISABLE_JOIN, *disableJoin);
    return t;
}

struct LobbyRoom {
    const char* name;
    Table changes;
};

struct MatchCase {
    const char* what;
    bool fastTable;
    std::vector<LobbyRoom> rooms;
    const char* expected;  // nullptr: a new room
};

TEST_F(ConnectAndJoinTest, MatchmakingPicksAFreeSeatOfTheSameTableAndSpeedElseCreatesTheRoom) {
    const std::vector<MatchCase> cases = {
        {"a table with a free seat is joined; a full one (spectator places left) is skipped",
         true,
         {{"NN_Table1_M_Fast_1", Gc(int32_t{4})}, {"NN_Table1_M_Fast_2", Gc(int32_t{3})}},
         "NN_Table1_M_Fast_2"},
        {"a room that keeps newcomers out is skipped",
         true,
         {{"NN_Table1_M_Fast_3", Gc(int32_t{0}, true)}},
         nullptr},
        {"a slow table is never joined from a fast one",
         true,
         {{"NN_Table1_M_Slow_4", Gc(int32_t{0})}},
         nullptr},
        {"a fast table is never joined from a slow one",
         false,
         {{"NN_Table1_M_Fast_5", Gc(int32_t{0})}, {"NN_Table1_M_Slow_6", Gc(int32_t{1})}},
         "NN_Table1_M_Slow_6"},
        {"another table with the same beginning is not this one",
         true,
         {{"NN_Table10_M_Fast_7", Gc(int32_t{0})}},
         nullptr},
        {"a seated count of another type counts as none",
         true,
         {{"NN_Table1_M_Fast_8", Gc(std::string("4"))}},
         "NN_Table1_M_Fast_8"},
        {"a seated count past any table's seats counts as full",
         true,
         {{"NN_Table1_M_Fast_9", Gc(int32_t{1000})}},
         nullptr},
        {"a negative seated count counts as none",
         true,
         {{"NN_Table1_M_Fast_10", Gc(int32_t{-5})}},
         "NN_Table1_M_Fast_10"},
    };
    int n = 0;
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AppInstance*> hosts;
        for (const LobbyRoom& r : c.rooms) hosts.push_back(&Host(r.name, r.changes));
        AppInstance& phone = Phone("p" + std::to_string(++n));
        const GameTableConfig table = Table1(c.fastTable);
        Connect(phone, table);
        ASSERT_TRUE(RunUntilInRoom(phone));
        const std::string joined = RoomOf(phone);
        if (c.expected) {
            EXPECT_EQ(joined, c.expected);
        } else {
            const std::string prefix = table.RoomTypeName() + "_";
            ASSERT_EQ(joined.rfind(prefix, 0), 0u) << joined;
            for (const LobbyRoom& r : c.rooms) EXPECT_NE(joined, r.name);
            // A new room carries the table's options and creation properties.
            auto snap = world.Realtime().InspectRoom("1", joined);
            ASSERT_TRUE(snap.has_value());
            EXPECT_EQ(snap->Options.MaxPlayers, 6);  // four seats and two spectators
            EXPECT_EQ(snap->Options.PlayerTtlMs, 3000);
            EXPECT_TRUE(snap->Options.IsOpen && snap->Options.IsVisible);
            EXPECT_EQ(snap->Options.LobbyProperties, VORN_RoomManager::LOBBY_PROPERTIES);
            const Table& p = snap->Properties;
            EXPECT_EQ(*p.Find("n")->AsString(), table.RoomTypeName());
            EXPECT_EQ(*p.Find("s")->AsString(), c.fastTable ? "f" : "s");
            EXPECT_EQ(p.Find("t")->AsInt32(), static_cast<int32_t>(GAME_TABLE_TYPE::MULTIPLAYERS));
            EXPECT_EQ(*p.Find("l")->AsString(), "en");
            EXPECT_NE(p.Find("g"), nullptr);
        }
        // Out of the way of the next case.
        PlayerScope scope(phone.player());
        phone.realtime().Disconnect();
        for (AppInstance* h : hosts) {
            PlayerScope hs(h->player());
            h->realtime().Disconnect();
        }
        world.Run(4);  // past the players' time-to-live: their rooms close
        ASSERT_EQ(world.Realtime().RoomCount(), 0u);
    }
}

// A listed room that fills up before the join arrives fails with the real code; the phone goes
// straight on to the next room that fits, long before the overlay's limit.
TEST_F(ConnectAndJoinTest, AFailingJoinGoesStraightToTheNextRoom) {
    Host("NN_Table1_M_Fast_1", Gc(int32_t{1}), /*maxPlayers=*/2);
    Host("NN_Table1_M_Fast_2", Gc(int32_t{1}));
    AppInstance& phone = Phone("late");
    AppInstance& rival = RawClient();
    // The phone hears from the service half a second late; the rival takes the last place as soon
    // as the phone has asked for the room list.
    world.Realtime().SetStreamDelay(phone.realtime(), 500);
    Connect(phone, Table1(true));
    ASSERT_TRUE(world.RunUntil([&] { return Join(phone).fsm->ActiveStateName() == "Join Lobby"; }, 5));
    ASSERT_TRUE(rival.realtime().JoinRoom("NN_Table1_M_Fast_1"));
    world.Step();
    ASSERT_TRUE(rival.realtime().InRoom());
    ASSERT_TRUE(RunUntilInRoom(phone, 5));
    EXPECT_EQ(RoomOf(phone), "NN_Table1_M_Fast_2");
}

TEST_F(ConnectAndJoinTest, LeavingSwitchingAndTheDisconnectCountdown) {
    Host("NN_Table1_M_Fast_1", Gc(int32_t{1}));
    AppInstance& phone = Phone("p");
    Connect(phone, Table1(true));
    ASSERT_TRUE(RunUntilInRoom(phone));
    ASSERT_EQ(RoomOf(phone), "NN_Table1_M_Fast_1");

    // Switching avoids the room just left: a room of its own for the same table.
    {
        PlayerScope scope(phone.player());
        ConnectAndJoin::Instance()->LeaveGameRoom(true);
        EXPECT_EQ(Join(phone).m_LeaveRoomMode, LEAVE_ROOM_MODE::SWITCH_ROOM);
    }
    ASSERT_TRUE(RunUntilInRoom(phone));
    const std::string second = RoomOf(phone);
    EXPECT_NE(second, "NN_Table1_M_Fast_1");
    EXPECT_EQ(second.rfind("NN_Table1_M_Fast_", 0), 0u);
    // The room left is avoided for a minute, then it is one like any other.
    world.Run(ConnectAndJoin::ROOM_FROZEN_SECONDS - 1);
    {
        PlayerScope scope(phone.player());
        EXPECT_TRUE(Join(phone).IsVisited("NN_Table1_M_Fast_1"));
    }
    world.Run(1.5f);
    {
        PlayerScope scope(phone.player());
        EXPECT_FALSE(Join(phone).IsVisited("NN_Table1_M_Fast_1"));
    }

    // Back to the lobby: still connected, room list kept up, until the count-down ends it.
    {
        PlayerScope scope(phone.player());
        ConnectAndJoin::Instance()->LeaveGameRoom(false);
    }
    world.Run(29);
    EXPECT_FALSE(phone.realtime().InRoom());
    EXPECT_TRUE(phone.realtime().IsConnected());
    {
        PlayerScope scope(phone.player());
        EXPECT_EQ(Join(phone).cachedRoomList.count("NN_Table1_M_Fast_1"), 1u);
    }
    world.Run(1.5f);
    EXPECT_EQ(phone.realtime().State(), ClientState::Disconnected);
    {
        PlayerScope scope(phone.player());
        EXPECT_TRUE(Join(phone).cachedRoomList.empty());
        EXPECT_TRUE(Join(phone).visitRoomList.empty());  // a disconnection forgets every visit
    }

    // A fresh connection from the lobby may pick the first room again.
    Connect(phone, Table1(true));
    ASSERT_TRUE(RunUntilInRoom(phone));
    EXPECT_EQ(RoomOf(phone), "NN_Table1_M_Fast_1");
}

TEST_F(ConnectAndJoinTest, APausePastTheCountdownDisconnectsAndResumeReconnects) {
    AppInstance& phone = Phone("p");
    Connect(phone, Table1(true));
    ASSERT_TRUE(RunUntilInRoom(phone));

    // A short pause keeps the connection.
    {
        PlayerScope scope(phone.player());
        phone.player().SetPaused(true);
    }
    world.Run(20);
    {
        PlayerScope scope(phone.player());
        phone.player().SetPaused(false);
    }
    world.Run(20);
    EXPECT_TRUE(phone.realtime().InRoom());

    // A long one ends it, and the resume brings the phone back to a room of the same table.
    {
        PlayerScope scope(phone.player());
        phone.player().SetPaused(true);
    }
    world.Run(29);
    EXPECT_TRUE(phone.realtime().InRoom());
    world.Run(1.5f);
    EXPECT_EQ(phone.realtime().State(), ClientState::Disconnected);
    {
        PlayerScope scope(phone.player());
        phone.player().SetPaused(false);
    }
    ASSERT_TRUE(RunUntilInRoom(phone));
    EXPECT_EQ(RoomOf(phone).rfind("NN_Table1_M_Fast_", 0), 0u);
}

// Two phones with the whole app scene go through the connection graph, the overlay and the shell's
// entry into the same room; each carries its nickname and profile there.
TEST_F(ConnectAndJoinTest, TwoAppsFindAndEnterTheSameRoom) {
    AppInstance& a = Phone("ann", /*mainScene=*/true);
    AppInstance& b = Phone("bob", /*mainScene=*/true);
    Connect(a, Table1(true));
    {
        PlayerScope scope(a.player());
        EXPECT_TRUE(GameManager::Instance()->IsConnecting);
        EXPECT_TRUE(LoadingUI::Instance()->IsShowing());
    }
    ASSERT_TRUE(RunUntilInRoom(a));
    Connect(b, Table1(true));
    ASSERT_TRUE(RunUntilInRoom(b));
    EXPECT_EQ(RoomOf(a), RoomOf(b));
    world.Run(1);
    for (AppInstance* app : {&a, &b}) {
        PlayerScope scope(app->player());
        EXPECT_TRUE(GameManager::Instance()->IsAtGameRoom);
        EXPECT_FALSE(GameManager::Instance()->IsConnecting);
        EXPECT_FALSE(LoadingUI::Instance()->IsShowing());
        EXPECT_EQ(Join(*app).fsm->ActiveStateName(), "In Room");
    }
    auto room = b.realtime().CurrentRoom();
    ASSERT_EQ(room->PlayerCount(), 2);
    const auto ann = room->Members().front();
    EXPECT_EQ(ann->UserId(), "ann");
    EXPECT_EQ(ann->NickName(), "name-ann");
    EXPECT_EQ(*ann->CustomProperties().Find(VORN_Player::PLAYER_ID)->AsString(), "ann");
    EXPECT_EQ(*room->CustomProperties().Find(VORN_RoomManager::ROOM_GAME_CODE)->AsString(), "NN");

    // The shell's leave takes the user out of the room and back to the lobby.
    {
        PlayerScope scope(a.player());
        GameManager::Instance()->LeaveGameRoom(false);
        EXPECT_FALSE(a.realtime().InRoom());
        EXPECT_TRUE(GameManager::Instance()->LobbyUI->activeSelf());
        EXPECT_EQ(Join(a).m_LeaveRoomMode, LEAVE_ROOM_MODE::RETURN_TO_LOBBY);
    }
    world.Run(1);
    EXPECT_EQ(b.realtime().CurrentRoom()->PlayerCount(), 1);
    EXPECT_FALSE(a.realtime().InRoom());
}

}  // namespace

namespace {

// A switch that finds no room before the count-down disconnects ends the overlay without entering
// a room: the user is back in the lobby, not at a table that is not there.
TEST_F(ConnectAndJoinTest, ASwitchThatFindsNoRoomEndsInTheLobby) {
    AppInstance& phone = Phone("p", /*mainScene=*/true);
    Connect(phone, Table1(true));
    ASSERT_TRUE(RunUntilInRoom(phone));
    world.Run(1);
    {
        PlayerScope scope(phone.player());
        ASSERT_TRUE(GameManager::Instance()->IsAtGameRoom);
        // Nothing the service says reaches the phone any more.
        world.Realtime().SetStreamDelay(phone.realtime(), 120000);
        // The count-down, not the overlay's own limit, ends the wait.
        LoadingUI::Instance()->MaxLoadingTime = 2 * ConnectAndJoin::kDisconnectSeconds;
        GameManager::Instance()->LeaveGameRoom(true);
        EXPECT_FALSE(phone.realtime().InRoom());
        EXPECT_TRUE(LoadingUI::Instance()->IsShowing());
    }
    world.Run(ConnectAndJoin::kDisconnectSeconds + 1);
    EXPECT_EQ(phone.realtime().State(), ClientState::Disconnected);
    world.Run(1);
    PlayerScope scope(phone.player());
    EXPECT_FALSE(LoadingUI::Instance()->IsShowing());
    EXPECT_FALSE(GameManager::Instance()->IsAtGameRoom);
    EXPECT_FALSE(GameManager::Instance()->IsConnecting);
    EXPECT_TRUE(GameManager::Instance()->LobbyUI->activeSelf());
}

// The seated count and the join switch are written only when they change something, and read back by
// exact type.
TEST_F(ConnectAndJoinTest, RoomPropertiesForMatchmakingAreWrittenOnlyWhenTheyChange) {
    AppInstance& phone = Phone("p");
    Connect(phone, Table1(true));
    ASSERT_TRUE(RunUntilInRoom(phone));
    const std::string name = RoomOf(phone);
    auto stored = [&](const char* key) -> std::optional<Value> {
        auto snap = world.Realtime().InspectRoom("1", name);
        const Value* v = snap ? snap->Properties.Find(key) : nullptr;
        return v ? std::optional<Value>(*v) : std::nullopt;
    };
    PlayerScope scope(phone.player());
    VORN_RoomManager::SetRoomGamePlayerCount(0);  // no "gc" yet: 0 already
    EXPECT_FALSE(stored(VORN_RoomManager::GAME_PLAYER_COUNT).has_value());
    VORN_RoomManager::SetRoomGamePlayerCount(3);
    EXPECT_EQ(stored(VORN_RoomManager::GAME_PLAYER_COUNT)->AsInt32(), 3);
    EXPECT_EQ(VORN_RoomManager::GetCurrentRoomGamePlayerCount(), 3);
    VORN_RoomManager::SetRoomDisableJoin(true);
    EXPECT_EQ(stored(VORN_RoomManager::DISABLE_JOIN)->AsBool(), true);

    // The lobby shows what the room's writer set.
    platform::realtime::RoomInfo listed;
    world.Run(0.2f);
    {
        AppInstance& other = Phone("q");
        PlayerScope otherScope(other.player());
        ConnectAndJoin::Instance()->Connect(Table1(true));
        world.Run(1);
        auto& cache = ConnectAndJoin::Instance()->cachedRoomList;
        ASSERT_EQ(cache.count(name), 1u);
        listed = cache.at(name);
        // A room that keeps newcomers out is not joined.
        EXPECT_NE(RoomOf(other), name);
    }
    EXPECT_EQ(VORN_RoomManager::GetRoomGamePlayerCount(listed), 3);
    EXPECT_TRUE(VORN_RoomManager::IsRoomDisableJoin(listed));
    listed.CustomProperties.Set(VORN_RoomManager::DISABLE_JOIN, int32_t{1});
    EXPECT_FALSE(VORN_RoomManager::IsRoomDisableJoin(listed));
}

}  // namespace

namespace {

// Offline, a table pick tells the user so and takes no room: no overlay, nothing joined behind the
// shell's back.
TEST_F(ConnectAndJoinTest, OfflineAPickShowsTheErrorAndJoinsNothing) {
    AppInstance& phone = Phone("p", /*mainScene=*/true);
    {
        PlayerScope scope(phone.player());
        phone.player().System().SetReachability(platform::NetworkReachability::NotReachable);
    }
    Connect(phone, Table1(true));
    {
        PlayerScope scope(phone.player());
        EXPECT_EQ(VORN_PopupManager::Instance()->snackBar->Message(),
                  ScriptLocalization::ERROR_CHECK_CONNECTION());
    }
    world.Run(5);
    PlayerScope scope(phone.player());
    EXPECT_FALSE(LoadingUI::Instance()->IsShowing());
    EXPECT_FALSE(GameManager::Instance()->IsConnecting);
    EXPECT_FALSE(phone.realtime().InRoom());
    EXPECT_EQ(world.Realtime().RoomCount(), 0u);
}

}  // namespace
