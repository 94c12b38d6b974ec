/*
 * Checks that the card animation can be replayed without creating or replacing objects. The scene
 * is assembled while inactive, then activated so that the component sees complete card and layout
 * lists. After a delay the animator is enabled, and repeated replays are compared with the object
 * count and card list taken beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MovingCards.h"
#include "platform/runtime/Widgets.h"
#include "tests/engine/CardScene.h"

namespace {

using engine_test::CardScene;

int ObjectCount(platform::Player& p) {
    int n = 0;
    p.ForEachObject([&](platform::GameObject&) { ++n; });
    return n;
}

TEST(MovingCardsTest, ReplaysMoveTheSameCards) {
    CardScene scene;
    platform::Player& p = *scene.tp;
    platform::GameObject* deco = scene.table->CreateChild("MovingCards");
    // Kept inactive while the lists are filled, so the component doesn't start on half of them.
    deco->SetActive(false);
    auto* animator = deco->AddComponent<platform::Animator>();
    animator->SetEnabled(false);
    auto* moving = deco->AddComponent<MovingCards>();
    for (int i = 0; i < 4; ++i) {
        platform::GameObject* layout = deco->CreateChild("Layout" + std::to_string(i));
        layout->transform().SetAnchoredPosition({40.0f * static_cast<float>(i), -10});
        platform::GameObject* card = deco->CreateChild("Card" + std::to_string(i));
        card->AddComponent<platform::Image>();
        moving->Cards.push_back(card);
        moving->CardLayouts.push_back(layout);
    }
    moving->Cards.push_back(nullptr);  // a missing card and a card without layout are passed over
    moving->Cards.push_back(deco->CreateChild("Extra"));
    deco->SetActive(true);
    scene.Frames(1);

    // On start the cards are hidden and placed on their layouts, at x 0, 40, 80 and 120.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(moving->Cards[i]->activeSelf());
        EXPECT_EQ(moving->Cards[i]->transform().anchoredPosition(),
                  moving->CardLayouts[i]->transform().anchoredPosition());
    }
    // Brackets the delay: the animator is still off after 1.9 s and on by 2.1 s.
    scene.Wait(1.9f);
    EXPECT_FALSE(animator->enabled());
    scene.Wait(0.2f);
    EXPECT_TRUE(animator->enabled());

    const int objects = ObjectCount(p);
    const std::vector<platform::GameObject*> cards = moving->Cards;
    for (int round = 0; round < 20; ++round) {
        moving->Replay();
        EXPECT_EQ(animator->currentState(), MovingCards::kReplayState);
        scene.Wait(0.5f);
    }
    EXPECT_EQ(ObjectCount(p), objects);
    EXPECT_EQ(moving->Cards, cards);
    // One logged state per replay, so none of the 20 was skipped or played twice.
    EXPECT_EQ(animator->StateLog().size(), 20u);
}

}  // namespace
