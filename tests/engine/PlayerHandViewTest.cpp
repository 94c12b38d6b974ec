// The hand view on the table screen: split layouts, the split animation and its redraw, flipping and
// recycling, pattern texts and the blackjack markers, stepped on the virtual clock.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards/NiuNiuScore.h"
#include "engine/CardReceiver.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/tween/Tweens.h"
#include "tests/cards/CardNotation.h"
#include "tests/engine/PlayerHandScene.h"
#include "tests/support/StrictMode.h"

namespace {

using engine_test::HandScene;

// Hands a new tween sequence to the split and flip calls on request. It captures nothing, so one
// constant can serve scenes that are made and dropped from test to test.
const PlayerHand::SequenceFactory kSequences = [] { return platform::Tweens::NewSequence(); };

// The show row as the notation, "-" for a hidden slot.
std::string ShowRow(const PlayerHand& hand) {
    std::string out;
    for (const PokerCard* v : hand.showCards) {
        if (!out.empty()) out += ' ';
        // The card is copied into a fresh shared pointer because the notation helper takes one. A
        // hidden slot still adds a dash, so the position in the string matches the slot: "KS - -
        // 2C 5S" has slots 1 and 2 hidden.
        out += HandScene::Active(v) ? N(std::make_shared<Card>(v->GetCard())) : "-";
    }
    return out;
}

// The result is indexed by dealt slot and holds show slots. Two selected cards go to
// TwoCardStartIndex and after, any other number fills from slot 0, and the remaining cards take
// the other part of the row. A target slot past the end of the row becomes -1.
TEST(PlayerHandView, SplitLayouts) {
    struct Case {
        const char* name;
        const char* cards;
        const char* selected;
        const char* nonSelected;  // nullptr: none given
        int slots;
        int twoCardStart;
        std::vector<int32_t> expected;  // show slot of each dealt slot (-1: none)
    };
    // Traced for "out of order": JD KS QH take slots 0, 1, 2 and 5S 2C take 3, 4, so the dealt
    // order KS QH JD 2C 5S reads 1, 2, 0, 4, 3. Cards not named by either list follow in rising
    // rank with the ace high, which puts AD in slot 4 of the pai gow front case. With one selected
    // card the rest is 2C 5S JD QH from slot 3, so JD and QH would need slots 5 and 6 and get -1.
    const Case cases[] = {
        {"three selected in deal order", "KS QH JD 2C 5S", "KS QH JD", "2C 5S", 5, 3, {0, 1, 2, 3, 4}},
        {"three selected out of order", "KS QH JD 2C 5S", "JD KS QH", "5S 2C", 5, 3, {1, 2, 0, 4, 3}},
        {"two selected go to the two-card slots",
         "KS QH JD 2C 5S",
         "2C 5S",
         "KS QH JD",
         5,
         3,
         {0, 1, 2, 3, 4}},
        {"the rest sorted by rank", "KS QH JD 2C 5S", "2C 5S", nullptr, 5, 3, {2, 1, 0, 3, 4}},
        {"the rest after the given non-selected", "5S KS 2C QH JD", "2C QH KS", "JD", 5, 3, {4, 2, 0, 1, 3}},
        {"pai gow front hand selected",
         "2S 5H 8D JC QS KH AD",
         "KH QS",
         nullptr,
         7,
         5,
         {0, 1, 2, 3, 6, 5, 4}},
        {"pai gow back hand selected",
         "2S 5H 8D JC QS KH AD",
         "AD 2S 5H 8D JC",
         nullptr,
         7,
         5,
         {1, 2, 3, 4, 5, 6, 0}},
        // a split from a peer that does not fit the row: those cards get no slot
        {"one selected card", "KS QH JD 2C 5S", "KS", nullptr, 5, 3, {0, -1, -1, 3, 4}},
        {"a start beyond the row", "KS QH JD 2C 5S", "KS QH JD", nullptr, 5, 9, {0, 1, 2, -1, -1}},
    };
    for (const Case& c : cases) {
        HandScene s;
        PlayerHand* hand = s.MakeHand("Hand", c.slots, c.slots);
        // Must be set before the split is computed, since it decides where the two-card part
        // begins; the last case puts it at 9, outside the five slots.
        hand->TwoCardStartIndex = c.twoCardStart;
        hand->SetCards(H(c.cards));
        const CardList non = c.nonSelected ? H(c.nonSelected) : CardList();
        // A null list and an empty list are different inputs, so the pointer is passed just for
        // the cases that name non-selected cards.
        EXPECT_EQ(hand->SplitShowCards("test", H(c.selected), c.nonSelected ? &non : nullptr), c.expected)
            << c.name;
    }
}

TEST(PlayerHandView, SplitAnimationLandsEveryCardInItsSlotAndScoresTheSplit) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    std::vector<std::string> landed;
    // Runs once per landing card. By then the dealt view is already hidden and the show view has
    // taken over, so a handler must not count on the dealt view being visible.
    hand->OnSplitCardCompleteAction = [&](PlayerHand& h, PokerCard& dealt, PokerCard& shown) {
        EXPECT_EQ(&h, hand);
        EXPECT_FALSE(HandScene::Active(&dealt));
        landed.push_back(shown.name());
    };
    // The deal order is mixed on purpose: with 2C and 5S selected, the other three are sorted to
    // JD QH KS in slots 0 to 2, and 2C and 5S go to slots 3 and 4.
    hand->SetCards(H("2C KS QH 5S JD"));
    for (PokerCard* v : hand->anchorCards) v->Show(true);
    for (PokerCard* v : hand->showCards) v->Show(true);  // face up: the slots keep it

    int completions = 0;
    hand->PlaySplitCardAnimation(
        kSequences, H("2C 5S"), nullptr, [&] { ++completions; }, 0.5f);
    // J, Q and K count ten each and make 30, which leaves 2 + 5 = 7 points. The score is there
    // before the clock has moved at all.
    EXPECT_EQ(hand->Score()->Pattern(), NIU_PATTERN_BIGPOINT);  // scored as soon as it is shown
    // Half of the 0.5 second flight: neither the completion call nor the done flag may come this
    // early.
    s.Wait(0.25f);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(hand->DoneSplitCard());
    // Brings the total to 0.55 seconds, just past the end of the flight.
    s.Wait(0.3f);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(hand->DoneSplitCard());
    EXPECT_EQ(landed.size(), 5u);
    EXPECT_EQ(ShowRow(*hand), "JD QH KS 2C 5S");
    for (PokerCard* v : hand->anchorCards) EXPECT_FALSE(HandScene::Active(v));
    // each dealt card flew to its slot
    EXPECT_EQ(hand->anchorCards[0]->transform().position(), hand->showCards[3]->transform().position());
    // Another second on the clock shows that the completion call is not repeated.
    s.Wait(1);
    EXPECT_EQ(completions, 1);
}

TEST(PlayerHandView, ASplitThatDoesNotFitLandsOnlyTheCardsWithASlot) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    hand->SetCards(H("KS QH JD 2C 5S"));
    for (PokerCard* v : hand->anchorCards) v->Show(true);
    bool done = false;
    {
        // Two errors match the two cards without a slot, QH and JD. The expectation has to exist
        // before the call that reports them.
        testing_support::ExpectErrors expected("PlaySplitCardAnimation", 2);
        hand->PlaySplitCardAnimation(
            kSequences, H("KS"), nullptr, [&] { done = true; }, 0.2f);
    }
    s.Wait(0.3f);
    // Cards without a slot do not hold up the completion call, so a game flow that waits for it
    // goes on even after a split that does not fit.
    EXPECT_TRUE(done);
    EXPECT_EQ(ShowRow(*hand), "KS - - 2C 5S");
    EXPECT_TRUE(HandScene::Active(hand->anchorCards[1]));  // no slot: it stays where it was dealt
}

TEST(PlayerHandView, RedrawOfAFinishedSplit) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    hand->SetCards(H("2C KS QH 5S JD"));

    hand->DisplayShowCards(5, H("2C 5S KS QH"), nullptr);  // neither two cards nor count - 2: nothing
    EXPECT_EQ(ShowRow(*hand), "- - - - -");

    // Three cards are count - 2 for a hand of five, so they are taken as the back part and keep
    // the order given. The remaining 2C and 5S fill the two-card slots.
    hand->DisplayShowCards(5, H("KS QH JD"), nullptr);
    EXPECT_EQ(ShowRow(*hand), "KS QH JD 2C 5S");
    for (PokerCard* v : hand->showCards) EXPECT_FALSE(v->ShowBack());
    for (PokerCard* v : hand->anchorCards) EXPECT_FALSE(HandScene::Active(v));
    EXPECT_EQ(HandScene::Shown(hand->PatternText), ScriptLocalization::BIG_POINT() + " 7");
}

// The row must first be laid out, turned face down and cleared of its pattern text. Otherwise the
// later checks for faces and text would pass without the flip having done anything.
TEST(PlayerHandView, FlipShowsTheCardsBeforeTheStartAndTurnsTheRest) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    hand->SetCards(H("KS QH JD 2C 5S"));
    hand->DisplayShowCards(5, H("2C 5S"), nullptr);
    hand->DisplaySplitCards();
    // Clears the text that DisplayShowCards put up, so that its return after the flip can be told
    // apart from text that was there all along.
    hand->ShowPatternText("");
    for (PokerCard* v : hand->showCards) ASSERT_TRUE(v->ShowBack());

    // Start 2 and count 3: slots 0 and 1 are turned face up without animation and slots 2 to 4
    // flip. The return value is the time in seconds a caller has to wait.
    EXPECT_FLOAT_EQ(hand->FlipShowCards("test", kSequences, true, 2, 3), 0.35f);
    EXPECT_FALSE(hand->showCards[0]->ShowBack());
    EXPECT_FALSE(hand->showCards[1]->ShowBack());
    EXPECT_FALSE(hand->showCards[0]->IsFlipping());
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(hand->showCards[i]->IsFlipping()) << i;
    // The pattern text is held back while cards are still turning, so that it does not give the
    // result away early.
    EXPECT_EQ(HandScene::Shown(hand->PatternText), "-");
    s.Wait(0.4f);
    for (PokerCard* v : hand->showCards) EXPECT_FALSE(v->ShowBack());
    EXPECT_EQ(HandScene::Shown(hand->PatternText), ScriptLocalization::BIG_POINT() + " 7");

    // the dealt row: no card asked for takes no time; -1, -1 turns the whole row
    EXPECT_FLOAT_EQ(hand->FlipShowCards("test", kSequences, false, 0, 0), 0);
    // Five cards take the same 0.35 seconds as three did, because they turn together and not one
    // after another.
    EXPECT_FLOAT_EQ(hand->FlipShowCards("test", kSequences, false, -1, -1), 0.35f);
    for (PokerCard* v : hand->anchorCards) EXPECT_TRUE(v->IsFlipping());
}

// Asking for more cards than there are slots is allowed: a count of 9 on a row of five shows five
// backs.
TEST(PlayerHandView, RowsShownAndCountsClampedToTheSlots) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    hand->SetCards(H("KS QH JD 2C 5S"));
    hand->ShowDealtBackCards("test", 9);
    for (PokerCard* v : hand->anchorCards) EXPECT_TRUE(HandScene::Active(v) && v->ShowBack());

    // Start 1 and count 2 put slots 1 and 2 face up and leave the others face down, hence "bffbb".
    hand->DisplayAnchorCards(1, 2);
    std::string faces;
    for (PokerCard* v : hand->anchorCards) faces += v->ShowBack() ? 'b' : 'f';
    EXPECT_EQ(faces, "bffbb");
    // A start of -1 turns no card up, whatever the count says; the whole row goes back to face
    // down.
    hand->DisplayAnchorCards(-1, 5);
    for (PokerCard* v : hand->anchorCards) EXPECT_TRUE(v->ShowBack());
    EXPECT_EQ(ShowRow(*hand), "- - - - -");
    // With no split made, each dealt slot maps to the show slot of the same number.
    EXPECT_EQ(hand->GetShowCardIndexes(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(PlayerHandView, RecyclingHandsOverARowFaceDownWithTheMarkersHidden) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    hand->SetCards(H("KS QH JD 2C 5S"));
    hand->DisplayShowCards(5, H("KS QH JD"), nullptr);
    hand->SetDoubleLayerVisible(true);
    hand->ShowWinLose(300);
    std::vector<PokerCard*> recycled;
    // The list is filled by the time the call returns, although the cards need another 0.35
    // seconds to turn over. A caller that moves them should wait for the returned time.
    EXPECT_FLOAT_EQ(hand->RecycleCards(recycled, false), 0.35f);
    // After a displayed split the show row is what gets handed over, in slot order, and not the
    // dealt row, which is hidden by then.
    EXPECT_EQ(recycled, hand->showCards);
    EXPECT_FALSE(hand->DoubleLayerVisible());
    EXPECT_FALSE(hand->WinLoseTextVisible());
    EXPECT_EQ(HandScene::Shown(hand->PatternText), "-");
    s.Wait(0.4f);
    for (PokerCard* v : hand->showCards) EXPECT_TRUE(v->ShowBack());
}

// A fresh scene per block keeps a text from one kind of hand from being mistaken for the result of
// the next.
TEST(PlayerHandView, PatternTextsPerKind) {
    {
        HandScene s;
        PlayerHand* hand = s.MakeHand("Hand");
        // 10, K and Q make 30 and 5 + 5 makes 10, so both parts are multiples of ten: the niu niu
        // pattern.
        hand->SetCards(H("10S KH QD 5C 5S"));
        hand->CheckScore();
        hand->ShowCurrentPattern("test", false);
        EXPECT_EQ(HandScene::Shown(hand->PatternText), ScriptLocalization::NIU_NIU());
        EXPECT_EQ(HandScene::Shown(hand->PatternText2), "-");
        // With true as the second argument, the text that was on view a moment ago is taken away.
        hand->ShowCurrentPattern("test", true);
        EXPECT_EQ(HandScene::Shown(hand->PatternText), "-");
    }
    {
        HandScene s;
        PlayerHand* hand = s.MakeHand("Hand");
        // No three of 2, 3, 4, 6 and 9 add up to a multiple of ten, so the scored hand falls to
        // the high card text.
        hand->SetCards(H("2S 3H 4D 6C 9S"));
        hand->ShowCurrentPattern("test", false);  // not scored yet: no text
        EXPECT_EQ(HandScene::Shown(hand->PatternText), "-");
        hand->CheckScore();
        hand->ShowCurrentPattern("test", false);
        EXPECT_EQ(HandScene::Shown(hand->PatternText), ScriptLocalization::HIGH_CARD());
    }
    // The cards are those that gave a niu niu text above. For these kinds the same scored hand
    // must show nothing.
    for (GameletType kind : {GameletType::BACCARAT, GameletType::TEXAS_HOLDEM}) {
        HandScene s;
        PlayerHand* hand = s.MakeHand("Hand", 5, 5, kind);
        hand->SetCards(H("10S KH QD 5C 5S"));
        hand->CheckScore();
        hand->ShowCurrentPattern("test", false);
        EXPECT_EQ(HandScene::Shown(hand->PatternText), "-") << GameletTypeName(kind);
    }
}

TEST(PlayerHandView, WinLoseAndInsuranceTexts) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand", 5, 0, GameletType::BJ21);
    // A gain gets a plus sign, a loss its minus and zero no sign. Both lengths of grouping are
    // covered, 1,200 and 1,234,567.
    const std::pair<int64_t, const char*> amounts[] = {
        {0, "0"}, {-500, "-500"}, {1200, "+1,200"}, {1, "+1"}, {-1234567, "-1,234,567"}};
    for (const auto& [amount, text] : amounts) {
        hand->ShowWinLose(amount);
        EXPECT_EQ(hand->WinLoseText->text, text);
        EXPECT_TRUE(hand->WinLoseTextVisible());
        hand->ShowInsuranceWinLose(amount);
        EXPECT_EQ(hand->InsuranceWinLoseText->text, text);
    }

    // Zero means that insurance was declined, which has a layer of its own. The two layers exclude
    // each other, so a later amount must also hide the first one.
    hand->ShowInsurance(0);
    EXPECT_TRUE(hand->NoInsuranceLayer->activeSelf());
    EXPECT_FALSE(hand->InsuranceLayer->activeSelf());
    hand->ShowInsurance(2500);
    EXPECT_FALSE(hand->NoInsuranceLayer->activeSelf());
    EXPECT_TRUE(hand->InsuranceLayer->activeSelf());
    EXPECT_EQ(hand->InsuranceText->text, ScriptLocalization::Insurance() + " $2,500");
    hand->HideInsuranceLayer();
    EXPECT_FALSE(hand->InsuranceLayer->activeSelf());
    EXPECT_FALSE(hand->NoInsuranceLayer->activeSelf());
    EXPECT_FALSE(hand->InsuranceWinLoseText->gameObject()->activeSelf());

    // markers that exist toggle; a hand without them reads them as hidden
    hand->SetPointerLayerVisible(true);
    EXPECT_TRUE(hand->PointerLayerVisible());
    // Hiding the cards takes the blackjack markers with it; the pointer was switched on just
    // before to show this.
    hand->HideCards();
    EXPECT_FALSE(hand->PointerLayerVisible());
    hand->PointerLayer = nullptr;
    hand->SetPointerLayerVisible(true);
    EXPECT_FALSE(hand->PointerLayerVisible());

    // the insurance operations need their layers
    hand->InsuranceLayer = nullptr;
    // Unlike the optional pointer marker, a missing insurance layer is reported as an error, and
    // the call still returns.
    testing_support::ExpectErrors expected("ShowInsurance");
    hand->ShowInsurance(100);
}

TEST(PlayerHandView, ScreenTextShowsTheCardsOnViewAndTheShownTexts) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    EXPECT_EQ(hand->ScreenText(), "(no cards)");
    hand->SetCards(H("2C KS QH 5S JD"));
    // Two of the five cards are put on view, so the line has two entries, although the hand holds
    // five cards.
    hand->ShowDealtBackCards("test", 2);
    EXPECT_EQ(hand->ScreenText(), "back back");
    hand->DisplayAnchorCards(0, 5);
    EXPECT_EQ(hand->ScreenText(), "2\u2663 K\u2660 Q\u2665 5\u2660 J\u2666");
    // The show row now replaces the dealt one in the line, with the sorted three cards first. The
    // pattern text follows in quotes, then the signed amount.
    hand->DisplayShowCards(5, H("2C 5S"), nullptr);
    hand->ShowWinLose(1200);
    EXPECT_EQ(hand->ScreenText(),
              "J\u2666 Q\u2665 K\u2660 2\u2663 5\u2660 \"" + ScriptLocalization::BIG_POINT() + " 7\" +1,200");
}

// A blackjack hand wired in a template with a card row of its own, cloned as a built scene loads: the
// clone works on its own row's slots.
TEST(PlayerHandView, AClonedHandWithACardReceiverUsesTheReceiversSlots) {
    HandScene s;
    platform::GameObject* seat = s.tp->CreateTemplate("Seat");
    auto* receiver = seat->AddComponent<CardReceiver>();
    for (int i = 0; i < 6; ++i)
        receiver->anchorCards.push_back(s.MakeCard("Card", seat->CreateChild("Slot" + std::to_string(i))));
    auto* proto = seat->AddComponent<PlayerHand>();
    proto->GameletType = GameletType::BJ21;
    proto->cardReceiver = receiver;
    proto->WinLoseText = seat->CreateChild("WinLose")->AddComponent<platform::Text>();

    // The hand, its receiver and its text sit in one tree, so the copy has to have its references
    // moved to the copied parts. A reference left on the template would deal cards into the wrong
    // row.
    platform::GameObject* clone = s.tp->Instantiate(*seat, s.table);
    s.Frames(1);
    PlayerHand* hand = clone->GetComponent<PlayerHand>();
    CardReceiver* row = clone->GetComponent<CardReceiver>();
    ASSERT_NE(hand, proto);
    EXPECT_EQ(hand->cardReceiver, row);
    // The hand was given no anchor cards of its own; the accessor hands out the receiver's row
    // instead.
    EXPECT_EQ(hand->AnchorCards(), row->anchorCards);
    EXPECT_EQ(hand->WinLoseText->gameObject()->parent(), clone);
    EXPECT_EQ(hand->GameletType, GameletType::BJ21);

    hand->Reset();
    hand->SetCards(H("AS KH 5D"));
    EXPECT_EQ(hand->CardCount(), 3);
    // The one SetCards call on the hand must reach the receiver too, so both counts agree.
    EXPECT_EQ(row->ReceivedCardCount(), 3);
    EXPECT_EQ(N(hand->Cards()), "AS KH 5D");
    EXPECT_EQ(row->anchorCards[1]->GetCard().ServerValue(), 213);
    // The template hand still has no cards, which shows that the two share no card list.
    EXPECT_EQ(N(proto->Cards()), "");
}

TEST(PlayerHandView, ResetRestoresTheSavedLookFaceDownAndHidden) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    PokerCard* dealt = hand->anchorCards[2];
    // MakeHand has already saved the look, so this position must not become the one that Reset
    // returns to.
    hand->showCards[1]->transform().localPosition = {1, 2, 0};
    hand->SaveLook();  // a second save keeps the first look
    hand->SetCards(H("KS QH JD 2C 5S"));
    hand->SetIsLocal(true);
    EXPECT_TRUE(dealt->IsLocal);
    hand->DisplayShowCards(5, H("KS QH JD"), nullptr);
    hand->showCards[1]->transform().localEulerAngles = {10, 20, 30};
    hand->showCards[1]->transform().localPosition = {5, 6, 0};

    hand->Reset();
    // Reset clears the view but keeps the cards dealt to the hand, so the count is still five.
    EXPECT_EQ(hand->CardCount(), 5);
    for (PokerCard* v : hand->anchorCards) EXPECT_TRUE(!HandScene::Active(v) && v->ShowBack());
    for (PokerCard* v : hand->showCards) EXPECT_TRUE(!HandScene::Active(v) && v->ShowBack());
    EXPECT_EQ(hand->showCards[1]->transform().localEulerAngles, platform::Vector3(0, 0, 0));
    // Slot 1 was made at 130 * 1, -200 and saved there. Neither the later {1, 2, 0} nor {5, 6, 0}
    // may survive.
    EXPECT_EQ(hand->showCards[1]->transform().localPosition, platform::Vector3(130, -200, 0));
    EXPECT_FALSE(hand->DoneSplitCard());
    EXPECT_EQ(HandScene::Shown(hand->PatternText), "-");
}

}  // namespace
