/*
 * Drives PokerCard views through flips, raises, drags, decoded values, saving and copying, then
 * checks the sprite, text, angle and position they end with. Animated tests set a card up, issue a
 * call and move time on with Frames or Wait, because the motion advances only as frames pass.
 * Their expectations are tied to timing: changing the flip's duration or the frame length moves
 * the frame on which the face swaps and the one on which the card is idle again. The later tests
 * cover the manager's choice of sprite and the helpers that act on whole rows of cards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cards/Card.h"
#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "engine/PokerUtils.h"
#include "tests/engine/CardScene.h"

namespace {

using engine_test::CardScene;

// CardScene supplies what the tests use without declaring it, such as manager, MakeCard, Frames
// and Wait. gtest builds a new fixture for each TEST_F.
struct PokerCardTest : ::testing::Test, CardScene {};

// A flip of 0.25 s in frames of 1/32 s: eight frames of 22.5 degrees, the edge passed on the fourth,
// the target reached on the eighth, idle after the ninth.
struct FlipCase {
    const char* name;
    bool startBack;
    // Set before the call. It matters to FlipRight, which aims at 180 from 0 or 33.3 but at 360
    // from 180; the Flip case starts its run at 180 although 0 is given here.
    float startDegree;
    int op;  // 0 FlipRight, 1 FlipLeft, 2 Flip
    // The midpoint between the first angle and the target, not a fixed 90 or 270: from 33.3 to 180
    // it is 33.3 + 73.35 = 106.65.
    float swapAngle;
    float endAngle;
};

// Every case gets its own card and is checked on each frame, so a swap that comes early, late or
// twice fails on the frame where it happens.
TEST_F(PokerCardTest, FlipSwapsFaceAndBackOnTheEdgeFrame) {
    const FlipCase cases[] = {
        {"right from 0 turns face down at 90", false, 0, 0, 90, 180},
        {"right from 180 targets 360, swaps at 270", false, 180, 0, 270, 360},
        {"left from 0 runs the long half turn to 180", false, 0, 1, 90, 180},
        {"Flip of a back runs 180 through 270 to 360", true, 0, 2, 270, 360},
        {"right from part way swaps once", false, 33.3f, 0, 33.3f + (180 - 33.3f) * 0.5f, 180},
    };
    int i = 0;
    for (const FlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        PokerCard* card = MakeCard("Card" + std::to_string(i++));
        card->SetCard(Card(CS_SPADE, CR_ACE));
        card->SetShowBack(c.startBack);
        Frames(1);  // started
        card->SetFlipDegree(c.startDegree);
        // The picture at rest. It has to hold through frame 3 and be gone from frame 4 on.
        const platform::Sprite before = Face(*card);
        if (c.op == 0) card->FlipRight("test");
        if (c.op == 1) card->FlipLeft("test");
        if (c.op == 2) card->Flip("test");
        ASSERT_TRUE(card->IsFlipping());
        for (int frame = 1; frame <= 8; ++frame) {
            Frames(1);
            if (frame < 4) {
                EXPECT_EQ(Face(*card), before) << "frame " << frame;
                EXPECT_EQ(card->ShowBack(), c.startBack) << "frame " << frame;
            } else {
                EXPECT_NE(Face(*card), before) << "frame " << frame;
                EXPECT_EQ(card->ShowBack(), !c.startBack) << "frame " << frame;
            }
            if (frame == 4) {
                EXPECT_FLOAT_EQ(card->FlipDegree(), c.swapAngle);
            }
        }
        EXPECT_FLOAT_EQ(card->FlipDegree(), c.endAngle);
        // The transform carries the same angle as the card, and a full turn stays at 360 instead
        // of wrapping to 0.
        EXPECT_FLOAT_EQ(card->transform().localEulerAngles.y, c.endAngle);
        EXPECT_TRUE(card->IsFlipping());  // the flip ends at the start of the next frame
        Frames(1);
        EXPECT_FALSE(card->IsFlipping());
        EXPECT_EQ(card->ShowBack(), !c.startBack);
        // The first argument of GetSprite asks for the back, so a card that began face up must now
        // match the back sprite.
        EXPECT_EQ(Face(*card), manager->GetSprite(!c.startBack, CS_SPADE, CR_ACE));
    }
}

// Without any card artwork (every sprite blank) a flip still turns the card over.
TEST_F(PokerCardTest, FlipTurnsTheCardOverWithoutArtwork) {
    // With no sprites to compare, the two sides can be told apart only by FaceText.
    manager->PokerCardSprites.clear();
    PokerCard* card = MakeCard("Card");
    card->SetCard(Card(CS_CLUB, CR_KING));
    card->SetShowBack(true);
    Frames(1);
    ASSERT_EQ(card->FaceText(), "back");
    card->Flip("face up");
    Frames(10);
    EXPECT_FALSE(card->IsFlipping());
    EXPECT_EQ(card->FaceText(), "K\u2663");
    card->FlipRight("face down");
    Frames(10);
    EXPECT_EQ(card->FaceText(), "back");
}

// Flip only turns a face-down card up, and a running flip keeps the card to itself unless the
// caller passes clearStatus.
TEST_F(PokerCardTest, FlipStartsOnlyOnAnIdleFaceDownView) {
    PokerCard* card = MakeCard("Card");
    card->SetCard(Card(CS_HEART, CR_TEN));
    Frames(1);
    card->Flip("face up");
    EXPECT_FALSE(card->IsFlipping());

    card->SetShowBack(true);
    card->Flip("first");
    ASSERT_TRUE(card->IsFlipping());
    Frames(2);
    // Two of eight frames into the turn from 180 to 360, which is 180 + 2 * 22.5 = 225.
    const float midway = card->FlipDegree();
    card->Flip("second");      // ignored while flipping
    card->FlipRight("right");  // ignored without clearStatus
    // Flip leaves status 2 and FlipRight status 1, so a 2 here shows that the first flip is still
    // the one running.
    EXPECT_EQ(card->flipStatus, 2);
    // An accepted FlipRight would have written its target here; 0 shows that the ignored call
    // changed nothing.
    EXPECT_FLOAT_EQ(card->maxAngle, 0);
    card->FlipRight("right", true);  // drops the running flip and starts from where it stands
    EXPECT_EQ(card->flipStatus, 1);
    EXPECT_FLOAT_EQ(card->minAngle, midway);
    EXPECT_FLOAT_EQ(card->maxAngle, 360);
}

TEST_F(PokerCardTest, RowFlipGivesItsDuration) {
    std::vector<PokerCard*> row;
    for (int i = 0; i < 3; ++i) row.push_back(MakeCard("Row" + std::to_string(i)));
    Frames(1);
    row[1]->SetShowBack(true);
    // Differs from the other two on purpose: a lone FlipRight from 180 would aim at 360, yet the
    // row call must bring all three cards to 180.
    row[2]->SetFlipDegree(180);
    EXPECT_FLOAT_EQ(PokerUtils::FlipRight(row, "row", false), 0.35f);
    for (PokerCard* c : row) {
        EXPECT_EQ(c->flipStatus, 1);
        EXPECT_FLOAT_EQ(c->maxAngle, 180);
    }
    // Without this the second call would meet cards that are still flipping. No frame has run
    // since the first call, so row[1] is still face down.
    for (PokerCard* c : row) c->ClearFlip();
    PokerUtils::FlipRight(row, "row", true);
    EXPECT_FALSE(row[1]->IsFlipping());  // the face-down one is skipped
    EXPECT_TRUE(row[0]->IsFlipping());
    // An empty row has nothing to wait for, so the duration is 0.
    EXPECT_FLOAT_EQ(PokerUtils::FlipRight({}, "empty", false), 0);
}

// A raise takes 0.35 s to saved height + 125; a lower returns to the saved height.
TEST_F(PokerCardTest, RaiseLowerAndDragEndAtTheirHeights) {
    PokerCard* card = MakeCard("Card");
    card->transform().localPosition = {40, -200, 0};
    Frames(1);
    int raised = 0;
    // Counts notices, not only raises: the first toggle, the repeated MoveUp and the lowering
    // toggle add up to the 3 expected below.
    card->onMoveUpDown.AddListener([&](PokerCard* c) {
        EXPECT_EQ(c, card);
        ++raised;
    });

    card->ToggleMove();
    EXPECT_TRUE(card->isMovingUp);
    Wait(0.1f);
    const float partWay = card->transform().localPosition.y;
    EXPECT_GT(partWay, -200);
    EXPECT_LT(partWay, -75);
    // The target is measured from the saved height, -200 + 125 = -75. Measured from partWay, the
    // card would climb too far.
    card->MoveUp();  // again, from part way: to the same height
    // Longer than the 0.35 s a move takes, so the card has come to rest before it is checked.
    Wait(0.5f);
    EXPECT_EQ(card->transform().localPosition, platform::Vector3(40, -75, 0));
    EXPECT_FALSE(card->IsMoving());
    card->ToggleMove();
    Wait(0.5f);
    EXPECT_EQ(card->transform().localPosition, platform::Vector3(40, -200, 0));
    EXPECT_EQ(raised, 3);

    struct Drag {
        float dy;
        float y;
    };
    card->DragMove({0, 50});
    EXPECT_FLOAT_EQ(card->transform().localPosition.y, -200);  // dragging not allowed
    card->IsDragAvail = true;
    // The drags add up, held between the saved and the raised height: -200 + 50 = -150; -150 + 200
    // = 50, held at -75; -75 - 30 = -105; -105 - 300 = -405, held at -200. The sideways 7 is
    // dropped each time.
    for (const Drag d : {Drag{50, -150}, Drag{200, -75}, Drag{-30, -105}, Drag{-300, -200}}) {
        card->DragMove({7, d.dy});
        EXPECT_FLOAT_EQ(card->transform().localPosition.y, d.y) << d.dy;
        EXPECT_FLOAT_EQ(card->transform().localPosition.x, 40);
    }
    card->MoveUp();
    Wait(0.1f);
    // Returns the card at once, in the middle of a raise. The second look after 0.5 s proves that
    // the raise was stopped too and does not carry the card up again.
    card->ResetMove();
    EXPECT_EQ(card->transform().localPosition, platform::Vector3(40, -200, 0));
    Wait(0.5f);
    EXPECT_EQ(card->transform().localPosition, platform::Vector3(40, -200, 0));
    EXPECT_FALSE(card->isMovingUp);
}

// Wire values name any suit and rank; only real cards pick a face, anything else shows the back.
TEST_F(PokerCardTest, ValuesThatNameNoCardShowTheBack) {
    struct ValueCase {
        // Suit times 100 plus rank: 114 is suit 1 with rank 14, the ace of spades, and 210 is suit
        // 2 with rank 10.
        int32_t wire;
        const char* sprite;
        const char* text;
    };
    const ValueCase cases[] = {
        {114, "cards1/S_A", "A\u2660"},
        {210, "cards1/H_10", "10\u2665"},
        {313, "cards1/D_K", "K\u2666"},
        {402, "cards1/C_2", "2\u2663"},
        {999, "cards1/joker", "Joker"},
        {0, "cards1/back", "back"},
        {115, "cards1/back", "back"},   // rank 15
        {101, "cards1/back", "back"},   // rank 1
        {100, "cards1/back", "back"},   // rank 0
        {614, "cards1/back", "back"},   // suit 6
        {1515, "cards1/back", "back"},  // suit 15, rank 15
        {-5, "cards1/back", "back"},
        {-214, "cards1/back", "back"},
        {std::numeric_limits<int32_t>::min(), "cards1/back", "back"},
        {std::numeric_limits<int32_t>::max(), "cards1/back", "back"},
    };
    // One view serves all the cases, so a face left over from the case before would show up as a
    // wrong sprite.
    PokerCard* card = MakeCard("Card");
    Frames(1);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.wire);
        card->SetCard(Card::Decode(c.wire));
        card->Show(true);
        EXPECT_EQ(Face(*card).name, c.sprite);
        EXPECT_EQ(card->FaceText(), c.text);
        card->SetShowBack(true);
        EXPECT_EQ(Face(*card).name, "cards1/back");
        EXPECT_EQ(card->FaceText(), "back");
        card->Flip("bad");  // turns over without reading outside the artwork
        // Exactly enough: eight frames to reach the target and a ninth to become idle, ready for
        // the next case.
        Frames(9);
        EXPECT_EQ(Face(*card).name, c.sprite);
    }
}

TEST_F(PokerCardTest, ManagerPicksFromTheDesignInUse) {
    EXPECT_EQ(manager->GetSprite(false, CS_BACK, CR_ACE).name, "cards1/back");
    EXPECT_EQ(manager->GetSprite(false, CS_JOKER, CR_JOKER).name, "cards1/joker");
    // The manager answers a real suit without a rank with an empty sprite, whereas a view given
    // the value 100 shows the back.
    EXPECT_TRUE(manager->GetSprite(false, CS_SPADE, CR_NONE).empty());
    EXPECT_EQ(manager->GetSprite(true, CS_SPADE, CR_ACE).name, "cards1/back");
    // Backs are recognised in either design, not only in the one that GetSprite is drawing from.
    EXPECT_TRUE(manager->IsCardBack(platform::Sprite("cards0/back")));
    EXPECT_FALSE(manager->IsCardBack(platform::Sprite("cards0/S_A")));
    EXPECT_FALSE(manager->IsCardBack(platform::Sprite()));
    // All four values end in cards0, so an index that fits no design falls back to that one
    // instead of reading past the list.
    for (int32_t index : {0, 2, -1, 99}) {
        manager->CardTypeIndex = index;
        EXPECT_EQ(manager->GetSprite(false, CS_HEART, CR_QUEEN).name, "cards0/H_Q") << index;
    }
    // The index is still 99 here, so neither it nor the list can supply a sprite, and even the
    // back comes out empty.
    manager->PokerCardSprites.clear();
    EXPECT_TRUE(manager->GetSprite(true, CS_HEART, CR_QUEEN).empty());
}

TEST_F(PokerCardTest, StateSavedAndRestoredAcrossAGame) {
    std::vector<PokerCard*> row = {MakeCard("A"), MakeCard("B"), MakeCard("C")};
    Frames(1);
    row[0]->SetRotateDegree(-12.5f);
    row[0]->SetCardScale(0.75f);
    row[0]->transform().localPosition = {10, 20, 3};
    row[1]->SetShowBack(true);
    PokerCardValues saved;
    // C is left out on purpose, to show what loading does with a card that has no entry.
    PokerUtils::SaveValues({row[0], row[1]}, saved);
    // Rotation and scale come first, and x, y and z stand in the fourth to sixth places. The order
    // is part of the format that LoadValues reads back.
    EXPECT_EQ(saved.at(row[0]), "-12.5,0.75,0,10,20,3,1");

    // Overwrites everything that was saved, so the old values can reappear only through
    // LoadValues.
    for (PokerCard* c : row) {
        c->SetRotateDegree(40);
        c->SetCardScale(2);
        c->transform().localPosition = {0, 0, 0};
        c->SetShowBack(false);
    }
    std::vector<PokerCard*> loaded;
    // The callback runs once per card in row order, including C, which has no saved entry.
    PokerUtils::LoadValues(row, saved, [&](PokerCard& c) { loaded.push_back(&c); });
    EXPECT_EQ(loaded, row);
    for (PokerCard* c : row) EXPECT_FALSE(c->gameObject()->activeSelf());  // saved or not
    EXPECT_FLOAT_EQ(row[0]->RotateDegree(), -12.5f);
    EXPECT_FLOAT_EQ(row[0]->transform().localScale.x, 0.75f);
    EXPECT_EQ(row[0]->transform().localPosition, platform::Vector3(10, 20, 3));
    EXPECT_TRUE(row[1]->ShowBack());
    EXPECT_FLOAT_EQ(row[2]->CardScale(), 2);  // nothing saved for it
}

TEST_F(PokerCardTest, CopiesAndRowsShowCards) {
    PokerCard* src = MakeCard("Src");
    PokerCard* dst = MakeCard("Dst");
    src->SetCard(Card(CS_CLUB, CR_JACK));
    src->SetCardScale(0.5f);
    src->SetRotateDegree(15);
    src->transform().localPosition = {300, 100, 0};
    // Hidden first, so that the active check below shows CopyFrom switching the card on.
    dst->gameObject()->SetActive(false);
    Frames(1);
    // The second argument multiplies the source's scale, 0.5 * 2 = 1, while the rotation is taken
    // over unchanged.
    dst->CopyFrom(*src, 2);
    EXPECT_EQ(dst->FaceText(), "J\u2663");
    EXPECT_FLOAT_EQ(dst->CardScale(), 1);
    EXPECT_FLOAT_EQ(dst->RotateDegree(), 15);
    EXPECT_TRUE(dst->gameObject()->activeSelf());
    EXPECT_EQ(dst->transform().position(), src->transform().position());

    std::vector<PokerCard*> views = {MakeCard("V0"), MakeCard("V1")};
    for (PokerCard* v : views) v->gameObject()->SetActive(false);
    // Three cards for two views: the surplus card is dropped, and the hidden views are switched on
    // as they are filled.
    CardUtils::ShowPokerCards(
        {Card::FromServerValue(214), Card::FromServerValue(305), Card::FromServerValue(111)}, views);
    EXPECT_EQ(views[0]->FaceText(), "A\u2665");
    EXPECT_EQ(views[1]->FaceText(), "5\u2666");
    for (PokerCard* v : views) EXPECT_TRUE(v->gameObject()->activeSelf());
    std::vector<PokerCard*> active;
    views[0]->gameObject()->SetActive(false);
    // Appends only the views that are active, so the one just hidden is left out.
    PokerUtils::AddActive(active, views);
    EXPECT_EQ(active, std::vector<PokerCard*>{views[1]});
}

}  // namespace
