#pragma once
// Several phones at one table: N complete apps of a World, signed in, brought into one table room of
// a chosen game kind, table kind and speed through the shell's own path (lobby, table list, the row's
// play button, the connecting overlay, the room), with the controls a network gives a table: a lost
// connection and its return, a slow stream, a skewed clock, a master hand-over, a sit-down with a
// bring-in; and every client's view of the table for comparison.
//
//     testing_support::World world;
//     testing_support::TableHarness table(world, {.apps = 4});
//     ASSERT_TRUE(table.Enter());
//     table.Drop(table.MasterIndex());
//     ASSERT_TRUE(table.RunUntilAgreed(10));
//
// Every control works on the World's one simulated clock; nothing sleeps. The apps' random sources are
// seeded (seed + i for app i), so the bots and the draws repeat from run to run.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "foundation/shell/GameletType.h"
#include "platform/core/Value.h"
#include "rooms/GameTableConfig.h"
#include "tests/support/World.h"

namespace testing_support {

struct TableHarnessOptions {
    size_t apps = 4;
    GameletType kind = GameletType::NIU_NIU;
    GAME_TABLE_TYPE table = GAME_TABLE_TYPE::MULTIPLAYERS;
    bool fast = false;
    // Which of the shown tables of that speed (in list order).
    size_t tableIndex = 0;
    // App i draws from a source seeded with seed + i.
    uint64_t seed = 1;
    // Each user's balance.
    int64_t chips = 100000;
    // false: the table plays as a catalogue row without bots does (the master seats none).
    bool bots = true;
};

// One seat as a client sees it.
struct SeatState {
    int32_t seatNo = 0;
    std::string id;
    int64_t chips = 0;
    bool playing = false;
    int64_t lastBet = 0;
    std::string hand;  // the seat's cards, as text
    int64_t netWin = 0;
    bool operator==(const SeatState&) const = default;
};

// What one client holds of the table: the room's round-state properties as this client's copy of the
// room has them, and the table game's own round as this client plays it.
struct TableState {
    std::string room;
    std::string masterUserId;  // empty when the client is in no room
    std::vector<SeatState> seats;
    platform::Table roundProperties;
    std::string gameId;
    int32_t gameRound = 0;
    int32_t dealerSeatNo = 0;
    std::string fsmState;  // the client's round graph
    bool operator==(const TableState&) const = default;
};
std::string Describe(const TableState& state);

// The state of `app` (made current for the read).
TableState TableStateOf(AppInstance& app);

class TableHarness {
public:
    TableHarness(World& world, TableHarnessOptions options = {});

    // Adds the apps, signs each in (user "p<i>", name "Player <i>", the options' chips) and brings them
    // one after the other to the table; true when every app is at the same room's table screen.
    bool Enter(float maxSecondsEach = 15);

    size_t Size() const { return m_apps.size(); }
    AppInstance& App(size_t i) { return *m_apps.at(i); }
    const std::string& UserId(size_t i) const { return m_userIds.at(i); }
    // The table row the apps played (the first app's pick).
    const GameTableConfig& Table() const { return m_table; }

    // The app whose client is the room's master; none when no connected app is.
    std::optional<size_t> MasterIndex();
    // The current master hands its role to app i; true once every connected app names i as master.
    bool MakeMaster(size_t i, float maxSeconds = 5);

    // App i's realtime connection is lost (the service keeps its player inactive for the room's
    // time-to-live); it learns so at its next frame.
    void Drop(size_t i);
    // App i connects again and goes back to its table as the app does when it resumes; true once it is
    // in a room at the table screen again.
    bool Restore(size_t i, float maxSeconds = 10);
    // Holds app i's stream by ms (0: delivered at once again).
    void DelayStream(size_t i, int64_t ms);
    // Shifts app i's server clock by ms.
    void SkewClock(size_t i, int32_t ms);

    // App i takes a seat (0: the first free one) with the bring-in dialog, choosing `bringIn`
    // (0: the table's minimum); returns the seat once it is seated, else 0.
    // With `makeRoom`, a table that the bots filled gets a seat freed for the app.
    int32_t SitDown(size_t i, int32_t seatNo = 0, int64_t bringIn = 0, float maxSeconds = 5,
                    bool makeRoom = true);
    // The master stands bots up until `seats` seats are free or being given up.
    void MakeRoom(size_t seats);
    // The master stands one of its bots up; false when there is none.
    bool SendOneBotAway();

    // The state of every app; those whose client is in no room are left out of Agreed, the others
    // agree per room.
    std::vector<TableState> States();
    // Every app in a room holds the same state (at least one is in a room).
    bool Agreed();
    bool RunUntilAgreed(float maxSeconds = 10);
    // The states, one per line, for a failure message.
    std::string DescribeAll();

private:
    bool SignIn(size_t i);
    bool Play(size_t i, float maxSeconds);

    World& m_world;
    TableHarnessOptions m_options;
    std::vector<AppInstance*> m_apps;
    std::vector<std::string> m_userIds;
    GameTableConfig m_table;
};

}  // namespace testing_support
