// The user's card panel: one slot per card (a tap raises or lowers it, which selects it), a hint
// marker over each slot, the pattern texts of the selection, and the hint and play buttons. Hidden
// until the user must arrange his cards.

#include "engine/LocalPlayerUI.h"
#include "engine/PokerCard.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/widgets/TweenMoveController.h"
#include "platform/runtime/Player.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// Slot i is placed at 130 * i inside the Cards object: five slots run from 0 to 520, seven from 0
// to 780.
constexpr float kCardStep = 130;  // a card width and the gap

// Makes a centred white text that starts empty and hidden. The two callers pass -120 and -160,
// which puts the front pattern 40 below the main one.
platform::Text* Pattern(platform::GameObject* parent, const char* name, float y) {
    platform::Text* t = SceneKit::Label(parent, name, "");
    t->alignment = platform::TextAnchor::MiddleCenter;
    t->color = platform::Color::white();
    t->transform().SetAnchoredPosition({0, y});
    t->gameObject()->SetActive(false);
    return t;
}

}  // namespace

// Creates exactly the requested number of slots, all hidden at first, so a hand with fewer cards
// can leave the rest switched off. The slot count cannot grow later through this function.
LocalPlayerUI* BuildLocalPlayerUI(platform::GameObject* parent, const std::string& name, GameletType kind,
                                  GameServerBase* game, int slots) {
    platform::GameObject* panel = parent->CreateChild(name);
    LocalPlayerUI* ui = panel->AddComponent<LocalPlayerUI>();
    ui->GameletType = kind;
    ui->GameServer = game;
    platform::GameObject* cards = panel->CreateChild("Cards");
    for (int i = 0; i < slots; ++i) {
        platform::GameObject* o = cards->CreateChild("Card" + std::to_string(i + 1));
        o->AddComponent<platform::Image>();
        o->transform().localPosition = {kCardStep * static_cast<float>(i), 0, 0};
        PokerCard* card = o->AddComponent<PokerCard>();
        card->IsLocal = true;
        // Counts from 0 although the object names count from 1: "Card1" has IndexOnHand 0. The
        // value equals the card's position in PokerCards.
        card->IndexOnHand = i;
        // The button is added to the card's own object, so a tap anywhere on the card toggles that
        // card without going through the panel.
        SceneKit::Bind<PokerCard>(o->AddComponent<platform::Button>(), card, &PokerCard::ToggleMove);
        // As a child of the card, the marker keeps its place 110 above it when the card is raised
        // or lowered.
        platform::Image* marker = SceneKit::Picture(o, "HintMarker", "hint_arrow");
        marker->transform().localPosition = {0, 110, 0};
        TweenMoveController* bounce = marker->gameObject()->AddComponent<TweenMoveController>();
        bounce->_tweenMoveType = TweenMoveType::MovementYoyo;
        bounce->_targetLocation = {0, 20, 0};
        bounce->_moveDuration = 0.5f;
        // The marker and the card are hidden separately, so showing a card does not show its hint.
        marker->gameObject()->SetActive(false);
        o->SetActive(false);
        // Both lists grow in the same pass, so HintImages[i] is the marker of PokerCards[i].
        ui->PokerCards.push_back(card);
        ui->HintImages.push_back(marker);
    }
    ui->PatternText = Pattern(panel, "Pattern", -120);
    ui->TwoCardPatternText = Pattern(panel, "FrontPattern", -160);
    ui->HintButton = SceneKit::Button(panel, "Hint", ScriptLocalization::UI_HINT());
    SceneKit::Bind<LocalPlayerUI>(ui->HintButton, ui, &LocalPlayerUI::ToggleHint);
    ui->PlayButton = SceneKit::Button(panel, "Play", ScriptLocalization::UI_PLAY_CARDS());
    SceneKit::Bind<LocalPlayerUI>(ui->PlayButton, ui, &LocalPlayerUI::PlayCard);
    // The sound has a child object of its own under the panel, as in the bet panel.
    AudioSource* countDown = panel->CreateChild("CountDown")->AddComponent<AudioSource>();
    countDown->setClip(parent->player().Audio().FindClip("CountDowndSound"));
    ui->CountDown = countDown;
    panel->SetActive(false);
    return ui;
}
