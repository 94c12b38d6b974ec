// Whole apps at one table for thousands of rounds on the virtual clock: humans who bet, play and close
// their cards (or let the time-outs act for them), bots, dropped and restored clients, master hand-overs
// in every state and forged events. After every round: the chips are conserved, no stack is below zero,
// every client holds the same table, and every human has exactly one game-log entry for it.
//
// Each shard is one seed; a failure prints it. SOAK_ROUNDS overrides a shard's round count.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "account/VORN_GameLogManager.h"
#include "engine/LocalBetUI.h"
#include "engine/LocalPlayerUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "foundation/shell/GameManager.h"
#include "platform/core/Random.h"
#include "platform/core/Value.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Log.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/World.h"

namespace {

using platform::PlayerScope;
using testing_support::TableHarness;
using testing_support::TableHarnessOptions;
using testing_support::World;

struct Shard {
    const char* name;
    GAME_TABLE_TYPE table;
    size_t apps;
    uint64_t seed;
    int rounds;
};

std::ostream& operator<<(std::ostream& os, const Shard& s) {
    return os << s.name << " seed " << s.seed;
}

// One settled round as the master credited it.
struct SettledSeat {
    std::string id;
    bool npc = false;
    int64_t net = 0;
};
struct SettledRound {
    std::string roundId;
    std::vector<SettledSeat> seats;
};

NiuNiuBattleGame* GameOf(AppInstance& app) {
    GameManager* shell = GameManager::Instance();
    (void)app;
    return shell ? dynamic_cast<NiuNiuBattleGame*>(shell->GetGameServer()) : nullptr;
}

class Soak {
public:
    Soak(const Shard& shard) : m_shard(shard), m_rng(shard.seed, 7) {}

    void Run() {
        // A dropped app's own time-outs still try to send until it learns it is offline.
        testing_support::ExpectErrors offline("outside a room", 0);
        World world;
        TableHarnessOptions o;
        o.apps = m_shard.apps;
        o.table = m_shard.table;
        o.fast = true;
        o.seed = m_shard.seed;
        o.chips = 1'000'000;
        TableHarness table(world, o);
        ASSERT_TRUE(table.Enter()) << m_shard;
        for (size_t i = 0; i < table.Size(); ++i) table.SitDown(i);
        m_dropped.assign(table.Size(), -1);
        // Traced after every app's frame, also while a restore or a sit-down runs the world.
        if (m_tracing)
            world.appFrameHook = [&](size_t i, bool after) {
                if (after) Trace(world, table, i);
            };

        int rounds = m_shard.rounds;
        if (const char* env = std::getenv("SOAK_ROUNDS"); env && *env) rounds = std::atoi(env);
        const double limit = world.Seconds() + 120.0 * rounds + 600;
        while (static_cast<int>(m_settled.size()) < rounds && world.Seconds() < limit) {
            Act(world, table);
            world.Step(kDt);
            Capture(table);
            CheckNewLogs(table);
            CheckAgreement(world, table);
            if (::testing::Test::HasFailure()) return;
        }
        ASSERT_GE(static_cast<int>(m_settled.size()), rounds) << m_shard << ": the table stopped playing\n"
                                                              << table.DescribeAll();
        for (size_t i = 0; i < table.Size(); ++i)
            if (m_dropped[i] >= 0) table.Restore(i);
        world.Run(2, kDt);
        CheckLogs(table);
    }

private:
    static constexpr float kDt = 0.1f;

    bool Chance(uint32_t perMille) { return m_rng.Bounded(1000) < perMille; }

    // The humans act on their own screens; the world's events happen at random.
    void Act(World& world, TableHarness& table) {
        for (size_t i = 0; i < table.Size(); ++i) {
            if (m_dropped[i] >= 0) continue;
            AppInstance& app = table.App(i);
            PlayerScope scope(app.player());
            NiuNiuBattleGame* game = GameOf(app);
            if (!game) continue;
            if (game->localBetUI && game->localBetUI->IsShown() && Chance(100)) game->localBetUI->BetMin();
            if (game->localPlayerUI && game->localPlayerUI->IsShown() && Chance(100)) {
                game->localPlayerUI->ToggleHint();
                game->localPlayerUI->PlayCard();
            }
            if (game->isRecyclingCards() && Chance(50)) game->DoRecycleCards();
            if (Chance(2)) Forge(world, *game);
        }
        const double now = world.Seconds();
        for (size_t i = 0; i < table.Size(); ++i)
            if (m_dropped[i] >= 0 && now >= m_dropped[i]) {
                m_dropped[i] = -1;
                ASSERT_TRUE(table.Restore(i, 30)) << m_shard << ": app " << i << " did not come back\n"
                                                  << table.DescribeAll();
                // Back at the table, the user takes a seat again when one is free (a user does not
                // send a bot away).
                bool seated = false;
                {
                    PlayerScope scope(table.App(i).player());
                    NiuNiuBattleGame* game = GameOf(table.App(i));
                    auto me = game ? game->GetLocalPlayer() : nullptr;
                    seated = me && me->SeatNo > 0;
                }
                if (!seated) table.SitDown(i, 0, 0, 5, false);
            }
        if (Chance(3)) {
            const size_t i = m_rng.Bounded(static_cast<uint32_t>(table.Size()));
            size_t connected = 0;
            for (double d : m_dropped) connected += d < 0;
            if (m_dropped[i] < 0 && connected > 1) {
                table.Drop(i);
                m_dropped[i] = now + 2 + m_rng.Bounded(8);
            }
        }
        if (Chance(3)) {
            const size_t i = m_rng.Bounded(static_cast<uint32_t>(table.Size()));
            if (m_dropped[i] < 0) table.MakeMaster(i, 0.5f);
        }
    }

    // A client sends moves it may not make: a bet for another seat, a graph event, a close for another
    // seat. Receivers drop them; the invariants below show nothing changed. A graph event goes out as
    // a modified client sends it, to the others only: a client takes its own copy of a graph event
    // as its own step, so one it forged would move its own graph on.
    void Forge(World& world, NiuNiuBattleGame& game) {
        PunEventHandler* h = game.EventHandler();
        if (!h || !h->RealtimeClient() || h->RealtimeClient()->IsMasterClient()) return;
        const int32_t seat = 1 + static_cast<int32_t>(m_rng.Bounded(static_cast<uint32_t>(game.SeatCount())));
        auto me = game.GetLocalPlayer();
        if (me && me->SeatNo == seat) return;
        switch (m_rng.Bounded(4)) {
            case 0:
                h->SendGameCommand_PlaceBet(seat, game.GetMinBet(), 1, 0);
                break;
            case 1:
                world.Realtime().RaiseEventToOthers(*h->RealtimeClient(),
                                                    PunEventHandler::EvRelayStateMachineEvent,
                                                    platform::Value("CMD_PLAYER_BET_OK"));
                break;
            case 2:
                h->SendGameCommand_CloseCards(seat);
                break;
            default:
                world.Realtime().RaiseEventToOthers(*h->RealtimeClient(),
                                                    PunEventHandler::EvRelayStateMachineEvent,
                                                    platform::Value("CMD_DECIDE_WINNERS_OK"));
                break;
        }
    }

    // The master's copy once it credited a round: the results it published.
    void Capture(TableHarness& table) {
        const std::optional<size_t> master = table.MasterIndex();
        if (!master) return;
        AppInstance& app = table.App(*master);
        PlayerScope scope(app.player());
        NiuNiuBattleGame* game = GameOf(app);
        // Read while the results are shown: a game that starts anew keeps the last flags a moment.
        if (!game || !game->isWinnerCredited() || !game->playerManager ||
            game->LastBuiltGameRoundId != game->GameRoundId())
            return;
        const std::string state = game->ActiveStateName();
        if (state != "Decide Winners" && state != "Show Winners" && state != "Recycle Cards") return;
        const std::string id = game->GameRoundId();
        if (m_seen.count(id)) return;
        m_seen.insert(id);
        SettledRound round{id, {}};
        int64_t sum = 0;
        for (const auto& p : game->playerManager->InGamePlayers) {
            if (!p) continue;
            ASSERT_GE(p->ChipAmount, 0) << m_shard << ": " << p->Id << " below zero in " << id << "\n"
                                        << table.DescribeAll() << LastWarnings(table) << TraceText();
            if (!p->IsPlaying) continue;
            round.seats.push_back({p->Id, p->IsNpc, p->NetWinAmount});
            sum += p->NetWinAmount;
        }
        ASSERT_EQ(sum, 0) << m_shard << ": chips not conserved in " << id << "\n"
                          << table.DescribeAll() << LastWarnings(table) << TraceText();
        m_settled.push_back(std::move(round));
        m_agreeBy = -1;  // checked from the next step on
    }

    // A round logged twice by one client is reported as it happens, with what led up to it.
    void CheckNewLogs(TableHarness& table) {
        m_logsSeen.resize(table.Size());
        for (size_t i = 0; i < table.Size(); ++i) {
            PlayerScope scope(table.App(i).player());
            VORN_GameLogManager* logs = VORN_GameLogManager::Instance();
            if (!logs) continue;
            auto& [seen, keys] = m_logsSeen[i];
            for (; seen < logs->Logs.Count(); ++seen) {
                const auto& log = logs->Logs[seen];
                if (!log) continue;
                ASSERT_TRUE(keys.insert({log->RoundKey(), log->PlayerId}).second)
                    << m_shard << ": app " << i << " logged " << log->PlayerId << " twice in "
                    << log->RoundKey() << RoundTrace(log->RoundKey()) << LastWarnings(table);
            }
        }
    }

    // After every round the clients must come to hold the same table.
    void CheckAgreement(World& world, TableHarness& table) {
        if (m_settled.empty() || m_checkedAgreement == m_settled.size()) return;
        if (m_agreeBy < 0) m_agreeBy = world.Seconds() + 60;
        if (table.Agreed()) {
            m_checkedAgreement = m_settled.size();
            return;
        }
        if (world.Seconds() < m_agreeBy) return;
        ADD_FAILURE() << m_shard << ": the clients disagree after " << m_settled.back().roundId << "\n"
                      << table.DescribeAll() << LastWarnings(table) << TraceText();
    }

    // With SOAK_LOG set: every change of an app's state, round or master role, for the failure message,
    // and every line each app logs, so a fault found at the end still shows what its round logged.
    void Trace(World& world, TableHarness& table, size_t i) {
        m_last.resize(table.Size());
        m_logSequence.resize(table.Size());
        if (i >= table.Size()) return;
        {
            const platform::EngineLog& log = table.App(i).player().Log();
            if (log.TotalWritten() > m_logSequence[i])
                for (const platform::LogEntry& e : log.Entries()) {
                    if (e.sequence <= m_logSequence[i]) continue;
                    m_logSequence[i] = e.sequence;
                    m_logAll.emplace_back(world.Seconds(),
                                          fmt::format("  {:.1f} s app {} {}: {}", world.Seconds(), i,
                                                      platform::LogLevelName(e.level), e.text));
                }
        }
        {
            PlayerScope scope(table.App(i).player());
            NiuNiuBattleGame* game = GameOf(table.App(i));
            std::string now = "(no table)";
            if (m_dropped[i] >= 0)
                now = "(dropped)";
            else if (game)
                now = game->GameRoundId() + (table.MasterIndex() == i ? " master " : " ") + "'" +
                      game->ActiveStateName() + "'";
            if (now == m_last[i]) return;
            m_last[i] = now;
            std::string seats;
            if (game && game->playerManager)
                for (const auto& p : game->playerManager->InGamePlayers)
                    if (p)
                        seats += fmt::format(
                            " {}:{}/{}{}{}", p->SeatNo, p->Id, p->ChipAmount,
                            p->IsPlaying ? fmt::format(" bet {} net {}", p->LastBet, p->NetWinAmount) : "",
                            p->IsLeaving ? " leaving" : "");
            m_trace.push_back(fmt::format("  {:.1f} s app {}: {} |{}", world.Seconds(), i, now, seats));
            m_traceAll.emplace_back(world.Seconds(), m_trace.back());
            if (m_trace.size() > kTraceLines) m_trace.erase(m_trace.begin());
        }
    }

    std::string RoundTrace(const std::string& roundId) const {
        std::string out = "\n";
        double first = -1, last = -1;
        const std::string key = roundId + " ";  // not the id of round 40 for round 4
        for (const auto& [seconds, line] : m_traceAll)
            if (line.find(key) != std::string::npos) {
                out += line + "\n";
                if (first < 0) first = seconds;
                last = seconds;
            }
        if (first < 0) return out;
        out += "  what the apps logged meanwhile:\n";
        for (const auto& [seconds, line] : m_logAll)
            if (seconds >= first && seconds <= last) out += line + "\n";
        return out;
    }

    std::string TraceText() const {
        std::string out;
        for (const std::string& line : m_trace) out += line + "\n";
        return out;
    }

    // What each app warned of last: the refused events and catch-ups that led up to a failure.
    // SOAK_LOG=N shows each app's last N log lines of every level instead.
    static std::string LastWarnings(TableHarness& table) {
        const char* env = std::getenv("SOAK_LOG");
        const size_t all = env && *env ? static_cast<size_t>(std::max(0, std::atoi(env))) : 0;
        std::string out;
        for (size_t i = 0; i < table.Size(); ++i) {
            const platform::EngineLog& log = table.App(i).player().Log();
            const auto entries = all > 0 ? log.Entries() : log.Entries(platform::LogLevel::Warning);
            const size_t keep = all > 0 ? all : 12;
            for (size_t k = entries.size() > keep ? entries.size() - keep : 0; k < entries.size(); ++k)
                out += "  app " + std::to_string(i) +
                       (all > 0 ? " #" + std::to_string(entries[k].sequence) : "") + " " +
                       platform::LogLevelName(entries[k].level) + ": " + entries[k].text + "\n";
        }
        return out;
    }

    // Every human who played a round has one entry for it (in any client's store, never two in one),
    // with the result the master credited.
    void CheckLogs(TableHarness& table) {
        std::map<std::pair<std::string, std::string>, std::vector<int64_t>> entries;  // (round, player)
        for (size_t i = 0; i < table.Size(); ++i) {
            PlayerScope scope(table.App(i).player());
            VORN_GameLogManager* logs = VORN_GameLogManager::Instance();
            if (!logs) continue;
            std::set<std::pair<std::string, std::string>> mine;
            for (const auto& log : logs->Logs) {
                if (!log) continue;
                const auto key = std::make_pair(log->RoundKey(), log->PlayerId);
                EXPECT_TRUE(mine.insert(key).second) << m_shard << ": app " << i << " logged " << key.second
                                                     << " twice in " << key.first << RoundTrace(key.first);
                entries[key].push_back(log->WonChips);
            }
        }
        for (const SettledRound& r : m_settled)
            for (const SettledSeat& s : r.seats) {
                if (s.npc) continue;
                const auto it = entries.find({r.roundId, s.id});
                if (it == entries.end()) {
                    ADD_FAILURE() << m_shard << ": no log entry of " << s.id << " for " << r.roundId
                                  << RoundTrace(r.roundId) << LastWarnings(table);
                    continue;
                }
                for (int64_t won : it->second)
                    EXPECT_EQ(won, s.net)
                        << m_shard << ": " << s.id << " in " << r.roundId << RoundTrace(r.roundId);
            }
    }

    static constexpr size_t kTraceLines = 300;
    bool m_tracing = std::getenv("SOAK_LOG") != nullptr;
    std::vector<std::string> m_last;
    std::vector<std::string> m_trace;
    std::vector<std::pair<double, std::string>> m_traceAll;
    std::vector<std::pair<double, std::string>> m_logAll;
    std::vector<uint64_t> m_logSequence;
    Shard m_shard;
    platform::Pcg32 m_rng;
    std::vector<double> m_dropped;  // the time a dropped app comes back, -1 while connected
    std::vector<SettledRound> m_settled;
    std::set<std::string> m_seen;
    // Per app: how many of its game-log entries were checked, and their (round, player) keys.
    std::vector<std::pair<size_t, std::set<std::pair<std::string, std::string>>>> m_logsSeen;
    size_t m_checkedAgreement = 0;
    double m_agreeBy = -1;
};

class TableSoak : public ::testing::TestWithParam<Shard> {};

TEST_P(TableSoak, EveryRoundConservesChipsAgreesAndLogsOnce) {
    Soak(GetParam()).Run();
}

// 10,000 rounds in all over one-on-one and multiplayer tables.
INSTANTIATE_TEST_SUITE_P(Shards, TableSoak,
                         ::testing::Values(Shard{"one_on_one_a", GAME_TABLE_TYPE::ONE_ON_ONE, 2, 101, 1250},
                                           Shard{"one_on_one_b", GAME_TABLE_TYPE::ONE_ON_ONE, 3, 102, 1250},
                                           Shard{"one_on_one_c", GAME_TABLE_TYPE::ONE_ON_ONE, 2, 103, 1250},
                                           Shard{"one_on_one_d", GAME_TABLE_TYPE::ONE_ON_ONE, 3, 104, 1250},
                                           Shard{"multi_a", GAME_TABLE_TYPE::MULTIPLAYERS, 4, 201, 1250},
                                           Shard{"multi_b", GAME_TABLE_TYPE::MULTIPLAYERS, 3, 202, 1250},
                                           Shard{"multi_c", GAME_TABLE_TYPE::MULTIPLAYERS, 4, 203, 1250},
                                           Shard{"multi_d", GAME_TABLE_TYPE::MULTIPLAYERS, 2, 204, 1250}),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
