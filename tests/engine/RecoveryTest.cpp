// A table of whole apps that loses its master, or hands the role on, in every state a round passes
// through: the survivors finish the round with one result, credit it once, and play the next one; a
// client coming back in the middle of the bets catches up; a master whose stream is frozen is replaced.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "account/VORN_GameLogManager.h"
#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PlayerProfile.h"
#include "engine/RoundRules.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Log.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/World.h"

namespace {

using platform::PlayerScope;
using testing_support::TableHarness;
using testing_support::World;

// The states a round passes through, in order.
const char* const kRoundStates[] = {
    "New Game",
    "Shuffle Cards",
    "Decide Dealer",
    "Move Dealer Icon",
    "Players Bet",
    "Dispatch Cards",
    "Players Show Cards",
    "Waiting for Player Show Cards",
    "Show All Player Cards",
    "Decide Winners",
    "Show Winners",
    "Recycle Cards",
    "Check Players for Next Game",
};

// What one client made of a settled round.
struct Settled {
    std::string gameId;
    int32_t gameRound = 0;
    std::map<std::string, int64_t> nets;   // playing seat's id -> net
    std::map<std::string, int64_t> chips;  // playing seat's id -> stack after the round
    std::map<std::string, std::string> hands;
    bool operator==(const Settled&) const = default;
};

std::string Text(const Settled& s) {
    std::string out = s.gameId + "#" + std::to_string(s.gameRound);
    for (const auto& [id, net] : s.nets)
        out += " " + id + " net " + std::to_string(net) + " chips " + std::to_string(s.chips.at(id)) + " [" +
               (s.hands.count(id) ? s.hands.at(id) : "") + "]";
    return out;
}

NiuNiuBattleGame* Game() {
    GameManager* shell = GameManager::Instance();
    return shell ? dynamic_cast<NiuNiuBattleGame*>(shell->GetGameServer()) : nullptr;
}

enum class Fault { Drop, HandOver, Freeze };

class Table {
public:
    static constexpr float kDt = 0.1f;
    static constexpr size_t kApps = 3;

    World world;
    TableHarness table{world, {.apps = kApps, .fast = true, .chips = 1'000'000}};
    std::set<size_t> gone;  // dropped apps, left out of every check
    // Per app, the rounds it settled in the order it settled them.
    std::vector<std::vector<std::string>> order = std::vector<std::vector<std::string>>(kApps);
    std::vector<std::map<std::string, Settled>> settled = std::vector<std::map<std::string, Settled>>(kApps);

    bool Enter() {
        if (!table.Enter()) return false;
        for (size_t i = 0; i < kApps; ++i)
            if (table.SitDown(i, 0, 50'000) == 0) {
                ADD_FAILURE() << "app " << i << " found no seat\n" << table.DescribeAll();
                return false;
            }
        return true;
    }

    std::string StateOf(size_t i) {
        PlayerScope scope(table.App(i).player());
        NiuNiuBattleGame* g = Game();
        return g ? g->ActiveStateName() : std::string();
    }
    std::optional<size_t> Master() {
        const std::optional<size_t> m = table.MasterIndex();
        if (m && gone.count(*m)) return std::nullopt;
        return m;
    }
    std::string MasterState() {
        const std::optional<size_t> m = Master();
        return m ? StateOf(*m) : std::string();
    }

    // One step of the world with the humans acting on their screens at once.
    void Step() {
        for (size_t i = 0; i < kApps; ++i) {
            if (gone.count(i)) continue;
            PlayerScope scope(table.App(i).player());
            NiuNiuBattleGame* g = Game();
            if (!g) continue;
            if (g->localBetUI && g->localBetUI->IsShown()) g->localBetUI->BetMin();
            if (g->localPlayerUI && g->localPlayerUI->IsShown()) {
                g->localPlayerUI->ToggleHint();
                g->localPlayerUI->PlayCard();
            }
        }
        world.Step(kDt);
        Capture();
    }
    bool StepUntil(const std::function<bool()>& done, float maxSeconds) {
        for (const double end = world.Seconds() + maxSeconds; world.Seconds() < end;) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // Every connected client's result of the round it holds, while it holds it.
    void Capture() {
        for (size_t i = 0; i < kApps; ++i) {
            if (gone.count(i)) continue;
            PlayerScope scope(table.App(i).player());
            NiuNiuBattleGame* g = Game();
            // Read while the results are shown: the check for the next round clears the seats' nets.
            if (!g || !g->playerManager || !g->isWinnerCredited() ||
                g->LastBuiltGameRoundId != g->GameRoundId())
                continue;
            const std::string state = g->ActiveStateName();
            if (state != "Decide Winners" && state != "Show Winners" && state != "Recycle Cards") continue;
            const std::string id = g->GameRoundId();
            if (!settled[i].count(id)) order[i].push_back(id);
            Settled& s = settled[i][id];
            s.gameId = g->GameId();
            s.gameRound = g->GameRound();
            for (const auto& p : g->playerManager->InGamePlayers) {
                if (!p || !p->IsPlaying) continue;
                s.nets[p->Id] = p->NetWinAmount;
                s.chips[p->Id] = p->ChipAmount;
                std::string hand;
                for (const CardPtr& c : p->HandCards())
                    if (c) hand += (hand.empty() ? "" : " ") + c->ToString();
                if (!hand.empty()) s.hands[p->Id] = hand;
            }
        }
    }

    // Each human's game-log entries per round key in app i's store.
    std::map<std::string, std::vector<int64_t>> LogsOf(size_t i, const std::string& playerId) {
        std::map<std::string, std::vector<int64_t>> out;
        PlayerScope scope(table.App(i).player());
        if (VORN_GameLogManager* logs = VORN_GameLogManager::Instance())
            for (const auto& log : logs->Logs)
                if (log && log->PlayerId == playerId) out[log->RoundKey()].push_back(log->WonChips);
        return out;
    }

    // The checks of a table that went through a fault: on every survivor the same rounds settled with
    // the same result, rounds counted one by one, chips carried from round to round with nothing
    // credited twice, and the logs holding each human's round once with its net.
    void CheckSettlements(const std::string& what) {
        std::vector<size_t> alive;
        for (size_t i = 0; i < kApps; ++i)
            if (!gone.count(i)) alive.push_back(i);
        ASSERT_FALSE(alive.empty());
        const size_t ref = alive.front();
        for (size_t i : alive) {
            // A survivor may have started the table after the first round: compare what both settled.
            for (const auto& [id, s] : settled[i]) {
                const auto it = settled[ref].find(id);
                if (it == settled[ref].end()) continue;
                EXPECT_EQ(s, it->second) << what << ": app " << i << " " << Text(s) << "\n  app " << ref
                                         << " " << Text(it->second) << "\n"
                                         << table.DescribeAll();
            }
            const std::vector<std::string>& ids = order[i];
            for (size_t k = 0; k < ids.size(); ++k) {
                const Settled& s = settled[i].at(ids[k]);
                int64_t sum = 0;
                for (const auto& [id, net] : s.nets) sum += net;
                EXPECT_EQ(sum, 0) << what << ": app " << i << " " << Text(s);
                if (k == 0) continue;
                const Settled& before = settled[i].at(ids[k - 1]);
                if (before.gameId == s.gameId) {
                    std::string missed;
                    for (const auto& [player, chips] : s.chips)
                        for (const auto& [round, won] : LogsOf(i, player))
                            if (round == s.gameId + "_" + std::to_string(before.gameRound + 1))
                                missed += " " + player + " logged " + std::to_string(won.size());
                    EXPECT_EQ(s.gameRound, before.gameRound + 1)
                        << what << ": app " << i << " " << ids[k - 1] << " then " << ids[k] << missed;
                }
                for (const auto& [id, net] : s.nets) {
                    if (!before.chips.count(id)) continue;
                    EXPECT_EQ(s.chips.at(id), before.chips.at(id) + net)
                        << what << ": app " << i << " " << id << " from " << Text(before) << "\n  to "
                        << Text(s);
                }
            }
        }
        // Each human who played a settled round has its entry in some survivor's store (a client
        // catching up leaves the logging to the others), never two in one store, with its net.
        for (const auto& [id, s] : settled[ref])
            for (const auto& [player, net] : s.nets) {
                bool human = false;
                for (size_t k = 0; k < kApps; ++k) human = human || table.UserId(k) == player;
                if (!human) continue;  // the bots keep no log
                size_t entries = 0;
                for (size_t i : alive) {
                    const auto logs = LogsOf(i, player);
                    const auto it = logs.find(id);
                    if (it == logs.end()) continue;
                    entries += it->second.size();
                    EXPECT_EQ(it->second, std::vector<int64_t>{net})
                        << what << ": app " << i << " " << player << " in " << id;
                }
                EXPECT_GE(entries, 1u) << what << ": no entry of " << player << " for " << id;
            }
    }

    // Plays until at least one round settled, then on to `state` of the next one.
    bool PlayTo(const std::string& state) {
        const auto settledOne = [&] {
            const std::optional<size_t> m = Master();
            return m && !order[*m].empty();
        };
        if (!StepUntil(settledOne, 120)) {
            std::string dbg;
            for (size_t i = 0; i < kApps; ++i) {
                PlayerScope scope(table.App(i).player());
                NiuNiuBattleGame* g = Game();
                dbg += "app " + std::to_string(i) + " allplay " + std::to_string(g->IsAllPlayersPlay()) +
                       " playing " + std::to_string(g->isPlayingCard()) + " result " +
                       std::to_string(g->isPlayingResult()) + ":";
                for (const auto& p : g->playerManager->InGamePlayers)
                    if (p)
                        dbg += " " + p->Id + " P" + std::to_string(p->IsPlaying) + " dp" +
                               std::to_string(p->DonePlay) + " ds" + std::to_string(p->DoneSplitCard) +
                               " dsh" + std::to_string(p->DoneShowCard);
                dbg += "\n";
                for (const auto& e : table.App(i).player().Log().Entries(platform::LogLevel::Warning))
                    if (i == 0) dbg += "   W " + e.text + "\n";
            }
            ADD_FAILURE() << "no round settled\n" << table.DescribeAll() << dbg;
            return false;
        }
        const std::string first = order[*Master()].back();
        // A state left in the frame it is entered is never seen between two frames: the fault then
        // comes in the state after it.
        const auto reached = [&] {
            const std::optional<size_t> m = Master();
            return m && CurrentRoundOf(*m) != first && IndexOf(StateOf(*m)) >= IndexOf(state) &&
                   IndexOf(StateOf(*m)) < std::size(kRoundStates);
        };
        if (!StepUntil(reached, 120)) {
            ADD_FAILURE() << "the master never entered " << state << "\n" << table.DescribeAll();
            return false;
        }
        return true;
    }
    static size_t IndexOf(const std::string& state) {
        for (size_t k = 0; k < std::size(kRoundStates); ++k)
            if (state == kRoundStates[k]) return k;
        return std::size(kRoundStates);
    }
    std::string CurrentRoundOf(size_t i) {
        PlayerScope scope(table.App(i).player());
        NiuNiuBattleGame* g = Game();
        return g ? g->GameRoundId() : std::string();
    }
    // Plays until every survivor settled `rounds` more rounds than it had.
    bool PlayRounds(size_t rounds, float maxSeconds) {
        std::vector<size_t> had;
        for (size_t i = 0; i < kApps; ++i) had.push_back(order[i].size());
        return StepUntil(
            [&] {
                for (size_t i = 0; i < kApps; ++i)
                    if (!gone.count(i) && order[i].size() < had[i] + rounds) return false;
                return true;
            },
            maxSeconds);
    }
};

// One fresh table per state: the fault comes when the master's graph enters the state.
void RunFaultCases(Fault fault) {
    // The test users' saved files have no folder of their own here, and their missions are not
    // loaded; the records are kept in memory all the same.
    testing_support::ExpectErrors noFolder("folder", 0);
    testing_support::ExpectErrors noMissions("IncDailyPlay", 0);
    // A dropped app's own time-outs still try to send its moves; they go nowhere.
    testing_support::ExpectErrors offline("outside a room", 0);
    {
        for (const char* state : kRoundStates) {
            const std::string what =
                std::string(fault == Fault::Drop ? "drop" : "hand-over") + " in '" + state + "'";
            SCOPED_TRACE(what);
            Table t;
            if (!t.Enter() || !t.PlayTo(state)) continue;
            const size_t master = *t.Master();
            SCOPED_TRACE("the master stood in '" + t.StateOf(master) + "'");
            if (fault == Fault::Drop) {
                t.table.Drop(master);
                t.gone.insert(master);
            } else {
                EXPECT_TRUE(t.table.MakeMaster((master + 1) % Table::kApps)) << t.table.DescribeAll();
            }
            // The round under way, and the next one.
            if (!t.PlayRounds(2, 240)) {
                ADD_FAILURE() << what << ": the table stopped\n" << t.table.DescribeAll();
                continue;
            }
            t.CheckSettlements(what);
        }
    }
}

// Two suites, so that the two sets of tables run side by side.
TEST(RecoveryDropTest, ADropInEveryStateFinishesTheRoundOnceOnEverySurvivor) {
    RunFaultCases(Fault::Drop);
}

TEST(RecoveryHandOverTest, AHandOverInEveryStateFinishesTheRoundOnceOnEverySurvivor) {
    RunFaultCases(Fault::HandOver);
}

// A table played up to a state, where the client after the master drops.
struct DroppedAt {
    testing_support::ExpectErrors noFolder{"folder", 0};
    testing_support::ExpectErrors noMissions{"IncDailyPlay", 0};
    testing_support::ExpectErrors offline{"outside a room", 0};
    Table t;
    size_t master = 0;
    size_t joiner = 0;

    bool Start(const std::string& state) {
        if (!t.Enter() || !t.PlayTo(state)) return false;
        master = *t.Master();
        joiner = (master + 1) % Table::kApps;
        t.table.Drop(joiner);
        t.gone.insert(joiner);
        return true;
    }
};

// A client dropped at the start of a round comes back while the bets are open.
void BackInTheBets() {
    DroppedAt d;
    ASSERT_TRUE(d.Start("New Game")) << d.t.table.DescribeAll();
    Table& t = d.t;
    const size_t master = d.master;
    const size_t joiner = d.joiner;
    ASSERT_TRUE(t.StepUntil([&] { return t.MasterState() == "Players Bet"; }, 30)) << t.table.DescribeAll();
    // Nobody bets while it is away and while it comes back: the bets stay open for their whole time.
    t.world.Run(3, Table::kDt);
    ASSERT_TRUE(t.table.Restore(joiner)) << t.table.DescribeAll();
    t.gone.erase(joiner);
    ASSERT_EQ(t.MasterState(), "Players Bet") << t.table.DescribeAll();
    t.world.Run(0.5f, Table::kDt);
    float elapsed = 0;
    {
        PlayerScope scope(t.table.App(master).player());
        elapsed = Game()->bettingTime();
    }
    {
        PlayerScope scope(t.table.App(joiner).player());
        NiuNiuBattleGame* g = Game();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->ActiveStateName(), "Players Bet");
        EXPECT_EQ(g->SnapshotStage(), static_cast<int32_t>(GAMETABLE_SNAPSHOT_STAGE::TSS_PLAYER_BET_BEGIN));
        const std::span<const int32_t> replay = RoundRules::SnapshotReplay(g->SnapshotStage());
        EXPECT_EQ(std::vector<int32_t>(replay.begin(), replay.end()), (std::vector<int32_t>{0, 1, 10}));
        // The bets' clock goes on from the table's, not from the return.
        EXPECT_NEAR(g->bettingTime(), elapsed, 0.5f);
        // The arcs of those still to bet show the time left, not a full ring.
        ASSERT_GT(elapsed, 3.0f);
        const float left = 1.0f - elapsed / static_cast<float>(g->GetTimeoutForBet());
        {
            int arcs = 0;
            for (const auto& p : g->playerManager->InGamePlayers) {
                if (!p || !p->IsPlaying || p->SeatNo == g->DealerSeatNo() || p->DoneBet) continue;
                ASSERT_TRUE(p->SeatNo >= 1 && static_cast<size_t>(p->SeatNo) <= g->profiles.size());
                PlayerProfile* profile = g->profiles[static_cast<size_t>(p->SeatNo - 1)];
                ASSERT_NE(profile, nullptr);
                EXPECT_TRUE(profile->IsShowArc()) << p->Id;
                EXPECT_NEAR(profile->Arc(), left, 0.1f) << p->Id;
                ++arcs;
            }
            EXPECT_GT(arcs, 0) << t.table.DescribeAll();
        }
    }
    const std::string round = t.CurrentRoundOf(master);
    ASSERT_TRUE(t.PlayRounds(1, 120)) << t.table.DescribeAll();
    ASSERT_TRUE(t.settled[joiner].count(round)) << t.table.DescribeAll();
    EXPECT_TRUE(t.settled[joiner].at(round).nets.count(t.table.UserId(joiner)));
    t.CheckSettlements("back in the bets");
}

TEST(RecoveryTest, AClientBackInTheBetsCatchesUpSeesTheArcsRunDownAndIsCreditedOnce) {
    BackInTheBets();
}

// Back while the winners are shown, after the master credited them: the stacks it reads hold the
// results already, and it must not pay them a second time.
TEST(RecoveryTest, AClientBackAfterTheMasterCreditedTheRoundTakesTheStacksAsTheyAre) {
    DroppedAt d;
    ASSERT_TRUE(d.Start("Show All Player Cards")) << d.t.table.DescribeAll();
    Table& t = d.t;
    const size_t master = d.master;
    const size_t joiner = d.joiner;
    const std::string round = t.CurrentRoundOf(master);
    const auto credited = [&] {
        PlayerScope scope(t.table.App(master).player());
        NiuNiuBattleGame* g = Game();
        return g && t.MasterState() == "Show Winners" && g->isWinnerCredited() &&
               g->LastBuiltGameRoundId == round;
    };
    ASSERT_TRUE(t.StepUntil(credited, 60)) << t.table.DescribeAll();
    ASSERT_TRUE(t.table.Restore(joiner)) << t.table.DescribeAll();
    t.gone.erase(joiner);
    ASSERT_TRUE(t.StepUntil([&] { return t.settled[joiner].count(round) > 0; }, 30)) << t.table.DescribeAll();
    EXPECT_EQ(t.settled[joiner].at(round).chips, t.settled[master].at(round).chips) << t.table.DescribeAll();
    ASSERT_TRUE(t.PlayRounds(1, 120)) << t.table.DescribeAll();
    t.CheckSettlements("back after the credit");
}

TEST(RecoveryTest, AMasterWhoseStreamIsFrozenIsReplacedAndTheRoundGoesOn) {
    testing_support::ExpectErrors noFolder("folder", 0);
    testing_support::ExpectErrors noMissions("IncDailyPlay", 0);
    Table t;
    ASSERT_TRUE(t.Enter());
    ASSERT_TRUE(t.PlayTo("Players Bet"));
    const size_t master = *t.Master();
    const std::string round = t.CurrentRoundOf(master);
    t.table.DelayStream(master, 10 * 60 * 1000);
    // The others name another master once the frozen one is found stuck.
    const auto replaced = [&] {
        for (size_t i = 0; i < Table::kApps; ++i) {
            if (i == master) continue;
            const testing_support::TableState s = testing_support::TableStateOf(t.table.App(i));
            if (s.masterUserId.empty() || s.masterUserId == t.table.UserId(master)) return false;
        }
        return true;
    };
    ASSERT_TRUE(t.StepUntil(replaced, 60)) << t.table.DescribeAll();
    // What the frozen app was sent is still held: the others go on without it.
    t.gone.insert(master);
    ASSERT_TRUE(t.PlayRounds(2, 240)) << t.table.DescribeAll();
    for (size_t i = 0; i < Table::kApps; ++i)
        if (i != master) {
            EXPECT_TRUE(t.settled[i].count(round)) << "app " << i << "\n" << t.table.DescribeAll();
        }
    t.CheckSettlements("frozen master");
}

}  // namespace
