// The rounds table screen's own parts: its table game with the tournament helper, the waiting tiles,
// the round counter, the matching message and count-down, the watching layer and the result popup.

#include <string>

#include "engine/CountDownTimerUI.h"
#include "engine/NiuNiuRoundGame.h"
#include "engine/NiuNiuRoundsHelper.h"
#include "engine/VORN_GameResultRow.h"
#include "engine/VORN_RoundsGameResultPopup.h"
#include "engine/WaitingPlayer.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/PunEventConverter.h"
#include "rooms/PunEventHandler.h"
#include "rooms/VORN_GameDataManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenBuilders.h"

namespace {

// Seats of a tournament: the most any rounds table has.
constexpr int kRoundsSeats = 4;
// Rank positions of the result popup.
constexpr int kResultRows = 4;

// The seat number counts from 1 and is used only in the object's name, such as "Waiting1"; the
// tile does not store it. The frame starts hidden, and the picture and name start without content.
WaitingPlayer* BuildWaitingPlayer(platform::GameObject* parent, int seatNo) {
    platform::GameObject* o = parent->CreateChild("Waiting" + std::to_string(seatNo));
    o->AddComponent<platform::LayoutGroup>()->kind = platform::LayoutGroup::Kind::Horizontal;
    WaitingPlayer* tile = o->AddComponent<WaitingPlayer>();
    tile->BgFrame = o->CreateChild("Frame");
    tile->BgFrame->SetActive(false);
    tile->Picture = SceneKit::Picture(o, "Picture", "");
    tile->NameText = SceneKit::Label(o, "Name", "");
    return tile;
}

// Builds the popup as a template and returns its component, not its object. The rows hold empty
// texts and pictures, except for the rank, which is fixed here.
const VORN_RoundsGameResultPopup* BuildResultPopupTemplate(platform::Player& player,
                                                           const std::string& name) {
    using P = VORN_RoundsGameResultPopup;
    platform::GameObject* t = player.CreateTemplate(name);
    P* popup = t->AddComponent<P>();
    SceneKit::Label(t, "Title", ScriptLocalization::TABLE_TITLE_ROUNDS());
    // Ranks count from 1 but Rows counts from 0, so the row marked "#1" is Rows[0] and the one
    // marked "#4" is Rows[3]. Rows are added in rank order, and that order must be kept for an
    // index to match its rank.
    for (int i = 1; i <= kResultRows; ++i) {
        platform::GameObject* r = t->CreateChild("Row" + std::to_string(i));
        r->AddComponent<platform::LayoutGroup>()->kind = platform::LayoutGroup::Kind::Horizontal;
        VORN_GameResultRow* row = r->AddComponent<VORN_GameResultRow>();
        row->RankText = SceneKit::Label(r, "Rank", "#" + std::to_string(i));
        row->PhotoImage = SceneKit::Picture(r, "Photo", "");
        row->NameText = SceneKit::Label(r, "Name", "");
        row->GameResultText = SceneKit::Label(r, "Chips", "");
        row->WonChipsText = SceneKit::Label(r, "WonChips", "");
        row->WonScoreText = SceneKit::Label(r, "WonScore", "");
        popup->Rows.push_back(row);
    }
    // Both buttons use the Bind that takes a target, so on a clone of the template they call the
    // clone's own popup instead of the template's.
    SceneKit::Bind(SceneKit::Button(t, "OK", ScriptLocalization::UI_OK()), popup, &P::OnSave);
    SceneKit::Bind(SceneKit::Button(t, "Close", ScriptLocalization::UI_CLOSE()), popup, &P::OnClose);
    return popup;
}

}  // namespace

// Puts the event handler, converter, data manager, game and tournament helper on one "Game"
// object, then wires them: the converter points to the game, and the game and helper point to each
// other. The game is returned as its base type, for the caller to finish setting up.
NiuNiuBattleGame* AddRoundsTableGame(platform::GameObject* screen) {
    platform::GameObject* o = screen->CreateChild("Game");
    o->AddComponent<PunEventHandler>();
    PunEventConverter* converter = o->AddComponent<PunEventConverter>();
    o->AddComponent<VORN_GameDataManager>();
    NiuNiuRoundGame* game = o->AddComponent<NiuNiuRoundGame>();
    converter->GameServer = game;

    NiuNiuRoundsHelper* helper = o->AddComponent<NiuNiuRoundsHelper>();
    helper->GameServer = game;
    game->roundsHelper = helper;

    platform::GameObject* rounds = screen->CreateChild("Rounds");
    // The game area is a child of the screen and not of "Rounds", so hiding "Rounds" leaves it as
    // it is. The counter, matching text, timer, mask, waiting tiles and watching layer all lie
    // under "Rounds".
    helper->GameArea = screen->CreateChild("GameArea");
    helper->RoundNumberText = SceneKit::Label(rounds, "RoundNo", "");
    helper->RoundNumberText->gameObject()->SetActive(false);
    helper->MatchingPlayersText = SceneKit::Label(rounds, "Matching", "");
    platform::GameObject* timer = rounds->CreateChild("MatchingTimer");
    helper->CountDownTimer = timer->AddComponent<CountDownTimerUI>();
    helper->CountDownTimer->ArcMask = SceneKit::Picture(timer, "Arc", "");
    // The whole timer object is switched off, which hides the arc under it together with the
    // count-down component.
    timer->SetActive(false);
    helper->Mask = rounds->CreateChild("Mask");
    helper->WaitingPlayers = rounds->CreateChild("WaitingPlayers");
    // Tiles are added in seat order, so seat n is at index n - 1: "Waiting1" is
    // WaitingPlayersUI[0] and "Waiting4" is WaitingPlayersUI[3].
    for (int n = 1; n <= kRoundsSeats; ++n)
        helper->WaitingPlayersUI.push_back(BuildWaitingPlayer(helper->WaitingPlayers, n));
    helper->WatchingModeLayer = rounds->CreateChild("Watching");
    SceneKit::Label(helper->WatchingModeLayer, "Text", ScriptLocalization::TABLE_TITLE_ROUNDS());
    helper->WatchingModeLayer->SetActive(false);
    // The template's name starts with the name of the screen's parent, so screens under
    // differently named parents get templates with different names. Under a parent called "A" it
    // is "ARoundsGameResultPopup"; a screen without a parent uses the plain name.
    helper->ResultPopupTemplate = BuildResultPopupTemplate(
        screen->player(),
        screen->parent() ? screen->parent()->name() + "RoundsGameResultPopup" : "RoundsGameResultPopup");
    return game;
}
