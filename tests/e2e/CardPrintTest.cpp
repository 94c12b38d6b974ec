/*
 * Builds a small scene of four card views on one table screen, then compares the printer's text
 * with what the cards should read as. The cards are set while the scene loads, and a frame runs
 * before the first print.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/ScreenPrinter.h"
#include "cards/Card.h"
#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "scene/MainScene.h"
#include "tests/support/TestPlayer.h"

namespace {

// The terminal player reads a card view as the card a person sees, whatever its sprite is called.
TEST(CardPrint, CardsReadAsRankAndSuitOrBack) {
    testing_support::TestPlayer tp;
    PokerCard* cards[4] = {};
    tp.Load([&](platform::Player& p) {
        p.CreateObject("Cards")->AddComponent<PokerCardManager>();
        platform::GameObject* canvas = p.CreateObject(MainScene::kCanvas);
        canvas->SetTag(MainScene::kCanvas);
        platform::GameObject* table = canvas->CreateChild(MainScene::kScreens)->CreateChild("TableScreen");
        // The expected output shows how the numbers read: 114 is suit 1 with rank 14, the ace of
        // spades, and 210 is suit 2 with rank 10, the ten of hearts. Both 0 and 1515 print as a
        // back.
        const int32_t wire[4] = {114, 210, 0, 1515};
        for (int i = 0; i < 4; ++i) {
            platform::GameObject* o = table->CreateChild("Card" + std::to_string(i));
            o->AddComponent<platform::Image>();
            cards[i] = o->AddComponent<PokerCard>();
            cards[i]->SetCard(Card::Decode(wire[i]));
        }
    });
    tp.Frames(1);
    cards[1]->SetShowBack(true);
    EXPECT_EQ(ScreenPrinter::Describe(*tp),
              "== TableScreen\n"
              "  Card0: A\u2660\n"
              "  Card1: back\n"
              "  Card2: back\n"
              "  Card3: back\n");
    // Turning the card face up again brings back the ten of hearts, so showing the back did not
    // lose its value.
    cards[1]->Show(true);
    EXPECT_NE(ScreenPrinter::Describe(*tp).find("  Card1: 10\u2665\n"), std::string::npos);
}

}  // namespace
