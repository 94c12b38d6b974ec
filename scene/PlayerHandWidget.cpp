// One seat's hand: the dealt-card row, the show row below it (the two-card group set apart from the
// others), the pattern texts under them and the blackjack markers. Every part starts hidden.

#include "engine/PlayerHand.h"
#include "engine/PokerCard.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

constexpr float kCardStep = 130;  // a card width and the gap
constexpr float kGroupGap = 40;   // between the show row's two groups

PokerCard* CardSlot(platform::GameObject* row, const std::string& name, platform::Vector3 at) {
    platform::GameObject* o = row->CreateChild(name);
    o->AddComponent<platform::Image>();
    o->transform().localPosition = at;
    o->SetActive(false);
    return o->AddComponent<PokerCard>();
}

// A text in a holder object of its own: the hand shows and hides the holder.
platform::Text* PatternLabel(platform::GameObject* parent, const char* name, float y) {
    platform::GameObject* holder = parent->CreateChild(name);
    holder->transform().localPosition = {0, y, 0};
    platform::Text* t = SceneKit::Label(holder, "Text", "");
    t->alignment = platform::TextAnchor::MiddleCenter;
    t->color = platform::Color::white();
    holder->SetActive(false);
    return t;
}

platform::GameObject* Marker(platform::GameObject* parent, const char* name, const char* sprite) {
    platform::Image* image = SceneKit::Picture(parent, name, sprite);
    image->gameObject()->SetActive(false);
    return image->gameObject();
}

}  // namespace

PlayerHand* BuildPlayerHand(platform::GameObject* parent, const std::string& name, GameletType kind,
                            int dealtSlots, int showSlots, int twoCardStartIndex) {
    platform::GameObject* o = parent->CreateChild(name);
    PlayerHand* hand = o->AddComponent<PlayerHand>();
    hand->GameletType = kind;
    hand->TwoCardStartIndex = twoCardStartIndex;

    platform::GameObject* dealt = o->CreateChild("Dealt");
    for (int i = 0; i < dealtSlots; ++i)
        hand->anchorCards.push_back(CardSlot(dealt, "Card" + std::to_string(i), {kCardStep * i, 0, 0}));
    platform::GameObject* shown = o->CreateChild("Shown");
    shown->transform().localPosition = {0, -180, 0};
    for (int i = 0; i < showSlots; ++i) {
        const float x = kCardStep * i + (i >= twoCardStartIndex ? kGroupGap : 0);
        hand->showCards.push_back(CardSlot(shown, "Card" + std::to_string(i), {x, 0, 0}));
    }
    hand->PatternText = PatternLabel(o, "Pattern", -300);
    hand->PatternText2 = PatternLabel(o, "Pattern2", -340);

    hand->DoubleLayer = Marker(o, "Double", "hand_double");
    hand->SurrenderLayer = Marker(o, "Surrender", "hand_surrender");
    hand->PointerLayer = Marker(o, "Pointer", "hand_pointer");
    hand->WinLoseText = SceneKit::Label(o, "WinLose", "");
    hand->WinLoseText->gameObject()->SetActive(false);
    hand->InsuranceLayer = Marker(o, "Insurance", "hand_insurance");
    hand->InsuranceText = SceneKit::Label(hand->InsuranceLayer, "Amount", "");
    hand->NoInsuranceLayer = Marker(o, "NoInsurance", "hand_no_insurance");
    hand->InsuranceWinLoseText = SceneKit::Label(o, "InsuranceWinLose", "");
    hand->InsuranceWinLoseText->gameObject()->SetActive(false);
    return hand;
}
