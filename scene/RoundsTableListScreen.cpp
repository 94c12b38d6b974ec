// The table list of rounds tables (sit-and-go tournaments), shown over the lobby.

#include <functional>
#include <iterator>

#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "lobby/RoundsTableComponent.h"
#include "lobby/RoundsTableListUI.h"
#include "lobby/RoundsTableListView.h"
#include "platform/runtime/Widgets.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// Channels run from 0 to 1, so 0.16 is about 41 of 255. The list view gets the colours in this
// order.
constexpr platform::Color kRowColors[] = {{0.16f, 0.22f, 0.30f}, {0.12f, 0.17f, 0.24f}};

// Builds the row that the list view receives as its DefaultItem. The texts start empty, and both
// buttons are bound with the row as target, so each clone's buttons act on that clone.
const platform::GameObject* BuildRoundsRowTemplate(MainSceneParts& parts) {
    platform::GameObject* t = parts.player.CreateTemplate("RoundsTableRow");
    t->AddComponent<platform::Image>();
    RoundsTableComponent* row = t->AddComponent<RoundsTableComponent>();
    row->RoomNameText = SceneKit::Label(t, "RoomNameText", "");
    row->EntranceFeeText = SceneKit::Label(t, "EntranceFeeText", "");
    row->RulesText = SceneKit::Label(t, "RulesText", "");
    row->UsageSlider = t->CreateChild("UsageSlider")->AddComponent<platform::Slider>();
    // The slider only displays the usage; the player must not be able to drag it.
    row->UsageSlider->interactable = false;
    row->PlayButton = SceneKit::Button(t, "Play", ScriptLocalization::UI_PLAY());
    SceneKit::Bind(row->PlayButton, row, &RoundsTableComponent::Play);
    row->JoinVipButton = SceneKit::Button(t, "JoinVip", ScriptLocalization::UI_JOIN_VIP());
    SceneKit::Bind(row->JoinVipButton, row, &RoundsTableComponent::JoinVIP);
    // The row keeps the tag's object and not its text, so the tag can be shown or hidden as a
    // whole.
    row->VipTag = SceneKit::Label(t, "VipTag", "VIP")->gameObject();
    return t;
}

}  // namespace

void BuildRoundsTableListScreen(MainSceneParts& parts) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, "RoundsTableListUI", false);
    RoundsTableListUI* ui = screen->AddComponent<RoundsTableListUI>();
    ui->TitleText = SceneKit::Label(screen, "TitleText", "");
    ui->ChipAmountText = SceneKit::Label(screen, "ChipAmountText", "0");
    platform::GameObject* speed = screen->CreateChild("Speed");
    platform::ToggleGroup* group = speed->AddComponent<platform::ToggleGroup>();
    // The start states are set before the toggles join the group, so the group receives exactly
    // one toggle that is on, the slow one.
    ui->SpeedSlow = SceneKit::Toggle(speed, "SpeedSlow", ScriptLocalization::UI_SPEED_NORMAL(), true);
    ui->SpeedFast = SceneKit::Toggle(speed, "SpeedFast", ScriptLocalization::UI_SPEED_FAST(), false);
    for (platform::Toggle* t : {ui->SpeedSlow, ui->SpeedFast}) {
        t->SetGroup(group);
        // Switching fires both toggles (one off, one on): the list follows the one turned on.
        t->onValueChanged.AddPersistentListener<TableListUI>(
            ui, std::function<void(TableListUI&, bool)>([](TableListUI& list, bool isOn) {
                // Going from slow to fast calls this with false for SpeedSlow, which is ignored,
                // and with true for SpeedFast, which runs OnSwitchSpeed. Without the check the
                // operation would run twice for one switch.
                if (isOn) list.OnSwitchSpeed();
            }));
    }
    platform::GameObject* list = screen->CreateChild("ListView");
    list->AddComponent<platform::ScrollRect>()->content = list->CreateChild("Content");
    RoundsTableListView* view = list->AddComponent<RoundsTableListView>();
    view->DefaultItem = BuildRoundsRowTemplate(parts);
    view->BackgroundColors.assign(std::begin(kRowColors), std::end(kRowColors));
    ui->RoundsListView = view;
    // Bind deduces one type from both the target and the operation. PlayNow and BackToLobby belong
    // to TableListUI, so without the cast the target would give RoundsTableListUI, the two would
    // disagree and the call would not compile.
    SceneKit::Bind(SceneKit::Button(screen, "PlayNow", ScriptLocalization::UI_PLAY_NOW()),
                   static_cast<TableListUI*>(ui), &TableListUI::PlayNow);
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()),
                   static_cast<TableListUI*>(ui), &TableListUI::BackToLobby);
    parts.shell->RoundsTableListUI = screen;
}
