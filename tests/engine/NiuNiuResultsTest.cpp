// The end of a NiuNiu round on headless tables (no seat widgets): settlement, crediting, the game
// log, closing the cards and the check for the next round.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "account/VORN_GameLogManager.h"
#include "account/VORN_User.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundRules.h"
#include "foundation/core/Loom.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/GameTableConfig.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "rooms/VORN_RealtimeConnection.h"
#include "tests/support/TestPlayer.h"

namespace {

using namespace platform;
using namespace platform::realtime;
using PlayerPtr = std::shared_ptr<VORN_Player>;

// The table game with the close-cards events it receives written down.
class ResultsGame : public Cloneable<ResultsGame, NiuNiuBattleGame> {
public:
    std::vector<int32_t> closes;
    void OnCloseCards(int32_t seatNo) override {
        closes.push_back(seatNo);
        NiuNiuBattleGame::OnCloseCards(seatNo);
    }
};

CardList Hand(std::initializer_list<std::pair<CardSuit, CardRank>> cards) {
    CardList list;
    for (auto [s, r] : cards) list.push_back(Card::Make(s, r));
    return list;
}

// Splits by name: three cards that make niu (or not) and the two cards that give the point.
struct Split {
    CardList three;
    CardList two;
};
const Split kUltimate{Hand({{CS_SPADE, CR_JACK}, {CS_HEART, CR_QUEEN}, {CS_CLUB, CR_KING}}),
                      Hand({{CS_DIAMOND, CR_KING}, {CS_HEART, CR_JACK}})};
const Split kNiuNiu{Hand({{CS_SPADE, CR_KING}, {CS_HEART, CR_QUEEN}, {CS_CLUB, CR_JACK}}),
                    Hand({{CS_DIAMOND, CR_TEN}, {CS_HEART, CR_KING}})};
const Split kBig9{Hand({{CS_SPADE, CR_KING}, {CS_HEART, CR_QUEEN}, {CS_CLUB, CR_JACK}}),
                  Hand({{CS_DIAMOND, CR_FIVE}, {CS_HEART, CR_FOUR}})};
const Split kSmall3{Hand({{CS_SPADE, CR_KING}, {CS_HEART, CR_QUEEN}, {CS_CLUB, CR_JACK}}),
                    Hand({{CS_DIAMOND, CR_TWO}, {CS_HEART, CR_ACE}})};
const Split kSmall3b{Hand({{CS_DIAMOND, CR_KING}, {CS_CLUB, CR_QUEEN}, {CS_SPADE, CR_JACK}}),
                     Hand({{CS_CLUB, CR_TWO}, {CS_SPADE, CR_ACE}})};
const Split kSmall5{Hand({{CS_SPADE, CR_KING}, {CS_HEART, CR_QUEEN}, {CS_CLUB, CR_JACK}}),
                    Hand({{CS_DIAMOND, CR_THREE}, {CS_HEART, CR_TWO}})};
const Split kHigh{Hand({{CS_SPADE, CR_TWO}, {CS_HEART, CR_THREE}, {CS_CLUB, CR_FOUR}}),
                  Hand({{CS_DIAMOND, CR_SIX}, {CS_HEART, CR_NINE}})};

struct Phone {
    std::unique_ptr<Client> client;
    std::unique_ptr<testing_support::TestPlayer> tp;
    ResultsGame* game = nullptr;
    VORN_PlayerManager* pm = nullptr;
    VORN_GameDataManager* data = nullptr;
    PunEventHandler* handler = nullptr;
    VORN_GameLogManager* logs = nullptr;
    VORN_User* user = nullptr;
    std::string userId;
};

class NiuNiuResultsTest : public ::testing::Test {
protected:
    std::shared_ptr<Service> service = std::make_shared<Service>([] {
        ServiceOptions options;
        options.verifier = [](const std::string& token) -> std::optional<std::string> {
            if (token.rfind("id:", 0) != 0 || token.size() == 3) return std::nullopt;
            return token.substr(3);
        };
        return options;
    }());
    std::vector<std::unique_ptr<Phone>> phones;

    void SetUp() override { service->Advance(0); }
    void TearDown() override {
        while (!phones.empty()) phones.pop_back();
    }

    static GameTableConfig TableOf(GAME_TABLE_TYPE type, int32_t minPlayers = 2) {
        GameTableConfig t;
        t.GameletType = GameletType::NIU_NIU;
        t.TableType = type;
        t.MinBet = 1;
        t.MaxBet = 100000000;
        t.MinBringInChips = 100;
        t.MaxBringInChips = 100000000;
        t.MinGamePlayerCount = minPlayers;
        t.MaxGamePlayerCount = 4;
        t.TimeoutForRecycleCards = 5;
        return t;
    }

    // A phone of user "u<n>" at the table room "t" (the first one is the master), in round 1 of a game.
    Phone& Join(GameTableConfig table = TableOf(GAME_TABLE_TYPE::MULTIPLAYERS)) {
        auto phone = std::make_unique<Phone>();
        Phone& p = *phone;
        p.userId = fmt::format("u{}", phones.size() + 1);
        p.client = std::make_unique<Client>(service);
        p.tp = std::make_unique<testing_support::TestPlayer>();
        VORN_RealtimeConnection::Attach(p.client.get());
        p.tp->Load([&p, table](Player& player) {
            player.CreateObject("Loom")->AddComponent<Loom>();
            p.user = player.CreateObject("User")->AddComponent<VORN_User>();
            p.user->UserId = p.userId;
            p.user->MemberId = "m" + p.userId;
            p.user->missionRecord.emplace();
            p.logs = player.CreateObject("Logs")->AddComponent<VORN_GameLogManager>();
            GameObject* t = player.CreateObject("Table");
            p.handler = t->AddComponent<PunEventHandler>();
            auto* converter = t->AddComponent<PunEventConverter>();
            p.data = t->AddComponent<VORN_GameDataManager>();
            p.game = t->AddComponent<ResultsGame>();
            converter->GameServer = p.game;
            p.pm = t->AddComponent<VORN_PlayerManager>();
            p.pm->GameServer = p.game;
            p.game->playerManager = p.pm;
            p.game->GameLogManager = p.logs;
            p.game->CurrentGameTable = table;
        });
        p.game->Init();
        phones.push_back(std::move(phone));
        EXPECT_TRUE(p.client->Connect("1", p.userId, {}, "id:" + p.userId));
        Pump();
        EXPECT_TRUE(p.client->JoinOrCreateRoom("t", {}));
        Pump();
        On(p, [&] {
            p.data->SetGameId("20261227233000");
            p.data->SetGameRound(1);
        });
        return p;
    }

    void Pump() {
        for (int i = 0; i < 4; ++i)
            for (auto& p : phones) {
                PlayerScope scope(p->tp->player());
                p->client->Dispatch();
            }
    }
    template <class F>
    void On(Phone& p, F&& f) {
        PlayerScope scope(p.tp->player());
        f();
    }

    // A seated, playing record that placed `stake` out of `chips`, showing `split`.
    static PlayerPtr Seat(Phone& p, int32_t seatNo, const std::string& id, int64_t chips, int64_t stake,
                          const Split& split, bool bot = false) {
        auto r = std::make_shared<VORN_Player>();
        r->Id = id;
        r->SeatNo = seatNo;
        r->IsNpc = bot;
        r->IsPlaying = true;
        r->BringInChipAmount = chips;
        r->ChipAmount = chips - stake;
        r->DoneBet = stake > 0;
        r->LastBet = stake;
        const Split& s = split;
        r->SelectedCards = s.two;
        r->NonSelectedCards = s.three;
        CardList five = s.three;
        five.insert(five.end(), s.two.begin(), s.two.end());
        r->FirstHandCards = five;
        r->GameServer = p.game;
        p.pm->InGamePlayers.push_back(r);
        return r;
    }
};

// ---- settlement ----

struct SettleCase {
    const char* name;
    Split dealer;
    std::vector<std::pair<int64_t, Split>> players;  // stake, split; seats 2, 3, 4
    std::vector<int64_t> nets;                       // per player
    int64_t dealerNet;
};

TEST_F(NiuNiuResultsTest, SettlesEverySeatAgainstTheDealer) {
    const std::vector<SettleCase> cases = {
        {"dealer niu-niu takes three times", kNiuNiu, {{1000, kSmall3}}, {-3000}, 3000},
        {"big point pays double", kSmall3, {{25, kBig9}}, {50}, -50},
        {"win, loss and tie", kSmall3, {{25, kBig9}, {200, kHigh}, {500, kSmall3b}}, {50, -200, 0}, 150},
        {"tie of high cards", kHigh, {{300, kHigh}}, {0}, 0},
        {"single precision, niu-niu", kSmall3, {{10000001, kNiuNiu}}, {30000004}, -30000004},
        {"single precision, ultimate", kSmall3, {{12345679, kUltimate}}, {61728396}, -61728396},
        {"single precision, ratio one", kSmall3, {{16777217, kSmall5}}, {16777216}, -16777216},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.name);
        phones.clear();
        Phone& p = Join();
        On(p, [&] {
            p.data->SetDealerSeatNo(1);
            PlayerPtr dealer = Seat(p, 1, "d1", 1000000000, 0, c.dealer, true);
            std::vector<PlayerPtr> players;
            for (size_t i = 0; i < c.players.size(); ++i)
                players.push_back(Seat(p, static_cast<int32_t>(i) + 2, fmt::format("b{}", i), 1000000000,
                                       c.players[i].first, c.players[i].second, true));
            p.game->DecideWinners();
            EXPECT_TRUE(p.game->isWinnerDecided());
            EXPECT_TRUE(p.pm->IsPauseUpdate);
            for (size_t i = 0; i < players.size(); ++i) {
                EXPECT_EQ(players[i]->NetWinAmount, c.nets[i]) << i;
                EXPECT_EQ(players[i]->RealBetAmount, c.players[i].first) << i;
            }
            EXPECT_EQ(dealer->NetWinAmount, c.dealerNet);
            EXPECT_EQ(dealer->RealBetAmount, 0);

            p.game->BuildDataForShowWinners(false, 0);
            for (size_t i = 0; i < players.size(); ++i)
                EXPECT_EQ(players[i]->ChipAmount, 1000000000 + c.nets[i]) << i;
            EXPECT_EQ(dealer->ChipAmount, 1000000000 + c.dealerNet);
        });
    }
}

TEST_F(NiuNiuResultsTest, WinLoseLevelFollowsTheShownPattern) {
    const std::vector<std::pair<Split, WIN_LOSE_LEVEL>> cases = {
        {kUltimate, WIN_LOSE_LEVEL::BIG}, {kNiuNiu, WIN_LOSE_LEVEL::MIDDLE}, {kBig9, WIN_LOSE_LEVEL::SMALL},
        {kSmall3, WIN_LOSE_LEVEL::SMALL}, {kHigh, WIN_LOSE_LEVEL::SMALL},
    };
    Phone& p = Join();
    On(p, [&] {
        for (size_t i = 0; i < cases.size(); ++i) {
            p.pm->InGamePlayers.clear();
            Seat(p, 2, "b", 1000, 100, cases[i].first, true);
            EXPECT_EQ(p.game->GetWinLoseLevel(2), cases[i].second) << i;
        }
        // No player on the seat, or a seat off the table.
        EXPECT_EQ(p.game->GetWinLoseLevel(3), WIN_LOSE_LEVEL::NONE);
        EXPECT_EQ(p.game->GetWinLoseLevel(99), WIN_LOSE_LEVEL::NONE);
    });
}

TEST_F(NiuNiuResultsTest, NoStackEndsBelowZeroWhenAPoorDealerMeetsThreeWinners) {
    Phone& p = Join();
    On(p, [&] {
        p.data->SetDealerSeatNo(1);
        PlayerPtr dealer = Seat(p, 1, "d1", 100, 0, kHigh, true);
        std::vector<PlayerPtr> all{dealer};
        for (int32_t s = 2; s <= 4; ++s)
            all.push_back(Seat(p, s, fmt::format("b{}", s), 1000, 200, kNiuNiu, true));
        const int64_t before = 100 + 3 * 1000;
        p.game->DecideWinners();
        p.game->BuildDataForShowWinners(false, 0);
        int64_t after = 0;
        for (const PlayerPtr& r : all) {
            EXPECT_GE(r->ChipAmount, 0) << r->Id;
            after += r->ChipAmount;
        }
        EXPECT_EQ(after, before);  // nothing made or lost, only moved
        EXPECT_LE(-dealer->NetWinAmount, 100);
        for (size_t i = 1; i < all.size(); ++i) EXPECT_GT(all[i]->NetWinAmount, 0);
    });
}

TEST_F(NiuNiuResultsTest, ARoundThatCannotSettleIsRolledBackWhole) {
    Phone& p = Join();
    On(p, [&] {
        // The dealer's seat is empty.
        p.data->SetDealerSeatNo(3);
        PlayerPtr a = Seat(p, 1, p.userId, 1000, 300, kNiuNiu);
        PlayerPtr b = Seat(p, 2, "u9", 1000, 200, kHigh);
        p.handler->LastSendStateMachineEvent.clear();
        p.game->DecideWinners();
        EXPECT_FALSE(p.game->isWinnerDecided());
        // The round still moves on.
        EXPECT_EQ(p.handler->LastSendStateMachineEvent, RoundRules::EV_CMD_DECIDE_WINNERS_OK);
        p.game->BuildDataForShowWinners(false, 0);
        for (const PlayerPtr& r : {a, b}) {
            EXPECT_EQ(r->ChipAmount, 1000) << r->Id;  // the stake is back, nothing else
            EXPECT_EQ(r->NetWinAmount, 0) << r->Id;
        }
        EXPECT_EQ(p.logs->Logs.Count(), 0u);
    });
}

// ---- crediting and the game log ----

TEST_F(NiuNiuResultsTest, CreditsOnceAndLogsEveryHumanOncePerRound) {
    Phone& p = Join();
    On(p, [&] {
        p.data->SetDealerSeatNo(1);
        PlayerPtr dealer = Seat(p, 1, p.userId, 5000, 0, kSmall3);
        PlayerPtr other = Seat(p, 2, "u7", 1000, 100, kBig9);
        PlayerPtr bot = Seat(p, 3, "bot1", 1000, 100, kHigh, true);
        const int32_t playsBefore = p.user->missionRecord->m3c;
        p.game->DecideWinners();
        EXPECT_EQ(p.user->missionRecord->m3c, playsBefore + 1);  // the local dealer played a round
        p.game->BuildDataForShowWinners(false, 0);
        p.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ(other->ChipAmount, 1000 + 200);
        EXPECT_EQ(bot->ChipAmount, 1000 - 100);
        EXPECT_EQ(dealer->ChipAmount, 5000 - 100);
        EXPECT_EQ(other->LastWinAmount, 200);
        EXPECT_TRUE(p.game->isWinnerCredited());
        EXPECT_EQ(p.game->LastBuiltGameRoundId, p.game->GameRoundId());
        std::vector<std::string> ids;
        for (const auto& log : p.logs->Logs) ids.push_back(log->PlayerId);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{p.userId, "u7"}));
    });
}

// A round is decided once: a client whose stacks hold it credited (every record says so, whatever the
// flags say) and that enters "Decide Winners" for it again, say as the new master after coming back,
// shows those results. The next round is decided and credited also when it kept the round id.
TEST_F(NiuNiuResultsTest, ARoundIsDecidedOnceAndTheNextIsAlsoWhenItKeptTheId) {
    Phone& p = Join();
    On(p, [&] {
        p.data->SetDealerSeatNo(1);
        PlayerPtr dealer = Seat(p, 1, "d1", 5000, 0, kSmall3, true);
        PlayerPtr a = Seat(p, 2, "b2", 1000, 100, kBig9, true);
        PlayerPtr me = Seat(p, 3, p.userId, 1000, 100, kBig9);
        // The flags of a master that credited the round came, its records did not: these stacks
        // are still to be credited.
        p.game->isWinnerCredited(true);
        p.game->DecideWinners();
        p.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ(a->ChipAmount, 1200);
        const std::vector<int64_t> credited{dealer->ChipAmount, a->ChipAmount, me->ChipAmount};
        p.game->LastBuiltGameRoundId.clear();  // back at the table, it took the stacks from the room
        p.game->DecideWinners();
        p.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ((std::vector<int64_t>{dealer->ChipAmount, a->ChipAmount, me->ChipAmount}), credited);
        EXPECT_EQ(a->NetWinAmount, 200);
        EXPECT_EQ(p.logs->Logs.Count(), 1u);
        EXPECT_EQ(p.game->LastBuiltGameRoundId, p.game->GameRoundId());
        me->IsPlaying = false;
        // The next round kept the id (a recovered "New Game" that did not count it) and is settled.
        for (const PlayerPtr& r : {dealer, a}) r->CreditedRoundId.clear();  // as each seat's NewGame does
        a->ChipAmount -= 100;
        p.game->DecideWinners();
        p.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ(a->ChipAmount, 1400);
        EXPECT_EQ(dealer->ChipAmount, credited[0] - 200);
        // A record that holds another round's results was never started on this one: its results
        // are that round's and are not paid again under a new id.
        p.data->SetGameRound(p.game->GameRound() + 1);
        p.game->isWinnerCredited(false);
        dealer->CreditedRoundId.clear();
        p.game->DecideWinners();
        p.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ(a->ChipAmount, 1400);
        EXPECT_TRUE(p.tp->player().Log().Contains("seat 2 holds the results of"));
    });
}

// A client left behind in the results of a round (its seats stand still there) takes the seats as
// the master has them when it catches up: a bet placed meanwhile is in them.
TEST_F(NiuNiuResultsTest, AClientCatchingUpFromTheResultsTakesTheMastersSeats) {
    Phone& master = Join();
    Phone& behind = Join();
    PlayerPtr mine;
    On(behind, [&] {
        mine = Seat(behind, 2, "u9", 1000, 0, kBig9);
        behind.pm->IsPauseUpdate = true;  // as showing the winners left it
    });
    On(master, [&] {
        Seat(master, 2, "u9", 1000, 100, kBig9);
        master.game->SyncPlayers();
    });
    Pump();
    On(behind, [&] {
        EXPECT_EQ(mine->ChipAmount, 1000);  // still showing the results
        behind.game->CatchUpStaleRound();
        PlayerPtr now = behind.pm->InGamePlayers.FindById("u9");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->ChipAmount, 900);
        EXPECT_FALSE(behind.pm->IsPauseUpdate);
    });
}

// A client catching up with a round logs only its own user's result (the others' clients and the
// master log theirs), once, also when it comes back to the table and catches up with it again.
// A new master that settled the round and started the next before the old master's count reached it
// counts that round; one that went back into the settled round with the old master's graph started
// none and keeps the count (counted, the settled hands would be settled again as a new round).
TEST_F(NiuNiuResultsTest, ANewMasterCountsALostRoundOnlyWhenItStartedOne) {
    Phone& a = Join();
    Phone& b = Join();
    const auto handTo = [&](Phone& from, Phone& to) {
        int32_t actor = 0;
        On(to, [&] { actor = to.client->LocalActorNumber(); });
        On(from, [&] { ASSERT_TRUE(from.client->SetMasterClient(actor)); });
        Pump();
    };
    On(b, [&] {
        b.data->SetGameRound(5);                               // as the master's flags left it
        b.game->LastBuiltGameRoundId = b.game->GameRoundId();  // it showed round 5's results
    });
    handTo(a, b);
    On(b, [&] {
        ASSERT_TRUE(b.client->IsMasterClient());
        b.game->CountLostNewRound("Show All Player Cards");
        EXPECT_EQ(b.game->GameRound(), 5);
    });
    handTo(b, a);
    On(b, [&] { b.game->NewGame(); });  // the old master's next round reached it, its count did not
    handTo(a, b);
    On(b, [&] {
        EXPECT_EQ(b.game->GameRound(), 5);
        b.game->CountLostNewRound("Shuffle Cards");
        EXPECT_EQ(b.game->GameRound(), 6);
    });
}

TEST_F(NiuNiuResultsTest, ACatchingUpClientLogsOnlyItsOwnUserOnceAndRoundsTablesLogNothing) {
    Join();
    Phone& joiner = Join();
    On(joiner, [&] {
        ASSERT_FALSE(joiner.client->IsMasterClient());
        joiner.game->IsSyncRound(true);
        joiner.data->SetIsWinnerDecided(true);  // as the master published it
        PlayerPtr a = Seat(joiner, 2, "u5", 1000, 100, kBig9);
        a->NetWinAmount = 200;
        a->RealBetAmount = 100;
        PlayerPtr me = Seat(joiner, 3, joiner.userId, 1000, 100, kBig9);
        me->NetWinAmount = -100;
        me->RealBetAmount = 100;
        joiner.game->BuildDataForShowWinners(false, 0);
        joiner.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ(a->ChipAmount, 1200);
        ASSERT_EQ(joiner.logs->Logs.Count(), 1u);
        EXPECT_EQ(joiner.logs->Logs[0]->PlayerId, joiner.userId);
        EXPECT_EQ(joiner.logs->Logs[0]->WonChips, -100);
        joiner.game->LastBuiltGameRoundId.clear();  // back at the table
        joiner.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ(joiner.logs->Logs.Count(), 1u);
    });

    phones.clear();
    Phone& rounds = Join(TableOf(GAME_TABLE_TYPE::ROUNDS));
    On(rounds, [&] {
        rounds.data->SetDealerSeatNo(1);
        Seat(rounds, 1, rounds.userId, 5000, 0, kSmall3);
        PlayerPtr a = Seat(rounds, 2, "u7", 1000, 100, kBig9);
        rounds.game->DecideWinners();
        rounds.game->BuildDataForShowWinners(false, 0);
        EXPECT_EQ(a->ChipAmount, 1200);
        EXPECT_EQ(rounds.logs->Logs.Count(), 0u);
    });
}

// ---- closing the cards ----

TEST_F(NiuNiuResultsTest, TheCloseEventGoesOutOncePerPlayerPerRound) {
    Phone& master = Join();
    Phone& other = Join();
    PlayerPtr bot;
    On(master, [&] {
        bot = Seat(master, 2, "bot1", 1000, 100, kHigh, true);
        for (int frame = 0; frame < 5; ++frame) master.game->PlayerRecycleCards(bot);
        // A record with a seat off the table is never sent.
        auto stray = std::make_shared<VORN_Player>();
        stray->SeatNo = 40;
        master.game->PlayerRecycleCards(stray);
    });
    Pump();
    EXPECT_EQ(other.game->closes, std::vector<int32_t>{2});
    // The next round sends again, also when it kept the round id.
    On(master, [&] {
        master.game->CheckPlayersForNextGame();
        bot->IsPlaying = true;
        master.game->PlayerRecycleCards(bot);
        master.game->PlayerRecycleCards(bot);
    });
    Pump();
    EXPECT_EQ(other.game->closes, (std::vector<int32_t>{2, 2}));
}

TEST_F(NiuNiuResultsTest, ClosingMarksOnlyPlayingSeatsInTheRecyclePhase) {
    Phone& p = Join();
    On(p, [&] {
        PlayerPtr a = Seat(p, 2, "bot1", 1000, 100, kHigh, true);
        p.game->OnCloseCards(2);
        EXPECT_FALSE(a->IsCloseCards);  // not gathering yet
        p.data->SetIsRecyclingCards(true);
        for (int32_t seat : {0, 3, -1, 77}) p.game->OnCloseCards(seat);
        EXPECT_FALSE(a->IsCloseCards);
        p.game->OnCloseCards(2);
        EXPECT_TRUE(a->IsCloseCards);
    });
}

TEST_F(NiuNiuResultsTest, ShowingTheWinnersEndsWithTheTimeoutOrAtOnceWhenTheCardsAreClosed) {
    Phone& p = Join();
    On(p, [&] {
        p.data->SetDealerSeatNo(1);
        Seat(p, 1, "d1", 5000, 0, kSmall3, true);
        Seat(p, 2, "b2", 1000, 100, kBig9, true);
        p.game->DecideWinners();
        p.handler->LastSendStateMachineEvent.clear();
        p.game->ShowWinners();
        EXPECT_EQ(p.handler->LastSendStateMachineEvent, "");
        p.tp->Run(static_cast<float>(p.game->GetTimeoutForRecycleCards()) + 0.5f);
        EXPECT_EQ(p.handler->LastSendStateMachineEvent, RoundRules::EV_CMD_SHOW_WINNERS_OK);

        p.handler->LastSendStateMachineEvent.clear();
        p.game->ShowWinners();
        p.game->ForceCloseCards();
        EXPECT_EQ(p.handler->LastSendStateMachineEvent, RoundRules::EV_CMD_SHOW_WINNERS_OK);

        // Without seat widgets there is nothing to gather: the round moves on at once.
        p.handler->LastSendStateMachineEvent.clear();
        p.pm->IsPauseUpdate = true;
        p.game->RecycleCards();
        EXPECT_FALSE(p.pm->IsPauseUpdate);
        EXPECT_EQ(p.handler->LastSendStateMachineEvent, RoundRules::EV_CMD_RECYCLE_CARDS_OK);
    });
}

TEST_F(NiuNiuResultsTest, TheResultPhaseEndsOneSecondAfterTheLastClose) {
    Phone& master = Join();
    Join();
    On(master, [&] {
        master.data->SetDealerSeatNo(1);
        Seat(master, 1, "d1", 5000, 0, kSmall3, true);
        Seat(master, 2, "b2", 1000, 100, kBig9, true);
        master.game->DecideWinners();
        master.game->ShowWinners();
        master.game->isPlayingResult(true);
        master.game->StartRecycleTimer(0);
        master.handler->LastSendStateMachineEvent.clear();
    });
    const float dt = testing_support::TestPlayer::kDt;
    float ended = -1;
    for (int frame = 1; frame <= 4 * 30 && ended < 0; ++frame) {
        On(master, [&] { master.tp->Frames(1); });
        Pump();
        if (master.handler->LastSendStateMachineEvent == RoundRules::EV_CMD_SHOW_WINNERS_OK)
            ended = frame * dt;
    }
    // The bots close at once; the phase ends a second later, well before the 5 s time-out.
    EXPECT_GE(ended, 1.0f);
    EXPECT_LT(ended, 1.5f);
    std::vector<int32_t> closes = master.game->closes;
    std::sort(closes.begin(), closes.end());
    EXPECT_EQ(closes, (std::vector<int32_t>{1, 2}));  // one event per player, not one per frame
}

// ---- the next round ----

TEST_F(NiuNiuResultsTest, TheMasterAloneDecidesWhatFollowsTheRound) {
    struct Case {
        int players;
        int32_t minPlayers;
        const char* relayed;
    };
    const std::vector<Case> cases = {
        {0, 2, RoundRules::EV_NO_PLAYER},    {1, 2, RoundRules::EV_ONE_PLAYER},
        {2, 3, RoundRules::EV_FEW_PLAYERS},  {3, 3, RoundRules::EV_CMD_NEW_GAME},
        {2, 2, RoundRules::EV_CMD_NEW_GAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relayed);
        phones.clear();
        Phone& master = Join(TableOf(GAME_TABLE_TYPE::MULTIPLAYERS, c.minPlayers));
        Phone& other = Join(TableOf(GAME_TABLE_TYPE::MULTIPLAYERS, c.minPlayers));
        for (Phone* p : {&master, &other})
            On(*p, [&] {
                for (int i = 0; i < c.players; ++i)
                    Seat(*p, i + 1, fmt::format("b{}", i), 1000, 0, kHigh, true);
                p->data->SetIsRunningGame(true);
                p->handler->LastSendStateMachineEvent.clear();
                p->game->CheckPlayersForNextGame();
            });
        EXPECT_EQ(master.handler->LastSendStateMachineEvent, c.relayed);
        EXPECT_EQ(other.handler->LastSendStateMachineEvent, "");
        // Too few for a round: the game ends.
        On(master, [&] { EXPECT_EQ(master.game->isPlayingGame(), c.players >= c.minPlayers); });
    }
}

TEST_F(NiuNiuResultsTest, TheNextRoundCheckStandsUpRichBotsOnlyOnMultiplayerTables) {
    for (GAME_TABLE_TYPE type : {GAME_TABLE_TYPE::MULTIPLAYERS, GAME_TABLE_TYPE::ROUNDS}) {
        SCOPED_TRACE(static_cast<int>(type));
        phones.clear();
        Phone& p = Join(TableOf(type));
        On(p, [&] {
            PlayerPtr rich = Seat(p, 2, "bot1", 100, 0, kHigh, true);
            rich->ChipAmount = 31 * 100;
            Seat(p, 3, "bot2", 1000, 0, kHigh, true);
            Seat(p, 4, "bot3", 1000, 0, kHigh, true);
            p.game->IsRecoveryMode = true;
            p.game->CheckPlayersForNextGame();
            EXPECT_FALSE(p.game->IsRecoveryMode);
            const bool kept = p.pm->InGamePlayers.FindById(std::string("bot1")) != nullptr;
            EXPECT_EQ(kept, type == GAME_TABLE_TYPE::ROUNDS);
            for (const PlayerPtr& r : p.pm->InGamePlayers) EXPECT_FALSE(r->IsPlaying);
        });
    }
}

}  // namespace
