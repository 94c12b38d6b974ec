// The table lists shown over the lobby: one of one-on-one, multiplayer and side-bet tables and one of
// rounds tables. Each has its title and the user's balance, the speed toggles, the scrolling list of
// table rows (copies of one row template), play-now and back. The shell fills them when it shows one.

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/TableComponent.h"
#include "rooms/TableListUI.h"
#include "rooms/TableListView.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// Row backgrounds alternate between two shades.
constexpr platform::Color kRowColors[] = {{0.16f, 0.22f, 0.30f}, {0.12f, 0.17f, 0.24f}};

const platform::GameObject* BuildTableRowTemplate(MainSceneParts& parts) {
    platform::GameObject* t = parts.player.CreateTemplate("TableRow");
    t->AddComponent<platform::Image>();
    TableComponent* row = t->AddComponent<TableComponent>();
    row->RoomNameText = SceneKit::Label(t, "RoomNameText", "");
    row->BetRangeText = SceneKit::Label(t, "BetRangeText", "");
    row->BringInRangeText = SceneKit::Label(t, "BringInRangeText", "");
    row->UsageSlider = t->CreateChild("UsageSlider")->AddComponent<platform::Slider>();
    row->UsageSlider->interactable = false;
    row->PlayButton = SceneKit::Button(t, "Play", ScriptLocalization::UI_PLAY());
    SceneKit::Bind(row->PlayButton, row, &TableComponent::Play);
    row->JoinVipButton = SceneKit::Button(t, "JoinVip", ScriptLocalization::UI_JOIN_VIP());
    SceneKit::Bind(row->JoinVipButton, row, &TableComponent::JoinVIP);
    row->VipTag = SceneKit::Label(t, "VipTag", "VIP")->gameObject();
    return t;
}

}  // namespace

void BindBackToLobby(platform::Button* button, platform::GameObject* screen) {
    SceneKit::Bind(button, &VORN_SoundBase::ClosePop, [screen] {
        if (GameManager* gm = GameManager::Instance()) {
            gm->ShowUI(screen, false);
            gm->ShowLobby(true, false, true, true);
        }
    });
}

platform::GameObject* BuildTableListLayout(MainSceneParts& parts, const char* name) {
    platform::GameObject* screen = SceneKit::Screen(parts.screens, name, false);
    TableListUI* ui = screen->AddComponent<TableListUI>();
    ui->TitleText = SceneKit::Label(screen, "TitleText", "");
    ui->ChipAmountText = SceneKit::Label(screen, "ChipAmountText", "0");
    platform::GameObject* speed = screen->CreateChild("Speed");
    platform::ToggleGroup* group = speed->AddComponent<platform::ToggleGroup>();
    ui->SpeedSlow = SceneKit::Toggle(speed, "SpeedSlow", ScriptLocalization::UI_SPEED_NORMAL(), true);
    ui->SpeedFast = SceneKit::Toggle(speed, "SpeedFast", ScriptLocalization::UI_SPEED_FAST(), false);
    for (platform::Toggle* t : {ui->SpeedSlow, ui->SpeedFast}) {
        t->SetGroup(group);
        // Switching fires both toggles (one off, one on): the list follows the one turned on.
        t->onValueChanged.AddPersistentListener<TableListUI>(
            ui, std::function<void(TableListUI&, bool)>([](TableListUI& list, bool isOn) {
                if (isOn) list.OnSwitchSpeed();
            }));
    }
    platform::GameObject* list = screen->CreateChild("ListView");
    list->AddComponent<platform::ScrollRect>()->content = list->CreateChild("Content");
    TableListView* view = list->AddComponent<TableListView>();
    view->DefaultItem = BuildTableRowTemplate(parts);
    view->BackgroundColors.assign(std::begin(kRowColors), std::end(kRowColors));
    ui->ListView = view;
    SceneKit::Bind(SceneKit::Button(screen, "PlayNow", ScriptLocalization::UI_PLAY_NOW()), ui,
                   &TableListUI::PlayNow);
    SceneKit::Bind(SceneKit::Button(screen, "Back", ScriptLocalization::UI_BACK()), ui,
                   &TableListUI::BackToLobby);
    return screen;
}

void BuildTableListScreen(MainSceneParts& parts) {
    parts.shell->TableListUI = BuildTableListLayout(parts, "TableListUI");
}
