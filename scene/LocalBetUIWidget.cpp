// The user's bet panel: the turn arc, the fixed choices, the slider with the amount it picked (also
// typed as digits), the bet button and the count-down sound. Hidden until the user's bet turn.

#include "engine/LocalBetUI.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/Player.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// The caption gets its amount when the panel opens.
platform::Button* Choice(platform::GameObject* row, const char* name, const std::string& caption,
                         LocalBetUI* ui, void (LocalBetUI::*bet)()) {
    // Takes the handler as a member pointer, so a new choice needs only its caption and a
    // LocalBetUI method without parameters.
    platform::Button* b = SceneKit::Button(row, name, caption);
    SceneKit::Bind<LocalBetUI>(b, ui, bet);
    return b;
}

}  // namespace

LocalBetUI* BuildLocalBetUI(platform::GameObject* parent, const std::string& name, GameServerBase* game) {
    platform::GameObject* panel = parent->CreateChild(name);
    platform::Image* arc = SceneKit::Picture(panel, "Arc", "bet_arc");
    arc->type = platform::ImageType::Filled;
    // The arc has its own inactive flag, so opening the panel does not show it; it has to be
    // activated separately.
    arc->gameObject()->SetActive(false);
    AudioSource* countDown = panel->CreateChild("CountDown")->AddComponent<AudioSource>();
    // The clip is found by this exact string, which the card panel uses as well. A renamed clip
    // means changing both places.
    countDown->setClip(parent->player().Audio().FindClip("CountDowndSound"));

    LocalBetUI* ui = panel->AddComponent<LocalBetUI>();
    // The panel knows the game only as a GameServerBase, so it does not depend on a particular
    // table game.
    ui->GameServer = game;
    ui->ArcMask = arc;
    ui->CountDown = countDown;
    // The layout group arranges the children of this row, so the choices appear in the order they
    // are created below.
    platform::GameObject* choices = panel->CreateChild("Choices");
    choices->AddComponent<platform::LayoutGroup>()->kind = platform::LayoutGroup::Kind::Horizontal;
    ui->MinBetButton = Choice(choices, "BetMin", ScriptLocalization::UI_BET_MIN(), ui, &LocalBetUI::BetMin);
    ui->LastBetButton =
        Choice(choices, "BetLast", ScriptLocalization::UI_BET_LAST(), ui, &LocalBetUI::BetLast);
    // Doubles the last bet and not the amount on the slider, as the bound handler BetLastDouble
    // shows.
    ui->DoubleBetButton =
        Choice(choices, "BetDouble", ScriptLocalization::UI_BET_DOUBLE(), ui, &LocalBetUI::BetLastDouble);
    ui->Bet25Button =
        Choice(choices, "Bet25", ScriptLocalization::UI_BET_QUARTER(), ui, &LocalBetUI::Bet25Percent);
    ui->Bet50Button =
        Choice(choices, "Bet50", ScriptLocalization::UI_BET_HALF(), ui, &LocalBetUI::Bet50Percent);
    ui->Bet100Button =
        Choice(choices, "BetAll", ScriptLocalization::ALL_IN(), ui, &LocalBetUI::Bet100Percent);
    // The slider and the input field are only handed to ui here; unlike the buttons, they get no
    // handler in this function.
    ui->BetSlider = panel->CreateChild("BetSlider")->AddComponent<platform::Slider>();
    ui->BetAmountInput = SceneKit::Input(panel, "BetAmount", platform::ContentType::IntegerNumber,
                                         ScriptLocalization::UI_CHIPS());
    // Sits directly under the panel, outside the row, so the layout group does not place it among
    // the fixed choices.
    ui->CurrentBetButton =
        Choice(panel, "BetCurrent", ScriptLocalization::UI_BET(), ui, &LocalBetUI::BetCurrent);
    panel->SetActive(false);
    return ui;
}
