/*
 * Drives several app instances in one World to a shared game table and compares what each of them
 * holds. Enter signs the apps in, opens the table list and taps Play as a user would, and clears
 * bots for the seats needed; SitDown, MakeMaster, Drop and Restore then act on single apps. An
 * app's singletons belong to the current Player, so code opens a PlayerScope for the app before
 * touching them. TableStateOf copies an app's view into a plain TableState, which Agreed compares
 * and Describe prints.
 */
#include "tests/support/TableHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "account/VORN_User.h"
#include "engine/GameServerBase.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/VORN_BringinChipsPicker.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/Auth.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "platform/realtime/Service.h"
#include "rooms/ConnectAndJoin.h"
#include "rooms/TableListUI.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"

namespace testing_support {

namespace {

using platform::PlayerScope;

// The room properties that carry the round's state.
constexpr const char* kRoundKeys[] = {
    VORN_GameDataManager::PUN_GAME_DATA,         VORN_GameDataManager::PUN_GAME_DATA_FLAGS,
    VORN_GameDataManager::PUN_GAME_DATA_CARD,    VORN_GameDataManager::PUN_GAME_DATA_STATE,
    VORN_GameDataManager::PUN_GAME_DATA_SIDEBET, VORN_GameDataManager::PUN_GAME_DATA_SIDEBET_FLAGS,
};

// Long enough for a round the leaving bot plays in to be settled.
constexpr float kMakeRoomSeconds = 120;
// Applies only when any seat will do; a seat asked for by number gets one try.
constexpr int kSitDownAttempts = 4;

// Null while there is no shell or no current game, so callers can use it at any stage of
// connecting.
VORN_PlayerManager* PlayerManagerOf(GameManager* shell) {
    GameServerBase* game = shell ? shell->GetGameServer() : nullptr;
    return game ? game->playerManager : nullptr;
}

// At the table screen of a room (the current Player's).
bool AtTable(AppInstance& app) {
    // The caller must have opened app's PlayerScope, since the shell is looked up through the
    // current Player and not through app.
    GameManager* shell = GameManager::Instance();
    return shell && shell->IsAtGameRoom && !shell->IsConnecting && app.realtime().InRoom() &&
           PlayerManagerOf(shell) != nullptr;
}

}  // namespace

std::string Describe(const TableState& state) {
    std::string out = state.room.empty() ? "(no room)" : state.room;
    out += " master " + (state.masterUserId.empty() ? std::string("-") : state.masterUserId) + " seats";
    // Zero and empty parts are left out to keep the line short: a seat reads " 2:p0/5000 playing
    // bet 100", with cards and net win added once there are any.
    for (const SeatState& s : state.seats)
        out += " " + std::to_string(s.seatNo) + ":" + s.id + "/" + std::to_string(s.chips) +
               (s.playing ? " playing" : "") + (s.lastBet ? " bet " + std::to_string(s.lastBet) : "") +
               (s.hand.empty() ? "" : " [" + s.hand + "]") +
               (s.netWin ? " net " + std::to_string(s.netWin) : "");
    out += " game " + state.gameId + "#" + std::to_string(state.gameRound) + " dealer " +
           std::to_string(state.dealerSeatNo) + " in '" + state.fsmState + "'";
    out += " round " + platform::ToJsonText(state.roundProperties);
    return out;
}

TableState TableStateOf(AppInstance& app) {
    PlayerScope scope(app.player());
    TableState state;
    // Without a room the state stays empty, and an empty room name is how the other methods
    // recognise an app that is out of play.
    auto room = app.realtime().CurrentRoom();
    if (!room) return state;
    state.room = room->Name();
    if (auto master = room->MasterClient()) state.masterUserId = master->UserId();
    // An app can be in a room before its game exists; then the room, master and round properties
    // are filled and the seats stay empty.
    if (VORN_PlayerManager* pm = PlayerManagerOf(GameManager::Instance())) {
        GameServerBase* game = pm->GameServer;
        const int32_t seats = game ? game->SeatCount() : 0;
        // Seats count from 1, and empty ones add no entry, so a seat is identified by its seatNo
        // and not by its place in the list.
        for (int32_t s = 1; s <= seats; ++s)
            if (auto p = pm->FindGamePlayer(s)) {
                std::string hand;
                for (const CardPtr& c : p->HandCards())
                    if (c) hand += (hand.empty() ? "" : " ") + c->ToString();
                state.seats.push_back(
                    {s, p->Id, p->ChipAmount, p->IsPlaying, p->LastBet, hand, p->NetWinAmount});
            }
        if (game) {
            state.gameId = game->GameId();
            state.gameRound = game->GameRound();
            state.dealerSeatNo = game->DealerSeatNo();
            state.fsmState = game->ActiveStateName();
        }
    }
    // A key the room lacks is left out, so two apps differ if only one of them has received it.
    for (const char* key : kRoundKeys)
        if (const platform::Value* v = room->CustomProperties().Find(key)) state.roundProperties.Set(key, *v);
    // The master republishes the flags every frame while a phase runs, stamped with its clock and
    // carrying the running phase timers: those move on between two copies, the rest must agree.
    if (const platform::Table* flags =
            state.roundProperties.GetTable(VORN_GameDataManager::PUN_GAME_DATA_FLAGS)) {
        // Edited as a copy, because flags points into roundProperties, where the entry is replaced
        // below.
        platform::Table steady = *flags;
        steady.Remove("gf");
        if (const platform::Value* gi = steady.Find("gi")) {
            std::optional<std::vector<int32_t>> ints = gi->AsInt32s();
            if (ints && !ints->empty()) {
                (*ints)[0] = 0;
                steady.Set("gi", platform::Value::FromInt32s(*ints));
            }
        }
        state.roundProperties.Set(VORN_GameDataManager::PUN_GAME_DATA_FLAGS, std::move(steady));
    }
    return state;
}

TableHarness::TableHarness(World& world, TableHarnessOptions options) : m_world(world), m_options(options) {}

bool TableHarness::Enter(float maxSecondsEach) {
    // Apps and user ids grow side by side, so index i names the same user in both. Seeds follow
    // the index: seed 7 gives the apps 7, 8 and 9, which keeps a run repeatable while the apps
    // differ.
    for (size_t i = 0; i < m_options.apps; ++i) {
        AppInstanceOptions o;
        o.randomSeed = m_options.seed + i;
        m_apps.push_back(&m_world.AddApp(std::move(o)));
        m_userIds.push_back("p" + std::to_string(i));
    }
    m_world.Step();
    for (size_t i = 0; i < m_apps.size(); ++i)
        if (!SignIn(i)) return false;
    // The apps go in one after another, app 0 first, so bots can be sent away before the others
    // arrive.
    for (size_t i = 0; i < m_apps.size(); ++i) {
        if (!Play(i, maxSecondsEach)) return false;
        // The master's first bots may fill the table: as many go as the users need seats, before
        // they are dealt in, so the users sit as soon as they like.
        if (i == 0) MakeRoom(m_apps.size());
    }
    // Reaching a table is not enough, since each app could have landed in a room of its own. App
    // 0's room is the reference, so at least one app is needed.
    const std::string room = TableStateOf(*m_apps.front()).room;
    for (AppInstance* app : m_apps)
        if (TableStateOf(*app).room != room) {
            ADD_FAILURE() << "the apps are in different rooms:\n" << DescribeAll();
            return false;
        }
    return true;
}

bool TableHarness::SignIn(size_t i) {
    AppInstance& app = *m_apps.at(i);
    PlayerScope scope(app.player());
    // No app is passed here: the sign-in concerns the current Player, which is why the scope is
    // opened first.
    if (!m_world.SignInWithCustomToken(m_userIds[i])) {
        ADD_FAILURE() << "app " << i << " did not sign in";
        return false;
    }
    VORN_User* user = VORN_User::CurrentUser();
    if (!user) {
        ADD_FAILURE() << "app " << i << " has no user record";
        return false;
    }
    user->UserId = m_userIds[i];
    // The quick sign-in skips the user record's load: give the user what that load would (a member id
    // for the user's folder, an empty mission record), so a played round counts as it does in the app.
    user->MemberId = m_userIds[i];
    if (!user->missionRecord) user->missionRecord = MissionDbRecord{};
    user->DisplayName = "Player " + std::to_string(i);
    user->ChipAmount = m_options.chips;
    // Leaves the app in the lobby of the chosen game kind, where Play takes over.
    GameManager* shell = GameManager::Instance();
    shell->ShowLogin(false);
    shell->SwitchGameLobby(m_options.kind);
    shell->ShowLobby(true, false, false, false);
    return true;
}

bool TableHarness::Play(size_t i, float maxSeconds) {
    AppInstance& app = *m_apps.at(i);
    PlayerScope scope(app.player());
    GameManager* shell = GameManager::Instance();
    shell->ShowTableList(m_options.table, true);
    m_world.Step();
    // Rounds tables have their own list screen.
    platform::GameObject* screen =
        m_options.table == GAME_TABLE_TYPE::ROUNDS ? shell->RoundsTableListUI : shell->TableListUI;
    TableListUI* list = screen->GetComponent<TableListUI>();
    // The speed button is tapped only when the list shows the other speed, and the world is
    // stepped afterwards so that the tables are read from the updated list.
    if (list->IsFastShown() != m_options.fast) {
        if (!app.player().Input().Tap(m_options.fast ? "SpeedFast" : "SpeedSlow")) {
            ADD_FAILURE() << "app " << i << " cannot switch the table list's speed";
            return false;
        }
        m_world.Step();
    }
    // A local copy, so row stays valid while the world runs and the list screen changes. The index
    // counts from 0: with three tables shown, 3 is already out of range.
    const std::vector<GameTableConfig> shown = list->ShownTables();
    if (m_options.tableIndex >= shown.size()) {
        ADD_FAILURE() << "the list shows " << shown.size() << " tables, no table " << m_options.tableIndex;
        return false;
    }
    const GameTableConfig& row = shown[m_options.tableIndex];
    if (i == 0) m_table = row;
    if (!app.player().Input().Tap(row.RoomName + "/Play")) {
        ADD_FAILURE() << "app " << i << " finds no play button on " << row.RoomName;
        return false;
    }
    if (!m_options.bots) {
        // The table is handed to its game before the room is joined, so no bot is ever seated.
        GameServerBase* game = shell->GetGameServer(m_options.table);
        // The room name is compared because the game may still hold an earlier table.
        const auto handed = [&] {
            return game && game->CurrentGameTable &&
                   game->CurrentGameTable->NetworkRoomName == row.NetworkRoomName;
        };
        if (!m_world.RunUntil(handed, 1)) {
            ADD_FAILURE() << "app " << i << " did not hand the table to its game";
            return false;
        }
        game->CurrentGameTable->IsNpc = false;
    }
    if (!m_world.RunUntil([&] { return AtTable(app); }, maxSeconds)) {
        ADD_FAILURE() << "app " << i << " did not reach the table " << row.NetworkRoomName << ": connecting "
                      << shell->IsConnecting << ", at a table " << shell->IsAtGameRoom << ", client state "
                      << static_cast<int>(app.realtime().State()) << ", flow "
                      << ConnectAndJoin::Instance()->fsm->ActiveStateName();
        return false;
    }
    return true;
}

// Asks each app's own client and returns the first that is in a room and considers itself master;
// nullopt if none does, for instance when the master is a user outside the harness.
std::optional<size_t> TableHarness::MasterIndex() {
    for (size_t i = 0; i < m_apps.size(); ++i) {
        PlayerScope scope(m_apps[i]->player());
        if (m_apps[i]->realtime().InRoom() && m_apps[i]->realtime().IsMasterClient()) return i;
    }
    return std::nullopt;
}

// Hands the master role to app i and waits until every app still in a room sees it there. If i is
// master already, no request is sent but the wait still applies. False if no app is master, the
// request is refused or time runs out.
bool TableHarness::MakeMaster(size_t i, float maxSeconds) {
    const std::optional<size_t> master = MasterIndex();
    if (!master) return false;
    AppInstance& target = App(i);
    if (*master != i) {
        // The actor number belongs to the target's client while the request must come from the
        // present master, so the two are done in separate scopes.
        int32_t actor = 0;
        {
            PlayerScope scope(target.player());
            actor = target.realtime().LocalActorNumber();
        }
        PlayerScope scope(m_apps[*master]->player());
        if (!m_apps[*master]->realtime().SetMasterClient(actor)) return false;
    }
    return m_world.RunUntil(
        [&] {
            for (AppInstance* app : m_apps) {
                const TableState s = TableStateOf(*app);
                if (!s.room.empty() && s.masterUserId != m_userIds[i]) return false;
            }
            return true;
        },
        maxSeconds);
}

// Cuts the connection only; the app itself lives on, and Restore can bring it back.
void TableHarness::Drop(size_t i) {
    m_world.Realtime().DropConnection(App(i).realtime());
}

// Reconnects with the table the app's connection still holds. Success means the app is at a table
// again, which need not be the room it left.
bool TableHarness::Restore(size_t i, float maxSeconds) {
    AppInstance& app = App(i);
    {
        PlayerScope scope(app.player());
        ConnectAndJoin* connection = ConnectAndJoin::Instance();
        if (!connection) return false;
        connection->Connect(connection->CurrentGameTable());
    }
    return m_world.RunUntil(
        [&] {
            // The scope above has ended by now, and this check runs while the world steps, so it
            // opens its own.
            PlayerScope scope(app.player());
            return AtTable(app);
        },
        maxSeconds);
}

void TableHarness::DelayStream(size_t i, int64_t ms) {
    m_world.Realtime().SetStreamDelay(App(i).realtime(), ms);
}

void TableHarness::SkewClock(size_t i, int32_t ms) {
    m_world.Realtime().SetClockSkew(App(i).realtime(), ms);
}

// Returns the seat taken, or 0 on failure. A seatNo of 0 asks for any free seat, and makeRoom
// matters only then; a bringIn of 0 keeps the dialog's minimum.
int32_t TableHarness::SitDown(size_t i, int32_t seatNo, int64_t bringIn, float maxSeconds, bool makeRoom) {
    AppInstance& app = App(i);
    PlayerScope scope(app.player());
    GameManager* shell = GameManager::Instance();
    VORN_PlayerManager* pm = PlayerManagerOf(shell);
    // The sit-down call used below is made on NiuNiuBattleGame, so with any other game the method
    // returns 0.
    auto* game = dynamic_cast<NiuNiuBattleGame*>(shell->GetGameServer());
    if (!pm || !game) return 0;
    const auto freeSeat = [&] {
        PlayerScope again(app.player());
        for (int32_t s = 1; s <= game->SeatCount(); ++s)
            if (pm->IsSeatFree(s, pm->FindRoomPlayerById(m_userIds[i]))) return s;
        return 0;
    };
    // The master seats the table's first bots on entering and they may take every seat: one of them
    // goes, as the master's own schedule would send it, and its seat is free once its round is over.
    // A bot the schedule seats meanwhile can take it first; then the app tries again.
    const bool anySeat = seatNo == 0;
    for (int attempt = 0; attempt < kSitDownAttempts; ++attempt) {
        int32_t seat = anySeat ? freeSeat() : seatNo;
        if (seat == 0 && makeRoom && SendOneBotAway()) {
            // The wait's result is not needed: the seat is looked up again, and 0 ends the attempt
            // below.
            m_world.RunUntil([&] { return freeSeat() != 0; }, kMakeRoomSeconds);
            seat = freeSeat();
        }
        if (seat == 0) return 0;
        game->LocalPlayerSitDown(seat);
        VORN_BringinChipsPicker* picker = app.player().FindObjectOfType<VORN_BringinChipsPicker>();
        if (!picker) return 0;
        picker->OnMin();
        // The dialog's own steps, up to the amount asked for (it stops at its limits).
        for (int64_t last = -1; bringIn > 0 && picker->pickerValue.CurrentAmount < bringIn &&
                                picker->pickerValue.CurrentAmount != last;) {
            last = picker->pickerValue.CurrentAmount;
            picker->OnMore();
        }
        picker->OnSave();
        // Saving the dialog is only the request; the seat counts as taken once the local player
        // shows it.
        const bool seated = m_world.RunUntil(
            [&] {
                auto me = pm->GetLocalPlayer();
                return me && me->SeatNo == seat;
            },
            maxSeconds);
        if (seated) return seat;
        if (!anySeat) return 0;
    }
    return 0;
}

// Sends bots away until the table has, or will have, the given number of seats for users. Does
// nothing when no app is master.
void TableHarness::MakeRoom(size_t seats) {
    const auto m = MasterIndex();
    if (!m) return;
    PlayerScope scope(App(*m).player());
    GameServerBase* game = GameManager::Instance()->GetGameServer();
    VORN_PlayerManager* pm = PlayerManagerOf(GameManager::Instance());
    if (!pm || !game) return;
    // A bot on its way out counts as room although it still holds its seat. Otherwise the loop
    // below would go on sending bots while the first ones finish their round. With one seat free
    // and three wanted, two bots go.
    const auto room = [&] {
        size_t n = 0;
        for (int32_t s = 1; s <= game->GetMaxSeatCount(); ++s)
            if (pm->IsSeatFree(s, nullptr)) ++n;
        for (const auto& p : pm->InGamePlayers)
            if (p && p->IsNpc && p->IsLeaving) ++n;
        return n;
    };
    // Ends early when no bot is left to send or the game refuses, so fewer seats than asked for
    // are possible.
    while (room() < seats && SendOneBotAway()) {
    }
}

bool TableHarness::SendOneBotAway() {
    const auto m = MasterIndex();
    if (!m) return false;
    PlayerScope scope(App(*m).player());
    VORN_PlayerManager* pm = PlayerManagerOf(GameManager::Instance());
    if (!pm) return false;
    // Bots already leaving are passed over, so repeated calls pick a new one each time. The first
    // candidate decides the result, and returning at once avoids walking on through a list that
    // the call may have changed.
    for (const auto& p : pm->InGamePlayers)
        if (p && p->IsNpc && !p->IsLeaving) return pm->OnPlayerStandUp(p, p->SeatNo, "TableHarness");
    return false;
}

std::vector<TableState> TableHarness::States() {
    std::vector<TableState> out;
    for (AppInstance* app : m_apps) out.push_back(TableStateOf(*app));
    return out;
}

bool TableHarness::Agreed() {
    // Per room: a client that came back to another table holds that table.
    const std::vector<TableState> states = States();
    // The first state seen for a room is the reference for the rest; the pointers stay valid
    // because states is not changed. With p0 and p1 in room A and p2 in room B, p1 is compared
    // with p0 and p2 with nobody.
    std::map<std::string, const TableState*> first;
    for (const TableState& s : states) {
        if (s.room.empty()) continue;
        const auto [it, added] = first.emplace(s.room, &s);
        if (!added && !(s == *it->second)) return false;
    }
    // If every app is out of a room there is nothing to compare, which counts as not agreed, so a
    // wait cannot succeed on dropped connections alone.
    return !first.empty();
}

bool TableHarness::RunUntilAgreed(float maxSeconds) {
    return m_world.RunUntil([&] { return Agreed(); }, maxSeconds);
}

// One line per app, in index order, meant for failure messages; the states are read afresh, so
// they may be later than those of a failed comparison.
std::string TableHarness::DescribeAll() {
    std::string out;
    const std::vector<TableState> states = States();
    for (size_t i = 0; i < states.size(); ++i)
        out += "app " + std::to_string(i) + ": " + Describe(states[i]) + "\n";
    return out;
}

}  // namespace testing_support
