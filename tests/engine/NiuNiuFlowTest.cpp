// The NiuNiu round from its start to the end of the play phase, at a table of three phones: the dealer
// and the deal order, the shoe kept back until the deal, bets and plays checked alike on every client.
// The graph is not run here: each test steps every client through the round's operations itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "cards/CardDeck.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PlayerHand.h"
#include "engine/RoundRules.h"
#include "foundation/shell/GameManager.h"
#include "platform/core/Value.h"
#include "platform/flow/FlowGraph.h"
#include "platform/realtime/Client.h"
#include "platform/realtime/Room.h"
#include "rooms/GameTableConfig.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TableHarness.h"
#include "tests/support/TestPlayer.h"
#include "tests/support/World.h"

namespace {

using testing_support::TableHarness;

std::vector<int32_t> Values(const CardList& cards) {
    std::vector<int32_t> v;
    for (const auto& c : cards) v.push_back(c ? Card::ServerValueOf(c) : -1);
    return v;
}

class NiuNiuFlowTest : public ::testing::Test {
protected:
    static constexpr size_t kApps = 3;
    testing_support::World world;
    TableHarness table{world, {.apps = kApps, .bots = false}};

    void SetUp() override {
        ASSERT_TRUE(table.Enter());
        for (size_t i = 0; i < kApps; ++i)
            ASSERT_EQ(table.SitDown(i), static_cast<int32_t>(i + 1)) << table.DescribeAll();
        // The tests step the round themselves: the watchdog must not start one.
        Each([](NiuNiuBattleGame& g) { g.IsSkipMonitor = true; });
        world.Run(2);
        ASSERT_EQ(table.MasterIndex(), 0u);
    }

    // Runs f on app i's table game with that app current.
    void On(size_t i, const std::function<void(NiuNiuBattleGame&)>& f) {
        platform::PlayerScope scope(table.App(i).player());
        auto* game = dynamic_cast<NiuNiuBattleGame*>(GameManager::Instance()->GetGameServer());
        ASSERT_NE(game, nullptr);
        f(*game);
    }
    void Each(const std::function<void(NiuNiuBattleGame&)>& f) {
        for (size_t i = 0; i < kApps; ++i) On(i, f);
    }
    std::shared_ptr<VORN_Player> Seat(NiuNiuBattleGame& g, int32_t seatNo) { return g.GetPlayer(seatNo); }

    // A new round on every client (the master first), shuffled and dealt a dealer; betting open.
    void StartRound() {
        Each([](NiuNiuBattleGame& g) {
            // What the table screen's redraw does for the round.
            for (int32_t s = 1; s <= static_cast<int32_t>(kApps); ++s)
                if (auto p = g.GetPlayer(s)) p->NewGame(&g);
            g.NewGame();
        });
        world.Run(0.25f);
        On(0, [](NiuNiuBattleGame& g) { g.ShuffleCards(); });
        world.Run(0.25f);
        Each([](NiuNiuBattleGame& g) {
            g.DecideDealer();
            g.isBetting(true);
        });
        world.Run(0.25f);
    }
    int64_t Stake() {
        int64_t s = 0;
        On(0, [&](NiuNiuBattleGame& g) { s = g.GetMinBet(); });
        return s;
    }
    // Every player but the dealer bets the minimum on his own client.
    void BetAll() {
        const int64_t stake = Stake();
        for (size_t i = 0; i < kApps; ++i)
            On(i, [&](NiuNiuBattleGame& g) {
                auto me = g.GetLocalPlayer();
                if (me->SeatNo != g.DealerSeatNo()) {
                    ASSERT_TRUE(me->PlaceBet(stake, 1, 0, false));
                }
            });
        world.Run(0.25f);
    }
    std::vector<std::vector<int32_t>> Hands(size_t app) {
        std::vector<std::vector<int32_t>> hands;
        On(app, [&](NiuNiuBattleGame& g) {
            for (int32_t s = 1; s <= static_cast<int32_t>(kApps); ++s)
                hands.push_back(Values(Seat(g, s)->HandCards()));
        });
        return hands;
    }
};

TEST_F(NiuNiuFlowTest, DealerMovesOnEachRoundAndEverySeatGetsTheShoeInDealOrder) {
    for (int32_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        StartRound();
        // The first round goes to the lowest playing seat, the next to the seat after it.
        Each([&](NiuNiuBattleGame& g) { EXPECT_EQ(g.DealerSeatNo(), round); });
        // The shoe is the master's alone while the bets are open.
        std::vector<int32_t> shoe;
        On(0, [&](NiuNiuBattleGame& g) { shoe = g.cardDeck().CardValues(); });
        ASSERT_EQ(shoe.size(), 52u);
        for (size_t i = 0; i < kApps; ++i) {
            On(i, [&](NiuNiuBattleGame&) {
                auto room = table.App(i).realtime().CurrentRoom();
                const platform::Value* gdc =
                    room->CustomProperties().Find(VORN_GameDataManager::PUN_GAME_DATA_CARD);
                const platform::Table* t = gdc ? gdc->AsTable() : nullptr;
                const auto published = t && t->Find("c") ? t->Find("c")->AsInt32s() : std::nullopt;
                EXPECT_TRUE(!published || *published != shoe)
                    << "app " << i << " can read the shoe before the deal";
            });
        }
        BetAll();
        Each([](NiuNiuBattleGame& g) { EXPECT_TRUE(g.IsAllPlayersBet()); });
        Each([](NiuNiuBattleGame& g) { g.DispatchCards(); });
        world.Run(0.25f);
        // Five passes, each from the seat after the dealer round to the dealer.
        std::vector<int32_t> order;
        for (int32_t k = 1; k <= static_cast<int32_t>(kApps); ++k) order.push_back((round + k - 1) % 3 + 1);
        const auto hands = Hands(0);
        for (int32_t pass = 0; pass < 5; ++pass)
            for (size_t k = 0; k < order.size(); ++k)
                EXPECT_EQ(hands[order[k] - 1].at(pass), shoe[pass * order.size() + k]) << "pass " << pass;
        for (size_t i = 1; i < kApps; ++i) EXPECT_EQ(Hands(i), hands) << "app " << i;
    }
}

// A client that is not the master deals from this round's shoe at the position it was published at,
// whether the shoe reaches it before or after its own deal starts.
TEST_F(NiuNiuFlowTest, AClientDealsTheMastersHandsWhicheverComesFirst) {
    for (const bool ownDealFirst : {true, false}) {
        SCOPED_TRACE(ownDealFirst);
        StartRound();
        BetAll();
        if (ownDealFirst) {
            On(2, [](NiuNiuBattleGame& g) { g.DispatchCards(); });
        }
        On(0, [](NiuNiuBattleGame& g) { g.DispatchCards(); });
        On(1, [](NiuNiuBattleGame& g) { g.DispatchCards(); });
        world.Run(0.25f);  // the shoe, the dealt shoe and the card range have all come in
        if (!ownDealFirst) On(2, [](NiuNiuBattleGame& g) { g.DispatchCards(); });
        const auto hands = Hands(0);
        ASSERT_EQ(hands[0].size(), 5u);
        EXPECT_EQ(Hands(1), hands);
        EXPECT_EQ(Hands(2), hands);
    }
}

// A master that took over after the shuffle holds only the last round's shoe, which every client has
// seen: it deals from a fresh one, and every client still holds its hands.
TEST_F(NiuNiuFlowTest, AMasterTakingOverAfterTheShuffleDealsAFreshShoe) {
    StartRound();
    BetAll();
    Each([](NiuNiuBattleGame& g) { g.DispatchCards(); });
    world.Run(0.25f);
    std::vector<int32_t> seen;
    On(1, [&](NiuNiuBattleGame& g) { seen = g.cardDeck().CardValues(); });
    StartRound();
    ASSERT_TRUE(table.MakeMaster(1)) << table.DescribeAll();
    BetAll();
    On(1, [](NiuNiuBattleGame& g) { g.DispatchCards(); });
    Each([](NiuNiuBattleGame& g) { g.DispatchCards(); });
    world.Run(0.25f);
    const auto hands = Hands(1);
    ASSERT_EQ(hands[0].size(), 5u);
    EXPECT_EQ(Hands(0), hands);
    EXPECT_EQ(Hands(2), hands);
    On(1, [&](NiuNiuBattleGame& g) { EXPECT_NE(g.cardDeck().CardValues(), seen); });
}

// The same bet twice (its own client and the master's time-out) moves chips once, everywhere, and the
// stream's first one counts; the player's own time-out afterwards does nothing.
TEST_F(NiuNiuFlowTest, ARepeatedBetCountsOnceAndTheFirstWins) {
    for (const bool ownFirst : {true, false}) {
        SCOPED_TRACE(ownFirst);
        StartRound();
        const int64_t stake = Stake();
        int64_t chips = 0;
        On(2, [&](NiuNiuBattleGame& g) { chips = g.GetLocalPlayer()->ChipAmount; });
        int64_t timeOutBet = 0;  // what the master's time-out bets for the seat
        On(0, [&](NiuNiuBattleGame& g) {
            auto p = Seat(g, 3);
            timeOutBet = p->LastBet > 0 ? p->LastBet : g.GetMinBet();
        });
        const int64_t ownBet = timeOutBet + stake;
        const auto own = [&] {
            On(2, [&](NiuNiuBattleGame& g) { g.GetLocalPlayer()->PlaceBet(ownBet, 1, 0, false); });
        };
        const auto timeOut = [&] { On(0, [&](NiuNiuBattleGame& g) { Seat(g, 3)->CheckBet(1e6f); }); };
        if (ownFirst) {
            own();
            timeOut();
        } else {
            timeOut();
            own();
        }
        world.Run(0.25f);
        On(2, [](NiuNiuBattleGame& g) { g.GetLocalPlayer()->CheckBet(1e6f); });
        world.Run(0.25f);
        const int64_t first = ownFirst ? ownBet : timeOutBet;
        Each([&](NiuNiuBattleGame& g) {
            auto p = Seat(g, 3);
            EXPECT_TRUE(p->DoneBet);
            EXPECT_EQ(p->LastBet, first);
            EXPECT_EQ(p->ChipAmount, chips - first);
            if (PlayerHand* hand = g.GetPlayerHandUI(3, 0)) {
                EXPECT_EQ(hand->GetBetChip().BetAmount, first);
            }
        });
    }
}

// Bets that reach a client before its graph opens the round's bets are held until it does, each
// seat's first: a seat repeating its bet does not crowd out the others'.
TEST_F(NiuNiuFlowTest, BetsBeforeTheBetsOpenAreHeldSeatBySeat) {
    StartRound();
    const int64_t stake = Stake();
    On(1, [&](NiuNiuBattleGame& g) {
        std::vector<int32_t> bettors;
        for (int32_t s = 1; s <= static_cast<int32_t>(kApps); ++s)
            if (s != g.DealerSeatNo()) bettors.push_back(s);
        ASSERT_EQ(bettors.size(), 2u);
        g.isBetting(false);
        ASSERT_TRUE(g.fsm->SetState(RoundRules::STATE_DECIDE_DEALER));
        for (int i = 0; i < 8; ++i) g.OnPlaceBet(bettors[0], stake * (i + 1), 1, 0, "");
        g.OnPlaceBet(bettors[1], stake, 1, 0, "");
        EXPECT_FALSE(Seat(g, bettors[1])->DoneBet);
        g.isBetting(true);
        g.PlayerBet();
        for (const int32_t s : bettors) {
            EXPECT_TRUE(Seat(g, s)->DoneBet) << "seat " << s;
            EXPECT_EQ(Seat(g, s)->LastBet, stake) << "seat " << s;
        }
    });
}

TEST_F(NiuNiuFlowTest, ABetTheTableCannotTakeIsRefusedEverywhere) {
    StartRound();
    int64_t chips = 0, cap = 0, maxBet = 0;
    On(2, [&](NiuNiuBattleGame& g) {
        chips = g.GetLocalPlayer()->ChipAmount;
        cap = RoundRules::CoveredStakeCap(chips, g.LargestLossRatio());
        maxBet = g.GetMaxBet();
    });
    ASSERT_GT(cap, 0);
    struct Case {
        const char* what;
        size_t sender;
        int32_t seat;
        int64_t amount;
        int64_t unit;
        bool betting;
    };
    const std::vector<Case> cases = {
        {"above what the chips cover", 2, 3, cap + 1, 1, true},
        {"above the table maximum", 2, 3, maxBet + 1, 1, true},
        {"nothing", 2, 3, 0, 1, true},
        {"a negative unit", 2, 3, 10, -1, true},
        {"an overflowing product", 2, 3, std::numeric_limits<int64_t>::max(), 2, true},
        {"for the dealer", 0, 1, Stake(), 1, true},
        {"outside the betting", 2, 3, Stake(), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Each([&](NiuNiuBattleGame& g) { g.isBetting(c.betting); });
        On(c.sender, [&](NiuNiuBattleGame& g) {
            g.EventHandler()->SendGameCommand_PlaceBet(c.seat, c.amount, c.unit, 0);
        });
        world.Run(0.25f);
        Each([&](NiuNiuBattleGame& g) {
            EXPECT_FALSE(Seat(g, c.seat)->DoneBet);
            EXPECT_EQ(Seat(g, 3)->ChipAmount, chips);
        });
    }
}

TEST_F(NiuNiuFlowTest, OnlyAPlayOfTheSeatsOwnHandInItsTurnCountsAndOnlyOnce) {
    StartRound();
    BetAll();
    Each([](NiuNiuBattleGame& g) { g.DispatchCards(); });
    world.Run(0.25f);
    CardList hand;
    On(1, [&](NiuNiuBattleGame& g) { hand = g.GetLocalPlayer()->HandCards(); });
    ASSERT_EQ(hand.size(), 5u);
    CardList foreign = hand;
    const std::vector<int32_t> held = Values(hand);
    for (int32_t v : {102, 103, 104, 105, 106, 107})
        if (std::find(held.begin(), held.end(), v) == held.end()) {
            foreign[0] = Card::FromValues({v})[0];
            break;
        }
    const CardList two(hand.begin(), hand.begin() + 2), three(hand.begin() + 2, hand.end());
    const CardList otherTwo(hand.begin() + 3, hand.end()), otherThree(hand.begin(), hand.begin() + 3);
    const CardList foreignTwo(foreign.begin(), foreign.begin() + 2);
    struct Case {
        const char* what;
        bool playing;
        CardList cards, selected, others;
        bool applied;
    };
    // In order: each case sees the table the cases before it left.
    const std::vector<Case> cases = {
        {"outside the play phase", false, hand, two, three, false},
        {"with a card not in the hand", true, foreign, foreignTwo, three, false},
        {"the hand split three and two", true, hand, two, three, true},
        {"a second split of the same round", true, hand, otherTwo, otherThree, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Each([&](NiuNiuBattleGame& g) { g.isPlayingCard(c.playing); });
        On(1, [&](NiuNiuBattleGame& g) { g.PlayCards(2, c.cards, c.selected, c.others); });
        world.Run(0.25f);
        Each([&](NiuNiuBattleGame& g) {
            auto p = Seat(g, 2);
            EXPECT_EQ(p->DonePlay, c.applied);
            if (c.applied) {
                EXPECT_EQ(Values(p->SelectedCards), Values(two));  // the first split stays
                EXPECT_EQ(Values(p->NonSelectedCards), Values(three));
            }
        });
    }
    // The seat's own hand split four and one: every client shows the hand's best split instead.
    CardList third;
    On(2, [&](NiuNiuBattleGame& g) { third = g.GetLocalPlayer()->HandCards(); });
    ASSERT_EQ(third.size(), 5u);
    const RoundRules::BestSplit best = RoundRules::NiuNiuBestSplit(third);
    On(2, [&](NiuNiuBattleGame& g) {
        g.PlayCards(3, third, CardList(third.begin(), third.begin() + 1),
                    CardList(third.begin() + 1, third.end()));
    });
    world.Run(0.25f);
    Each([&](NiuNiuBattleGame& g) {
        auto p = Seat(g, 3);
        EXPECT_TRUE(p->DonePlay);
        EXPECT_EQ(Values(p->SelectedCards), Values(best.twoCards));
        EXPECT_EQ(Values(p->NonSelectedCards), Values(best.threeCards));
    });
}

}  // namespace

namespace {

// One table game without a room or seat widgets.
struct HeadlessTable {
    testing_support::TestPlayer tp;
    VORN_GameDataManager* data = nullptr;
    VORN_PlayerManager* players = nullptr;
    NiuNiuBattleGame* game = nullptr;

    HeadlessTable() {
        platform::GameObject* o = tp->CreateObject("Table");
        data = o->AddComponent<VORN_GameDataManager>();
        players = o->AddComponent<VORN_PlayerManager>();
        o->AddComponent<PunEventHandler>();
        game = o->AddComponent<NiuNiuBattleGame>();
        game->gameDataManager = data;
        game->playerManager = players;
        game->punEventHandler = o->GetComponent<PunEventHandler>();
        GameTableConfig table;
        table.GameletType = GameletType::NIU_NIU;
        table.TableType = GAME_TABLE_TYPE::MULTIPLAYERS;
        table.MinBet = 100;
        table.MaxBet = 100000;
        game->CurrentGameTable = table;
    }
    std::shared_ptr<VORN_Player> Sit(int32_t seatNo, int64_t chips) {
        auto p = std::make_shared<VORN_Player>();
        p->Id = "u" + std::to_string(seatNo);
        p->SeatNo = seatNo;
        p->IsPlaying = true;
        p->ChipAmount = chips;
        p->GameServer = game;
        players->InGamePlayers.push_back(p);
        return p;
    }
};

// The graph enters the show step again on every split that comes in: the hands turn over once a
// round, and only when every hand has been split.
TEST(NiuNiuFlowHeadlessTest, TheHandsTurnOverOnceARoundAfterEverySplit) {
    HeadlessTable t;
    std::vector<std::shared_ptr<VORN_Player>> seated;
    for (int32_t s = 1; s <= 3; ++s) {
        seated.push_back(t.Sit(s, 1000));
        seated.back()->DonePlay = true;
        seated.back()->DoneSplitCard = s != 3;
    }
    const auto shown = [&] {
        return std::all_of(seated.begin(), seated.end(), [](const auto& p) { return p->DoneShowCard; });
    };
    t.game->ShowAllPlayerCards();
    EXPECT_FALSE(shown());
    EXPECT_EQ(t.game->GetShowCardHandCount(), 1);
    seated[2]->DoneSplitCard = true;
    t.game->ShowAllPlayerCards();
    EXPECT_TRUE(shown());
    EXPECT_TRUE(t.game->isPlayingResult());
    for (auto& p : seated) p->DoneShowCard = false;
    t.game->ShowAllPlayerCards();  // the same round again
    EXPECT_FALSE(shown());
    t.data->SetGameRound(t.data->GameRound() + 1);
    t.game->ShowAllPlayerCards();
    EXPECT_TRUE(shown());
}

// An automatic bet the seat's chips cannot cover at the banker's best hand goes out lowered to what
// they cover, or not at all when that is not a bet the table takes.
TEST(NiuNiuFlowHeadlessTest, AnAutomaticBetIsLoweredToWhatTheChipsCover) {
    struct Case {
        int64_t chips;
        int64_t bet;
        int64_t booked;  // 0: none
    };
    for (const Case& c : std::vector<Case>{{10000, 10000, 10000 / 5}, {10000, 1000, 1000}, {300, 300, 0}}) {
        SCOPED_TRACE(c.chips);
        HeadlessTable t;
        // Without a room the announcement itself fails; the booking is what is looked at here.
        testing_support::ExpectErrors noRoom("outside a room", 0);
        ASSERT_EQ(t.game->LargestLossRatio(), 5.0f);
        auto p = t.Sit(2, c.chips);
        p->PlaceBet(c.bet, 1, 0, false);
        EXPECT_EQ(p->DoneBet, c.booked != 0);
        EXPECT_EQ(p->LastBet, c.booked);
        EXPECT_EQ(p->ChipAmount, c.chips - c.booked);
    }
}

// A seat whose chips cover no stake the table takes (300 chips cover at most 60 at the banker's best
// hand; the smallest bet is 100) sits the round out: the bets close without it.
TEST(NiuNiuFlowHeadlessTest, ASeatThatCanCoverNoStakeIsNotWaitedFor) {
    HeadlessTable t;
    testing_support::ExpectErrors noRoom("outside a room", 0);
    t.data->SetDealerSeatNo(1);
    t.Sit(1, 5000);
    auto poor = t.Sit(2, 300);
    auto enough = t.Sit(3, 600);  // covers 120
    auto bettor = t.Sit(4, 5000);
    EXPECT_FALSE(t.game->CanCoverMinStake(*poor));
    EXPECT_TRUE(t.game->CanCoverMinStake(*enough));
    t.game->isBetting(true);
    t.game->OnPlaceBet(4, 100, 1, 0, "");
    EXPECT_FALSE(t.game->IsAllPlayersBet());  // the seat with 600 chips can still bet
    t.game->OnPlaceBet(3, 100, 1, 0, "");
    EXPECT_TRUE(t.game->IsAllPlayersBet());
    EXPECT_EQ(poor->ChipAmount, 300);
    EXPECT_EQ(bettor->LastBet, 100);
}

}  // namespace
