// The NiuNiu table's drawing on a table screen built as the app builds it, driven by a round state
// the test sets: the deal's order and timing, the replay of a late joiner, the arcs, the split of a
// play that names only one group, seat numbers from the wire that name no seat, and the completions
// a table without seat widgets still runs.

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/Card.h"
#include "cards/NiuNiuScore.h"
#include "engine/BetChipsUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/AppCardsHost.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/GameTableConfig.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_Player.h"
#include "rooms/VORN_PlayerManager.h"
#include "scene/ScreenBuilders.h"
#include "tests/support/TestPlayer.h"

namespace {

// One thirty-second of a second is exact in binary floating point, so adding up frames gathers no
// rounding error.
constexpr float kDt = 1.0f / 32;

// Keeps the cards in the order written, which matters where a test picks cards out of the hand by
// index.
CardList Hand(std::initializer_list<std::pair<CardSuit, CardRank>> cards) {
    CardList out;
    for (auto [s, r] : cards) out.push_back(Card::Make(s, r));
    return out;
}

// With tens and pictures worth ten, 3 + 7 + 10 makes 20, so the best split leaves the ace and one
// ten-value card as the pair. The ace of spades is also the face that the late joiner's test looks
// for.
CardList FiveCards() {
    return Hand({{CS_SPADE, CR_ACE},
                 {CS_HEART, CR_TEN},
                 {CS_CLUB, CR_KING},
                 {CS_DIAMOND, CR_THREE},
                 {CS_SPADE, CR_SEVEN}});
}

std::vector<int32_t> Values(const CardList& cards) {
    return Card::ToValues(cards);
}

// A four-seat NiuNiu table screen (or, with widgets = false, the game alone) with a player manager.
struct TableScene {
    // The pointers below are plain ones to components created inside this player, so they are good
    // only while it and their objects live.
    testing_support::TestPlayer tp;
    NiuNiuBattleGame* game = nullptr;
    VORN_PlayerManager* players = nullptr;
    VORN_GameDataManager* round = nullptr;

    // Builds the scene inside the load callback, lets one frame pass, then wires the managers and
    // the table settings by hand and lets a second frame pass. Tests therefore start with a game
    // that has already ticked once with its data in place.
    explicit TableScene(bool widgets = true) {
        AppCardsHost::InstallForProcess();
        tp.Load([&](platform::Player& p) {
            platform::GameObject* services = p.CreateObject("Services");
            services->AddComponent<Loom>();
            services->AddComponent<VORN_ConfigController>();
            services->AddComponent<VORN_NativePlugController>();
            services->CreateChild("Sound")->AddComponent<VORN_SoundBase>();
            p.CreateObject("Cards")->AddComponent<PokerCardManager>();
            platform::GameObject* screen = p.CreateObject("Table");
            if (widgets) {
                game = BuildTableLayout(screen, GameletType::NIU_NIU, 4);
            } else {
                // Without the layout builder the round state must be added here, on the same
                // object as the game, because the lookup after the first frame searches that
                // object in both modes.
                game = screen->AddComponent<NiuNiuBattleGame>();
                screen->AddComponent<VORN_GameDataManager>();
            }
            platform::GameObject* pm = p.CreateObject("PlayerManager");
            players = pm->AddComponent<VORN_PlayerManager>();
        });
        tp.Frames(1, kDt);
        round = game->gameObject()->GetComponent<VORN_GameDataManager>();
        game->gameDataManager = round;
        game->playerManager = players;
        GameTableConfig table;
        table.GameletType = GameletType::NIU_NIU;
        table.TableType = GAME_TABLE_TYPE::MULTIPLAYERS;
        // The bet arcs are measured against this limit: 6 s elapsed leaves 9 of 15, a fill of 0.6.
        table.TimeoutForBet = 15;
        game->CurrentGameTable = table;
        tp.Frames(1, kDt);
    }

    // Takes any seat number unchecked, so a test can plant a record for a seat that does not
    // exist. The returned record is the same object that the manager's list holds, so changes made
    // to it afterwards are what the game reads.
    std::shared_ptr<VORN_Player> Seat(int32_t seatNo, CardList cards = FiveCards()) {
        auto p = std::make_shared<VORN_Player>();
        p->Id = "p" + std::to_string(seatNo);
        p->Nickname = "P" + std::to_string(seatNo);
        p->SeatNo = seatNo;
        p->IsPlaying = true;
        p->ChipAmount = 5000;
        p->FirstHandCards = std::move(cards);
        players->InGamePlayers.push_back(p);
        return p;
    }
    // Seats count from 1 and the widgets from 0. Nothing is range checked, so pass only seats 1 to
    // 4, and only on a scene with widgets.
    PlayerHand* HandAt(int32_t seatNo) { return game->PlayerHands[static_cast<size_t>(seatNo - 1)]; }
    PlayerProfile* ProfileAt(int32_t seatNo) { return game->profiles[static_cast<size_t>(seatNo - 1)]; }
    void Run(float seconds) { tp.Run(seconds, kDt); }
};

TEST(NiuNiuView, DealAnimatesEverySlotInDealOrderWithThePooledFlyingCards) {
    struct Case {
        int32_t dealer;
        // Seats in the order they are served: the next occupied seat after the dealer comes first
        // and the dealer last. With seats 1, 2 and 4 taken and dealer 2, the deal skips empty seat
        // 3, goes to 4, wraps to 1 and ends at 2.
        std::vector<int32_t> order;
    };
    for (const Case& c : {Case{2, {4, 1, 2}}, Case{4, {1, 2, 4}}, Case{1, {2, 4, 1}}}) {
        TableScene t;
        for (int32_t s : {1, 2, 4}) t.Seat(s);
        t.round->SetDealerSeatNo(c.dealer);
        t.round->SetIsDispatchingCards(true);
        // A copy taken before the deal, so the comparison below can tell whether the game swapped
        // or added flying cards.
        const std::vector<PokerCard*> pool = t.game->MovingCards;

        platform::Sequence deal = t.game->PlayDealCardAnimation(false, 0);
        ASSERT_TRUE(deal) << "dealer " << c.dealer;
        // Three players times five cards; it has to hold before the loop indexes fifteen slots.
        ASSERT_EQ(t.game->anchorCards.size(), 15u);
        for (size_t i = 0; i < 15; ++i) {
            // The deal goes round the table card by card: the remainder picks the player and the
            // quotient the card. Slot 4 is order[1]'s second card, which is seat 1 when seat 2
            // deals.
            PlayerHand* hand = t.HandAt(c.order[i % 3]);
            EXPECT_EQ(t.game->anchorCards[i], hand->AnchorCards()[i / 3])
                << "slot " << i << ", dealer " << c.dealer;
            EXPECT_EQ(t.game->anchorCards[i]->animMovingCard, pool[i]);
        }
        EXPECT_EQ(t.game->MovingCards, pool);  // nothing made per card
        EXPECT_GT(t.game->DispatchCardDuration, 0);

        // The duration is set by the deal itself, so it can be read only after the call above; the
        // extra half second lets the last landing finish.
        t.Run(t.game->DispatchCardDuration + 0.5f);
        for (PokerCard* slot : t.game->anchorCards) {
            EXPECT_TRUE(slot->gameObject()->activeSelf());
            EXPECT_TRUE(slot->ShowBack());
        }
        // Each flying card is hidden after its landing, and the slot underneath shows a back in
        // its place.
        for (PokerCard* flying : pool) EXPECT_FALSE(flying->gameObject()->activeSelf());
        EXPECT_TRUE(t.game->seqCardDict.empty());
        EXPECT_FALSE(t.game->isDispatchingCards()) << "the deal's end clears the phase";
    }
}

TEST(NiuNiuView, BatchDealStartsOneCardPerPlayerTogether) {
    // Three players are dealt in, so flying cards 0 to 2 form the first round and card 3 opens the
    // second. In a batch the first three leave together and card 3 leaves somewhere between 0.30 s
    // and 0.42 s; one by one, only two cards are on their way by 0.42 s.
    struct Case {
        bool batch;
        float at;
        std::vector<bool> moved;  // the first four flying cards
    };
    const Case cases[] = {
        {true, 0.05f, {true, true, true, false}},   {true, 0.30f, {true, true, true, false}},
        {true, 0.42f, {true, true, true, true}},    {false, 0.05f, {true, false, false, false}},
        {false, 0.42f, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        TableScene t;
        for (int32_t s : {1, 2, 3}) t.Seat(s);
        t.round->SetDealerSeatNo(3);
        t.game->BatchDeal = c.batch;
        t.game->DealCardOfBoxDistance = {0, 50, 0};
        // Read before the deal starts, as the fixed point that movement is measured from.
        const platform::Vector3 shoe = t.game->DealCardHolder->transform().position();
        t.game->PlayDealCardAnimation(false, 0);
        t.Run(c.at);
        for (size_t i = 0; i < c.moved.size(); ++i) {
            const platform::Vector3 at = t.game->MovingCards[i]->transform().position();
            // Exact comparison is intended: a card still waiting for its turn must lie precisely
            // on the shoe, so the slightest difference counts as having started.
            EXPECT_EQ(at.x != shoe.x || at.y != shoe.y, c.moved[i])
                << "card " << i << ", batch " << c.batch << ", at " << c.at;
        }
    }
}

TEST(NiuNiuView, JoinerAtTheResultsReplaysTheFinishedDealCardsAndResults) {
    TableScene t;
    auto dealer = t.Seat(1);
    auto winner = t.Seat(2);
    for (const auto& p : {dealer, winner}) {
        // Each record is given the split its own cards score best with, the pair as selected and
        // the three as the rest, as if the player had already shown it.
        NiuNiuScore best(p->FirstHandCards);
        p->DoneBet = true;
        p->DonePlay = true;
        p->DoneSplitCard = true;
        p->DoneShowCard = true;
        p->SelectedCards = best.TwoCards();
        p->NonSelectedCards = best.ThreeCards();
    }
    winner->LastBetAmount = 2;
    winner->LastBetUnitAmount = 100;
    winner->NetWinAmount = 1200;
    dealer->NetWinAmount = -1200;
    t.round->SetDealerSeatNo(1);
    // The round state describes a table already at its results, with every player flag done,
    // before the snapshot stages are replayed from it.
    t.round->SetIsPlayingResult(true);
    t.round->SetGameTableSnapshotStage(41);

    // Stops one short of the final stage, so the amounts can be checked while they are still on
    // show; stage 41 is replayed separately below and takes them down.
    const int32_t throughResults[] = {0, 1, 10, 11, 20, 21, 30, 31, 40};
    t.game->ShowSnapshotByStages(throughResults);
    // The deal was shown finished at once: no card in flight, nothing left to run.
    EXPECT_TRUE(t.game->seqCardDict.empty());
    // No frame has run since the replay, so flying cards that were merely on their way to landing
    // would still be active here.
    for (PokerCard* flying : t.game->MovingCards) EXPECT_FALSE(flying->gameObject()->activeSelf());
    for (int32_t s : {1, 2}) {
        // Both seats hold the same default hand, so the ace must be readable at each of them and
        // no slot may still show its back.
        const std::string shown = t.HandAt(s)->ScreenText();
        EXPECT_EQ(shown.find("back"), std::string::npos) << "seat " << s << ": " << shown;
        EXPECT_NE(shown.find("A♠"), std::string::npos) << "seat " << s << ": " << shown;
    }
    // Only the digits are searched for, so the same text matches the winner's gain and the
    // dealer's loss of 1200.
    for (int32_t s : {1, 2})
        EXPECT_NE(t.ProfileAt(s)->SeatText().find("1,200"), std::string::npos) << t.ProfileAt(s)->SeatText();

    const int32_t end[] = {41};
    t.game->ShowSnapshotByStages(end);
    for (int32_t s : {1, 2}) EXPECT_EQ(t.ProfileAt(s)->SeatText().find("1,200"), std::string::npos);
}

TEST(NiuNiuView, JoinerSeesTheRunningTurnArcsPartlyRunDown) {
    struct Case {
        int32_t stage;
        float elapsed;
        // Per seat 1..3 (seat 1 deals; seat 3 has bet and played): the arc shown, and its fill.
        std::vector<float> fill;  // -1: no arc
    };
    const Case cases[] = {
        {10, 6, {-1, 0.6f, -1}},
        {10, 0, {-1, 1, -1}},
        {10, 30, {-1, 0, -1}},
        {30, 3, {0.8f, 0.8f, -1}},
    };
    for (const Case& c : cases) {
        TableScene t;
        t.Seat(1);
        t.Seat(2);
        auto done = t.Seat(3);
        done->DoneBet = true;
        done->DonePlay = true;
        t.round->SetDealerSeatNo(1);
        // The scene sets only the betting limit, so the stage 30 case needs its own limit to
        // measure against.
        t.game->CurrentGameTable->TimeoutForPlayCard = 15;
        if (c.stage == 10) {
            t.round->SetIsBetting(true);
            t.round->SetBettingTime(c.elapsed);
        } else {
            t.round->SetIsPlayingCard(true);
            t.round->SetPlayingCardTime(c.elapsed);
        }
        // The phase flag and elapsed time must be set before this call, and the arcs are read
        // straight after it with no frame in between to run them down further.
        t.game->ShowSnapshotByStage(c.stage);
        for (int32_t s = 1; s <= 3; ++s) {
            PlayerProfile* profile = t.ProfileAt(s);
            const float want = c.fill[static_cast<size_t>(s - 1)];
            EXPECT_EQ(profile->IsShowArc(), want >= 0) << "stage " << c.stage << ", seat " << s;
            if (want >= 0) {
                EXPECT_NEAR(profile->Arc(), want, 1e-4) << "stage " << c.stage << ", seat " << s;
            }
        }
    }
}

TEST(NiuNiuView, APlayNamingOneGroupIsSplitWithTheRestOfTheHand) {
    const CardList hand = FiveCards();
    // The ten and the seven, deliberately not the best pair: the other three add up to 14. A game
    // that ignored the named group and split the hand itself would show different cards.
    const CardList two = {hand[1], hand[4]};
    const CardList three = {hand[0], hand[2], hand[3]};
    const NiuNiuScore best(hand);
    struct Case {
        const char* what;
        // An empty list means that the play did not name that group. The missing group is filled
        // from the rest of the hand, and when both are missing the best split is used.
        CardList selected, others;
        CardList wantSelected;
    };
    const Case cases[] = {
        {"no selected cards", {}, three, two},
        {"no other cards", two, {}, two},
        {"neither", {}, {}, best.TwoCards()},
    };
    for (const Case& c : cases) {
        TableScene t;
        auto p = t.Seat(2, hand);
        t.round->SetDealerSeatNo(1);
        int completions = 0;
        t.game->PlaySplitCardAnimation(
            2, c.selected, c.others, [&] { ++completions; }, 0.2f);
        t.Run(0.5f);
        EXPECT_EQ(completions, 1) << c.what;
        EXPECT_TRUE(p->DoneSplitCard) << c.what;
        PlayerHand* ui = t.HandAt(2);
        EXPECT_TRUE(ui->DoneSplitCard()) << c.what;
        // The groups are compared as sorted values, since only their membership matters and not
        // the order in which they are shown.
        std::vector<int32_t> got = Values(ui->SelectedCards());
        std::vector<int32_t> want = Values(c.wantSelected);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
        EXPECT_EQ(ui->NonSelectedCards().size(), 3u) << c.what;
    }
}

TEST(NiuNiuView, GatheredCardsFlyToTheFoldStackThenTheFinishRunsOnce) {
    TableScene t;
    t.Seat(1);
    t.round->SetDealerSeatNo(1);
    // One seat gives five slots, which are filled by the time the call returns, so they can be
    // handed to the gathering at once.
    t.game->PlayDealCardAnimation(true, 0);
    ASSERT_EQ(t.game->anchorCards.size(), 5u);
    const platform::Vector3 fold = t.game->FoldCardHolder->transform().position();
    int finished = 0;
    t.game->PlayRecycleCardAnimation(t.game->anchorCards, [&] { ++finished; });
    t.Run(0.5f);  // gathered (0.25 s), but the stack's pause is still running
    EXPECT_EQ(finished, 0);
    for (PokerCard* card : t.game->anchorCards) {
        const platform::Vector3 at = card->transform().position();
        EXPECT_NEAR(at.x, fold.x, 1e-3);
        EXPECT_NEAR(at.y, fold.y, 1e-3);
        // Cards on the fold stack lie turned by 30 degrees, so position alone would not prove they
        // had settled.
        EXPECT_NEAR(card->transform().localEulerAngles.z, 30, 1e-3);
    }
    t.Run(0.5f);
    EXPECT_EQ(finished, 1);
}

TEST(NiuNiuView, ABetWhoseStakeOverflowsShowsNoChips) {
    struct Case {
        // The stake is amount times unit: 2 x 100 shows 200, while the largest amount times 100
        // and the smallest times 2 both leave the 64-bit range.
        int64_t amount, unit;
        bool shown;
    };
    for (const Case& c : {Case{2, 100, true}, Case{INT64_MAX, 100, false}, Case{INT64_MIN, 2, false}}) {
        TableScene t;
        t.Seat(1);
        auto p = t.Seat(2);
        p->DoneBet = true;
        p->LastBetAmount = c.amount;
        p->LastBetUnitAmount = c.unit;
        t.round->SetDealerSeatNo(1);
        // Zero is not a seat here: seat 2's chips are redrawn by it too. BetChips counts from 0,
        // so index 1 below is seat 2.
        t.game->RedrawPlayerBets(0);
        EXPECT_EQ(t.game->BetChips[1]->gameObject()->activeSelf(), c.shown) << c.amount;
        if (c.shown) {
            EXPECT_EQ(t.game->BetChips[1]->Amount(), 200);
        }
    }
}

TEST(NiuNiuView, SeatNumbersThatNameNoSeatDrawNothing) {
    // Values just below and just past the four seats, and the integer limits; for INT_MIN even the
    // step from seat number to index, minus one, would overflow.
    for (int32_t bad : {0, -1, 5, 64, INT_MAX, INT_MIN}) {
        TableScene t;
        t.Seat(1);
        auto stray = t.Seat(bad);  // a record from the wire with a seat the table does not have
        stray->DoneBet = true;
        stray->LastBetAmount = 1;
        stray->LastBetUnitAmount = 100;
        t.round->SetDealerSeatNo(bad);
        t.round->SetIsBetting(true);

        t.game->RedrawInGamePlayer(bad);
        t.game->RedrawPlayerBets(bad);
        t.game->RedrawPlayerBets(0);
        t.game->ShowPlayerTimer(1, 15, 1);
        t.game->ShowPlayerCards(0);
        t.game->ShowSnapshot_DealerIcon();
        int completions = 0;
        t.game->PlaySplitCardAnimation(
            bad, {}, {}, [&] { ++completions; }, 0.2f);
        // No frame has run yet, so the completion came from inside the call. Whoever waits for the
        // split is released even though there is nothing to draw.
        EXPECT_EQ(completions, 1) << bad;
        t.game->PlayDealCardAnimation(true, 0);
        EXPECT_EQ(t.game->anchorCards.size(), 5u) << "only seat 1's slots: " << bad;

        // Seat 0 is no dealer: the icon waits at its home spot.
        EXPECT_EQ(t.game->DealerIcon->activeSelf(), bad == 0) << bad;
        // The stray record must not end up at another seat either, so the three seats nobody took
        // stay hidden.
        for (int32_t s = 2; s <= 4; ++s) EXPECT_FALSE(t.ProfileAt(s)->gameObject()->activeSelf()) << bad;
        // The completion runs, but the record is not marked as split.
        EXPECT_FALSE(stray->DoneSplitCard) << bad;
        // Gives anything the calls may have queued a chance to run before the scene goes away.
        t.Run(0.5f);
    }
}

TEST(NiuNiuView, WithoutSeatWidgetsTheDealSplitAndFlipStillComplete) {
    TableScene t(false);
    auto p = t.Seat(1);
    t.Seat(2);
    t.round->SetDealerSeatNo(1);
    t.round->SetIsDispatchingCards(true);

    t.game->PlayDealCardAnimation(false, 0);
    // Checked without running a frame: with no slots to fly to, the dealing phase is cleared
    // within the call.
    EXPECT_FALSE(t.game->isDispatchingCards()) << "the deal ends at once";

    int split = 0;
    t.game->PlaySplitCardAnimation(
        1, {}, {}, [&] { ++split; }, 0.3f);
    EXPECT_EQ(split, 1);
    EXPECT_TRUE(p->DoneSplitCard);

    int flipped = 0;
    // The flip callback hands back an empty sequence, so the completion runs inside the call. With
    // no callback at all, as below, it comes later, once frames have run.
    t.game->FlipPlayerCards([] { return platform::Sequence(); }, [&] { ++flipped; });
    EXPECT_EQ(flipped, 1) << "no sequence to wait on";
    t.game->FlipPlayerCards({}, [&] { ++flipped; });
    t.Run(0.5f);
    EXPECT_EQ(flipped, 2) << "on the tween clock";
}

TEST(NiuNiuView, LeavingTheTableMidAnimationRunsNoneOfItsSteps) {
    // The deal, the gathering and a split each leave callbacks on the game behind them: once the
    // screen is gone, none may run.
    for (int what : {0, 1, 2}) {
        SCOPED_TRACE(what);
        TableScene t;
        for (int32_t s : {1, 2, 4}) t.Seat(s);
        t.round->SetDealerSeatNo(2);
        t.round->SetIsDispatchingCards(true);
        if (what == 0) {
            ASSERT_TRUE(t.game->PlayDealCardAnimation(false, 0));
        } else if (what == 1) {
            t.game->PlayDealCardAnimation(true, 0);
            t.game->PlayRecycleCardAnimation(t.game->anchorCards, [] {});
        } else {
            t.game->PlayDealCardAnimation(true, 0);
            t.game->PlaySplitCardAnimation(
                1, {}, {}, [] {}, 0.3f);
        }
        // Shorter than the quarter second of gathering and the 0.3 s split, so the work is still
        // under way when the screen goes.
        t.Run(0.1f);
        // Only the game's object is destroyed. The player and its clock keep running, so the five
        // seconds that follow would reach any callback left behind; t.game must not be touched
        // after this.
        t.tp->DestroyImmediate(t.game->gameObject());
        t.Run(5);
    }
}

}  // namespace
