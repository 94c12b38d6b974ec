#pragma once
// A card scene with seat hands: each hand has its dealt and show rows, its pattern texts (each in a
// holder object that the hand shows and hides) and every blackjack marker.

#include <string>

#include "cards/Card.h"
#include "engine/PlayerHand.h"
#include "foundation/core/AppCardsHost.h"
#include "tests/engine/CardScene.h"

namespace engine_test {

struct HandScene : CardScene {
    HandScene() { AppCardsHost::InstallForProcess(); }

    PlayerHand* MakeHand(const std::string& name, int dealt = 5, int shown = 5,
                         GameletType kind = GameletType::NIU_NIU) {
        platform::GameObject* o = table->CreateChild(name);
        auto* hand = o->AddComponent<PlayerHand>();
        hand->GameletType = kind;
        for (int i = 0; i < dealt; ++i) {
            hand->anchorCards.push_back(MakeCard("Dealt" + std::to_string(i), o));
            hand->anchorCards.back()->transform().localPosition = {130.0f * i, 0, 0};
        }
        for (int i = 0; i < shown; ++i) {
            hand->showCards.push_back(MakeCard("Show" + std::to_string(i), o));
            hand->showCards.back()->transform().localPosition = {130.0f * i, -200, 0};
        }
        hand->PatternText = TextIn(o, "Pattern");
        hand->PatternText2 = TextIn(o, "Pattern2");
        hand->DoubleLayer = o->CreateChild("Double");
        hand->SurrenderLayer = o->CreateChild("Surrender");
        hand->PointerLayer = o->CreateChild("Pointer");
        hand->WinLoseText = o->CreateChild("WinLose")->AddComponent<platform::Text>();
        hand->InsuranceLayer = o->CreateChild("Insurance");
        hand->InsuranceText = hand->InsuranceLayer->CreateChild("Amount")->AddComponent<platform::Text>();
        hand->NoInsuranceLayer = o->CreateChild("NoInsurance");
        hand->InsuranceWinLoseText = o->CreateChild("InsuranceWinLose")->AddComponent<platform::Text>();
        hand->SaveLook();
        hand->Reset();
        return hand;
    }

    // The text shown in a pattern widget; "-" when its holder is hidden.
    static std::string Shown(const platform::Text* t) {
        return t->gameObject()->parent()->activeSelf() ? t->text : "-";
    }
    static bool Active(const PokerCard* v) { return v->gameObject()->activeSelf(); }

private:
    static platform::Text* TextIn(platform::GameObject* hand, const std::string& name) {
        return hand->CreateChild(name)->CreateChild("Text")->AddComponent<platform::Text>();
    }
};

}  // namespace engine_test
