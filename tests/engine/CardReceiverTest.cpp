/*
 * Checks how a CardReceiver hands out its card views in slot order and how it spaces their slots,
 * on rows built in a stepped test Player. MakeRow builds a hand, clones it into the table and runs
 * a frame. Deal then takes the next view, gives it a card and shows it face down, the state from
 * which the flip, reveal and reset tests start. NextCardHolder both advances the receive index and
 * realigns the slots, so the layout follows the number of views taken. Where slots or flips are
 * animated, a test has to wait before it reads the final position or face.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/Card.h"
#include "engine/CardReceiver.h"
#include "engine/PokerCard.h"
#include "platform/tween/Tweens.h"
#include "tests/engine/CardScene.h"

namespace {

using engine_test::CardScene;

// Local x of slot 0. SlotXs subtracts it, so the expected layouts start from 0.
constexpr float kX0 = -100;

// A row of `slots` slot objects, each holding one card view, with its receiver.
struct CardReceiverTest : ::testing::Test, CardScene {
    CardReceiver* row = nullptr;

    // Wired in a template and cloned into the table, as a built scene loads: the receiver wakes up
    // with its views in place.
    CardReceiver* MakeRow(int slots, bool disableAnimation = false, int showSlots = 0) {
        platform::GameObject* hand = tp->CreateTemplate("Hand");
        hand->transform().localPosition = {0, -400, 0};
        std::vector<PokerCard*> views;
        for (int i = 0; i < slots; ++i) {
            platform::GameObject* slot = hand->CreateChild("Slot" + std::to_string(i));
            // Only slot 0 gets a position here. The 130 steps and the shared y of 30 that the
            // tests expect for the other slots have to come from the receiver.
            if (i == 0) slot->transform().localPosition = {kX0, 30, 0};
            PokerCard* view = MakeCard("Card", slot);
            view->gameObject()->SetActive(false);
            views.push_back(view);
        }
        platform::GameObject* over = hand->CreateChild("ShowRow");
        // The offset differs from that of the anchor slots, so a show row found over the anchor
        // row was moved there by the receiver.
        over->transform().localPosition = {500, 80, 0};
        std::vector<PokerCard*> shows;
        for (int i = 0; i < showSlots; ++i) {
            PokerCard* view = MakeCard("Show", over->CreateChild("Show" + std::to_string(i)));
            view->gameObject()->SetActive(false);
            shows.push_back(view);
        }
        auto* r = hand->AddComponent<CardReceiver>();
        r->anchorCards = views;
        r->showCards = shows;
        r->DisableAnimation = disableAnimation;
        CardReceiver* clone = tp->Instantiate(*hand, table)->GetComponent<CardReceiver>();
        Frames(1);
        return clone;
    }
    std::vector<float> SlotXs(const CardReceiver& r) const {
        std::vector<float> out;
        for (PokerCard* v : r.anchorCards)
            out.push_back(CardReceiver::SlotOf(v)->transform().localPosition.x - kX0);
        return out;
    }
    // A dealt card arriving: the next slot, face down and shown.
    PokerCard* Deal(CardReceiver& r, int32_t wire) {
        // Taking the holder comes first: it closes up the row while this view is still hidden, so
        // on an animated row the new card's slot jumps and the shown ones slide.
        PokerCard* view = r.NextCardHolder();
        view->SetCard(Card::Decode(wire));
        view->Show(false);
        return view;
    }
};

// Slot x relative to slot 0 after receiving `cards` cards into an eight-slot row.
TEST_F(CardReceiverTest, RowClosesUpFromTheFourthCard) {
    struct LayoutCase {
        int cards;
        std::vector<float> xs;
    };
    // Home spacing is 130. From the fourth card the received cards sit 60 apart, from the seventh
    // 49, and the last one keeps the full 130 to its neighbour: five cards give 0, 60, 120, 180
    // and then 180 + 130 = 310. Slots not yet reached keep their home x, such as 650 for slot 5.
    const std::vector<float> full = {0, 130, 260, 390, 520, 650, 780, 910};
    const LayoutCase cases[] = {
        {1, full},
        {3, full},
        {4, {0, 60, 120, 250, 520, 650, 780, 910}},
        {5, {0, 60, 120, 180, 310, 650, 780, 910}},
        {6, {0, 60, 120, 180, 240, 370, 780, 910}},
        {7, {0, 49, 98, 147, 196, 245, 375, 910}},
        {8, {0, 49, 98, 147, 196, 245, 294, 424}},
    };
    for (bool animated : {false, true}) {
        CardReceiver* r = MakeRow(8, !animated);
        for (const LayoutCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.cards << " cards, animated " << animated);
            // Reset has to put the slots home at once even on the animated row, since the check
            // follows without a wait.
            r->Reset();
            EXPECT_EQ(SlotXs(*r), full);
            for (int i = 0; i < c.cards; ++i) Deal(*r, 102 + i);
            if (animated) Wait(0.3f);
            EXPECT_EQ(SlotXs(*r), c.xs);
            EXPECT_EQ(r->m_CardAligned, c.cards > 3);
            for (PokerCard* v : r->anchorCards)
                EXPECT_FLOAT_EQ(CardReceiver::SlotOf(v)->transform().localPosition.y, 30);
        }
        r->gameObject()->SetActive(false);
    }
}

// The show row lies over the anchor row and closes up with it, as far as it has views.
TEST_F(CardReceiverTest, ShowRowFollowsTheAnchorRowAsFarAsItReaches) {
    CardReceiver* r = MakeRow(7, true, 3);
    // World positions, because the two rows have different parents and their local x values do not
    // compare.
    auto showX = [&](size_t i) { return CardReceiver::SlotOf(r->showCards[i])->transform().position().x; };
    const float x0 = CardReceiver::SlotOf(r->anchorCards[0])->transform().position().x;
    EXPECT_FLOAT_EQ(showX(0), x0);
    EXPECT_FLOAT_EQ(CardReceiver::SlotOf(r->showCards[0])->transform().position().y,
                    CardReceiver::SlotOf(r->anchorCards[0])->transform().position().y);
    EXPECT_FLOAT_EQ(showX(2) - x0, 260);
    for (PokerCard* v : r->showCards) v->gameObject()->SetActive(true);
    for (int i = 0; i < 7; ++i) Deal(*r, 202 + i);
    // Seven cards close the row to steps of 49. The three show slots take the x of anchor slots 0
    // to 2; the other four anchors have no counterpart to move.
    EXPECT_EQ(SlotXs(*r), (std::vector<float>{0, 49, 98, 147, 196, 245, 375}));
    EXPECT_FLOAT_EQ(showX(1) - x0, 49);
    EXPECT_FLOAT_EQ(showX(2) - x0, 98);
}

TEST_F(CardReceiverTest, AlignmentMovesActiveCardsInATweenAndOthersAtOnce) {
    CardReceiver* r = MakeRow(6);
    for (int i = 0; i < 3; ++i) Deal(*r, 302 + i);
    PokerCard* fourth = r->NextCardHolder();  // not shown yet: its slot jumps
    // Slot 3 goes from 390 straight to 120 + 130 = 250, while slot 1 still reads its old 130 right
    // after the call.
    EXPECT_FLOAT_EQ(SlotXs(*r)[3], 250);
    EXPECT_FLOAT_EQ(SlotXs(*r)[1], 130);  // the shown ones slide
    EXPECT_TRUE(platform::Tweens::IsTweening(CardReceiver::SlotOf(r->anchorCards[1])));
    Wait(0.3f);
    EXPECT_FLOAT_EQ(SlotXs(*r)[1], 60);
    EXPECT_FALSE(fourth->gameObject()->activeSelf());
}

TEST_F(CardReceiverTest, ReceiveIndexStaysInsideTheRow) {
    CardReceiver* r = MakeRow(6, true);
    struct CountCase {
        int32_t set, got;
    };
    // The index of the last slot is the ceiling and 0 the floor: on six slots 9 becomes 5 and -1
    // becomes 0.
    for (const CountCase c : {CountCase{9, 5}, CountCase{-1, 0}, CountCase{3, 3}, CountCase{5, 5}}) {
        r->SetReceivedCardCount(c.set);
        EXPECT_EQ(r->ReceivedCardCount(), c.got) << c.set;
    }
    r->Reset();
    for (int i = 0; i < 5; ++i) Deal(*r, 202 + i);
    PokerCard* last = r->NextCardHolder();
    EXPECT_EQ(last, r->anchorCards.back());
    // Further calls on a full row return the last view again and leave the count at 5, so a full
    // row of six reports 5, not 6.
    EXPECT_EQ(r->NextCardHolder(), last);
    EXPECT_EQ(r->NextCardHolder(), last);
    EXPECT_EQ(r->ReceivedCardCount(), 5);

    r->m_NextReceiveIndex = 42;  // a count from outside the row
    // The field was written past SetReceivedCardCount, so NextCardHolder has to clamp by itself.
    EXPECT_EQ(r->NextCardHolder(), last);
    r->m_NextReceiveIndex = -7;
    EXPECT_EQ(r->NextCardHolder(), r->anchorCards.front());

    // With no views there is no slot to clamp to, so the holder is null and the count stays 0.
    CardReceiver empty;
    EXPECT_EQ(empty.NextCardHolder(), nullptr);
    empty.SetReceivedCardCount(3);
    EXPECT_EQ(empty.ReceivedCardCount(), 0);
}

TEST_F(CardReceiverTest, ResetHidesEveryViewFaceDown) {
    CardReceiver* r = MakeRow(4, true);
    for (int i = 0; i < 4; ++i) {
        PokerCard* v = Deal(*r, 110 + i);
        // Leaves each view face up, tilted, half turned and in the middle of a flip, so Reset has
        // to undo all of that.
        v->Show(true);
        v->SetRotateDegree(8);
        v->SetFlipDegree(90);
        v->FlipRight("busy", true);
    }
    r->Reset();
    for (size_t i = 0; i < r->anchorCards.size(); ++i) {
        PokerCard* v = r->anchorCards[i];
        EXPECT_FALSE(v->gameObject()->activeSelf());
        EXPECT_TRUE(v->ShowBack());
        EXPECT_FALSE(v->IsFlipping());
        EXPECT_EQ(v->IndexOnHand, static_cast<int32_t>(i));
        EXPECT_FLOAT_EQ(v->transform().localEulerAngles.y, 0);
    }
    EXPECT_EQ(r->ReceivedCardCount(), 0);
    EXPECT_FALSE(r->m_CardAligned);
}

TEST_F(CardReceiverTest, ShowCardsRedrawsAtOnce) {
    CardReceiver* r = MakeRow(5, true);
    const CardList cards = {Card::FromServerValue(114), Card::FromServerValue(210),
                            Card::FromServerValue(1515)};
    // With these flags the first card stays down, 210 shows its face, and 1515 still draws as a
    // back. The two slots beyond the list stay hidden.
    r->ShowCards(cards, false, true);
    std::vector<std::string> shown;
    for (PokerCard* v : r->anchorCards) shown.push_back(v->gameObject()->activeSelf() ? v->FaceText() : "-");
    EXPECT_EQ(shown, (std::vector<std::string>{"back", "10\u2665", "back", "-", "-"}));
    r->ShowCards(cards, true, false);
    EXPECT_TRUE(r->anchorCards[1]->ShowBack());
    EXPECT_EQ(r->ReceivedCardCount(), 3);
}

TEST_F(CardReceiverTest, HoleCardStaysDownOnArrival) {
    CardReceiver* r = MakeRow(4, true);
    r->AutoFlipOnReceiveCard = true;
    r->HideFirstDealtCard = true;
    PokerCard* hole = Deal(*r, 113);
    r->ReceiveCard("deal", nullptr, hole);
    PokerCard* up = Deal(*r, 212);
    r->ReceiveCard("deal", nullptr, up);
    // Longer than the quarter second of a flip, so a hole card that had started to turn would be
    // face up by now.
    Wait(0.5f);
    EXPECT_TRUE(hole->ShowBack());
    EXPECT_FALSE(up->ShowBack());
    EXPECT_EQ(up->FaceText(), "Q\u2665");
}

// Revealing the hole card: in place on a row that never closed up, with a slide out and back on one
// that did; the finish action follows the flip in both.
TEST_F(CardReceiverTest, HoleCardRevealSlidesOnlyOnAClosedRow) {
    for (int dealt : {2, 5}) {
        SCOPED_TRACE(dealt);
        CardReceiver* r = MakeRow(6);
        for (int i = 0; i < dealt; ++i) Deal(*r, 402 + i);
        Wait(0.3f);
        bool finished = false;
        int sequences = 0;
        float leftmost = 0;
        r->ShowFirstCard(
            "reveal",
            [&] {
                ++sequences;
                return platform::Tweens::NewSequence();
            },
            [&] { finished = true; });
        PokerCard* hole = r->anchorCards.front();
        // The slot ends at 0 in both cases, so only the lowest x on the way tells a slide from a
        // flip in place. The loop gives up after 32 frames, one second.
        for (int frame = 0; frame < 32 && !finished; ++frame) {
            Frames(1);
            leftmost = std::min(leftmost, SlotXs(*r)[0]);
        }
        EXPECT_TRUE(finished);
        EXPECT_FALSE(hole->ShowBack());
        EXPECT_EQ(sequences, 2);  // the reveal and the flip
        EXPECT_FLOAT_EQ(leftmost, dealt > 3 ? -120 : 0);
        EXPECT_FLOAT_EQ(SlotXs(*r)[0], 0);
        r->gameObject()->SetActive(false);
    }
}

TEST_F(CardReceiverTest, FlipsOfAFullRowReachTheLastSlot) {
    CardReceiver* r = MakeRow(3, true);
    // The receive index of a full three-slot row stops at 2, so flipping only the slots below the
    // count would miss the third card.
    for (int i = 0; i < 3; ++i) Deal(*r, 105 + i);
    bool finished = false;
    r->FlipReceivedCards("all", nullptr, false, [&] { finished = true; });
    Wait(0.5f);
    EXPECT_TRUE(finished);
    for (PokerCard* v : r->anchorCards) EXPECT_FALSE(v->ShowBack()) << v->IndexOnHand;

    r->Reset();
    for (int i = 0; i < 3; ++i) Deal(*r, 305 + i);
    r->ShowReceivedCards();
    for (PokerCard* v : r->anchorCards) EXPECT_EQ(v->ShowBack(), false);

    r->Reset();
    Deal(*r, 305);
    // DisableAnimation does not cover this flip: the card is still face down right after the call
    // and turns during the wait.
    r->ShowReceivedCards(nullptr, true);
    EXPECT_TRUE(r->anchorCards[0]->ShowBack());
    Wait(0.5f);
    EXPECT_FALSE(r->anchorCards[0]->ShowBack());
    EXPECT_FALSE(r->anchorCards[1]->gameObject()->activeSelf());
}

}  // namespace
