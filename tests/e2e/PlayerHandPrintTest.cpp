#include <gtest/gtest.h>

#include <string>

#include "app/ScreenPrinter.h"
#include "engine/PlayerHand.h"
#include "engine/PokerCard.h"
#include "engine/PokerCardManager.h"
#include "foundation/core/AppCardsHost.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "scene/MainScene.h"
#include "scene/ScreenBuilders.h"
#include "tests/cards/CardNotation.h"
#include "tests/support/TestPlayer.h"

namespace {

// The terminal player prints a seat's hand on one line, as its cards and its pattern text; the card
// views and texts inside it are not listed again.
TEST(PlayerHandPrint, AHandReadsAsItsCardsAndPattern) {
    AppCardsHost::InstallForProcess();
    testing_support::TestPlayer tp;
    PlayerHand* hand = nullptr;
    tp.Load([&](platform::Player& p) {
        p.CreateObject("Cards")->AddComponent<PokerCardManager>();
        platform::GameObject* canvas = p.CreateObject(MainScene::kCanvas);
        canvas->SetTag(MainScene::kCanvas);
        platform::GameObject* table = canvas->CreateChild(MainScene::kScreens)->CreateChild("TableScreen");
        hand = BuildPlayerHand(table, "Hand1", GameletType::NIU_NIU);
    });
    tp.Frames(1);
    hand->Reset();
    hand->SetCards(H("10S KH QD 5C 5S"));
    hand->ShowDealtBackCards("test", 5);
    EXPECT_EQ(ScreenPrinter::Describe(*tp), "== TableScreen\n  Hand1: back back back back back\n");
    hand->DisplayShowCards(5, H("5C 5S"), nullptr);  // the other three in rank order
    EXPECT_EQ(ScreenPrinter::Describe(*tp),
              "== TableScreen\n  Hand1: 10\u2660 Q\u2666 K\u2665 5\u2663 5\u2660 \"" +
                  ScriptLocalization::NIU_NIU() + "\"\n");
}

}  // namespace
