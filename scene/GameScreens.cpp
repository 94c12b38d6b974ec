// The parent of every table screen and, per game kind, its one-on-one, multiplayer, side-bet (NiuNiu
// only) and rounds screens. Each kind gets its GameletLobby here; the lobby adds the kind's title.

#include <iterator>
#include <string>

#include "engine/BattleGameUI.h"
#include "engine/MultiplayerGameUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/RoundsGameUI.h"
#include "engine/SideBetGameUI.h"
#include "engine/SitDownButton.h"
#include "engine/TableSeatsUI.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "foundation/widgets/ToggleImageButton.h"
#include "platform/runtime/Widgets.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "rooms/VORN_PlayerManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// Seat objects per table screen: the most seats any table kind has.
constexpr int kSeatObjects = 4;

// The table game of a screen with its room components: NiuNiu's, which every kind's games extend,
// until a kind has its own.
NiuNiuBattleGame* AddTableGame(platform::GameObject* screen) {
    platform::GameObject* o = screen->CreateChild("Game");
    o->AddComponent<PunEventHandler>();
    PunEventConverter* converter = o->AddComponent<PunEventConverter>();
    o->AddComponent<VORN_GameDataManager>();
    NiuNiuBattleGame* game = o->AddComponent<NiuNiuBattleGame>();
    converter->GameServer = game;
    return game;
}

void AddSeats(platform::GameObject* screen, NiuNiuBattleGame* game) {
    platform::GameObject* seats = screen->CreateChild("Seats");
    TableSeatsUI* ui = seats->AddComponent<TableSeatsUI>();
    ui->GameServer = game;
    for (int n = 1; n <= kSeatObjects; ++n) {
        TableSeatsUI::Seat seat;
        seat.Root = seats->CreateChild("Seat" + std::to_string(n));
        seat.Root->AddComponent<platform::LayoutGroup>()->kind = platform::LayoutGroup::Kind::Horizontal;
        seat.NameText = SceneKit::Label(seat.Root, "Name", "");
        seat.ChipsText = SceneKit::Label(seat.Root, "Chips", "");
        seat.SitDownButton = SceneKit::Button(seat.Root, "SitDown", ScriptLocalization::UI_SIT_DOWN());
        SitDownButton* control = seat.SitDownButton->gameObject()->AddComponent<SitDownButton>();
        control->GameServer = game;
        control->Button = seat.SitDownButton;
        if (platform::GameObject* caption = seat.SitDownButton->gameObject()->Find("Caption"))
            control->Text = caption->GetComponent<platform::Text>();
        control->SeatNo = n;
        control->m_Status = SitDownStatus::SHOW_ALLOW_SITDOWN;
        SceneKit::Bind(seat.SitDownButton, control, &SitDownButton::OnSitDown);
        seat.SeatButton = control;
        ui->Seats.push_back(seat);
    }
}

// An on/off button of the toolbar: its caption, and the on and off images the printer reads.
ToggleImageButton* ToolbarToggle(platform::GameObject* bar, const std::string& name,
                                 const std::string& caption) {
    platform::Button* button = SceneKit::Button(bar, name, caption);
    ToggleImageButton* toggle = button->gameObject()->AddComponent<ToggleImageButton>();
    toggle->Button = button;
    toggle->OnImage = SceneKit::Picture(button->gameObject(), "On", "toggle_on");
    toggle->OffImage = SceneKit::Picture(button->gameObject(), "Off", "toggle_off");
    SceneKit::Bind(button, toggle, &ToggleImageButton::OnClick);
    return toggle;
}

// The toolbar: sound and vibration toggles, and the button of the pattern description panel.
void AddToolbar(platform::GameObject* screen, BattleGameUI* ui) {
    platform::GameObject* bar = screen->CreateChild("Toolbar");
    bar->AddComponent<platform::LayoutGroup>()->kind = platform::LayoutGroup::Kind::Horizontal;
    ui->SoundButton = ToolbarToggle(bar, "Sound", ScriptLocalization::TITLE_SOUND());
    ui->VibrateButton = ToolbarToggle(bar, "Vibrate", ScriptLocalization::TITLE_VIBRATE_REMINDER());
    SceneKit::Bind(SceneKit::Button(bar, "Patterns", ""), ui, &BattleGameUI::SwitchPatternDesp);
    ui->PatternDesp = screen->CreateChild("PatternDesp");
    const std::string patterns[] = {
        ScriptLocalization::CARD_PATTERN_ROYAL_FLUSH(),   ScriptLocalization::CARD_PATTERN_STRAIGHT_FLUSH(),
        ScriptLocalization::CARD_PATTERN_FOUR_OF__KIND(), ScriptLocalization::CARD_PATTERN_FULL_HOUSE(),
        ScriptLocalization::CARD_PATTERN_FLUSH(),         ScriptLocalization::CARD_PATTERN_STRAIGHT(),
        ScriptLocalization::CARD_PATTERN_ONE_PAIR(),      ScriptLocalization::CARD_PATTERN_HIGH_CARD(),
    };
    for (size_t i = 0; i < std::size(patterns); ++i)
        SceneKit::Label(ui->PatternDesp, "Pattern" + std::to_string(i + 1), patterns[i]);
    ui->PatternDesp->SetActive(false);
}

template <class Screen>
platform::GameObject* TableScreen(platform::GameObject* parent, const char* name, GameletType type,
                                  const std::string& kind, const std::string& title) {
    platform::GameObject* o = SceneKit::Screen(parent, name, false);
    Screen* ui = o->AddComponent<Screen>();
    SceneKit::Label(o, "Title", kind + " - " + title);
    AddToolbar(o, ui);
    // A rounds screen holds the rounds table game and its tournament helper (scene/RoundsScreens.cpp).
    NiuNiuBattleGame* game = o->GetComponent<RoundsGameUI>() ? AddRoundsTableGame(o) : AddTableGame(o);
    AddSeats(o, game);
    BuildLocalBetUI(o, "BetPanel", game);
    BuildLocalPlayerUI(o, "CardPanel", type, game, type == GameletType::PAIGOW ? 7 : 5);
    SceneKit::Bind(SceneKit::Button(o, "Leave", ScriptLocalization::UI_BACK()), game,
                   std::function<void(NiuNiuBattleGame&)>([](NiuNiuBattleGame& g) { g.LeaveGameRoom(); }));
    return o;
}

}  // namespace

void BuildGameScreens(MainSceneParts& parts) {
    GameManager* shell = parts.shell;
    platform::GameObject* gameUI = SceneKit::Screen(parts.screens, "GameUI", true);
    shell->GameUI = gameUI;
    if (!shell->GameletManager) return;
    for (const GameletData& data : shell->GameletManager->GameletList) {
        const std::string kind = GameKindDisplayName(data.GameletType);
        platform::GameObject* group = SceneKit::Screen(gameUI, GameletTypeName(data.GameletType), true);
        GameletLobby lobby;
        lobby.GameletType = data.GameletType;
        lobby.BattleGameUI = TableScreen<BattleGameUI>(group, "BattleGameUI", data.GameletType, kind,
                                                       ScriptLocalization::TABLE_TITLE_ONE_ON_ONE());
        lobby.MultiplayerGameUI =
            TableScreen<MultiplayerGameUI>(group, "MultiplayerGameUI", data.GameletType, kind,
                                           ScriptLocalization::TABLE_TITLE_MULTIPLAYER());
        if (data.HasSideBetTable)
            lobby.SideBetGameUI = TableScreen<SideBetGameUI>(group, "SideBetGameUI", data.GameletType, kind,
                                                             ScriptLocalization::TABLE_TITLE_SIDE_BET());
        lobby.RoundsGameUI = TableScreen<RoundsGameUI>(group, "RoundsGameUI", data.GameletType, kind,
                                                       ScriptLocalization::TABLE_TITLE_ROUNDS());
        // The kind's shared player manager; active only while the shell has bound it to a table game.
        platform::GameObject* players = group->CreateChild("PlayerManager");
        lobby.CommonPlayerManager = players->AddComponent<VORN_PlayerManager>();
        players->SetActive(false);
        shell->GameletLobbyList.push_back(lobby);
    }
}
