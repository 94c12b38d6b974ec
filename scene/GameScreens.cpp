// The parent of every table screen and, per game kind, its one-on-one, multiplayer, side-bet (NiuNiu
// only) and rounds screens. Each kind gets its GameletLobby here; the lobby adds the kind's title.

#include <iterator>
#include <string>

#include "engine/BattleGameUI.h"
#include "engine/BetChipsUI.h"
#include "engine/CountDownTimerUI.h"
#include "engine/MultiplayerGameUI.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/PlayerHand.h"
#include "engine/PlayerProfile.h"
#include "engine/PokerCard.h"
#include "engine/RoundsGameUI.h"
#include "engine/SideBetGameUI.h"
#include "engine/SitDownButton.h"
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

// Flying cards of the deal: enough for every dealt card of a full table.
constexpr int kFlyingCards = 20;

// The table game of a screen with its room components: NiuNiu's, which every kind's games extend,
// until a kind has its own.
NiuNiuBattleGame* AddTableGame(platform::GameObject* screen) {
    // All the room components share this one object. The converter is added before the game
    // exists, so its GameServer is filled in last.
    platform::GameObject* o = screen->CreateChild("Game");
    o->AddComponent<PunEventHandler>();
    PunEventConverter* converter = o->AddComponent<PunEventConverter>();
    o->AddComponent<VORN_GameDataManager>();
    NiuNiuBattleGame* game = o->AddComponent<NiuNiuBattleGame>();
    converter->GameServer = game;
    return game;
}

// A chip stack: amount, unit, a chip image per digit of the amount and the net-win text; hidden.
BetChipsUI* BuildBetChips(platform::GameObject* parent, const std::string& name) {
    platform::GameObject* o = parent->CreateChild(name);
    BetChipsUI* chips = o->AddComponent<BetChipsUI>();
    chips->AmountText = SceneKit::Label(o, "Amount", "");
    chips->AmountUnitText = SceneKit::Label(o, "Unit", "");
    // The images are named Chip1 to Chip3 but sit at indexes 0 to 2 of ChipImages.
    for (int i = 0; i < 3; ++i) {
        platform::Image* chip = SceneKit::Picture(o, "Chip" + std::to_string(i + 1), "bet_chip");
        chip->gameObject()->SetActive(false);
        chips->ChipImages.push_back(chip);
    }
    chips->NetWinText = SceneKit::Label(o, "NetWin", "");
    chips->NetWinText->gameObject()->SetActive(false);
    // The chip images and the net-win text were switched off one by one above, so activating this
    // root alone does not bring them up.
    o->SetActive(false);
    return chips;
}

// Makes a card that starts with its back showing. The shoe, the fold stack and the flying cards
// all pass false for active, so none of them is visible until it is switched on.
PokerCard* CardView(platform::GameObject* parent, const std::string& name, bool active) {
    platform::GameObject* o = parent->CreateChild(name);
    o->AddComponent<platform::Image>();
    PokerCard* card = o->AddComponent<PokerCard>();
    card->showBack = true;
    o->SetActive(active);
    return card;
}

// Per seat its avatar, hand, chip stack, sit-down button and dealer-icon spot; the dealer icon with
// its home spot; the shoe, the fold stack and the flying cards of the deal.
void AddSeats(platform::GameObject* screen, NiuNiuBattleGame* game, GameletType type, int seatCount) {
    platform::GameObject* seats = screen->CreateChild("Seats");
    platform::GameObject* dealerHome = screen->CreateChild("DealerHome");
    // The home spot goes in before the seats, which shifts this list by one against the other seat
    // lists. With the lists empty at the start, seat 2 has its dealer spot at DealerIconHolders[2]
    // but its chips at BetChips[1]. Adding the home spot after the loop would put every dealer
    // spot one seat off.
    game->DealerIconHolders.push_back(dealerHome);
    const bool paigow = type == GameletType::PAIGOW;
    for (int n = 1; n <= seatCount; ++n) {
        platform::GameObject* root = seats->CreateChild("Seat" + std::to_string(n));
        // Seats go downwards in steps of 400: seat 1 is at y 0, seat 2 at -400 and seat 4 at
        // -1200.
        root->transform().localPosition = {0, -400.0f * static_cast<float>(n - 1), 0};
        PlayerProfile* profile = BuildPlayerProfile(root, "Profile");
        // PAIGOW asks for its own hand layout here, and BuildTableLayout makes the same
        // distinction for the user's card panel (7 slots instead of 5), so the two choices belong
        // together.
        PlayerHand* hand = paigow ? BuildPlayerHand(root, "Hand", type, 7, 7, 5) : BuildPlayerHand(root, "Hand", type);
        BetChipsUI* chips = BuildBetChips(root, "Bet");
        platform::GameObject* dealerSpot = root->CreateChild("DealerSpot");
        platform::Button* button = SceneKit::Button(root, "SitDown", ScriptLocalization::UI_SIT_DOWN());
        SitDownButton* control = button->gameObject()->AddComponent<SitDownButton>();
        control->GameServer = game;
        control->Button = button;
        // The caption is looked up by its object name. If the button has no such child, Text keeps
        // its default.
        if (platform::GameObject* caption = button->gameObject()->Find("Caption"))
            control->Text = caption->GetComponent<platform::Text>();
        // Seat numbers start at 1, like the object names, while the lists filled below start at 0.
        control->SeatNo = n;
        control->m_Status = SitDownStatus::SHOW_ALLOW_SITDOWN;
        SceneKit::Bind(button, control, &SitDownButton::OnSitDown);
        // One entry per seat goes into each list in the same pass, so seat n is at index n - 1 in
        // the first four. Skipping a push for one seat would misalign that list for all later
        // seats.
        game->profiles.push_back(profile);
        game->PlayerHands.push_back(hand);
        game->BetChips.push_back(chips);
        game->SitDownButtons.push_back(control);
        game->DealerIconHolders.push_back(dealerSpot);
    }
    // The icon is a child of the screen and not of a seat, since it belongs to whichever holder
    // the dealer has at the moment.
    platform::Image* dealerIcon = SceneKit::Picture(screen, "DealerIcon", "dealer_icon");
    dealerIcon->gameObject()->SetActive(false);
    game->DealerIcon = dealerIcon->gameObject();

    platform::GameObject* deck = screen->CreateChild("Deck");
    deck->transform().localPosition = {600, 300, 0};
    // The shoe and the fold stack hang under the same Deck object, so moving the deck moves both.
    game->DealCardHolder = CardView(deck, "Shoe", false);
    game->FoldCardHolder = CardView(deck, "FoldStack", false);
    // FoldStackHolder is the fold card's own object, not a parent of it: deactivating one
    // deactivates the other.
    game->FoldStackHolder = game->FoldCardHolder->gameObject();
    platform::GameObject* flying = screen->CreateChild("FlyingCards");
    for (int i = 0; i < kFlyingCards; ++i)
        game->MovingCards.push_back(CardView(flying, "Card" + std::to_string(i), false));
    // Gives the game the common parent of the flying cards, not the shoe they appear to come from.
    game->DealCardFromParent = flying;
}

// The close-cards layer of the result phase: its count-down and the button that puts the cards away.
void AddRecycleLayer(platform::GameObject* screen, NiuNiuBattleGame* game) {
    // The count-down and the button are both children of this layer, so the single inactive flag
    // set below hides them together.
    platform::GameObject* layer = screen->CreateChild("CloseCardsLayer");
    platform::GameObject* timer = layer->CreateChild("CloseTimer");
    platform::Image* arc = SceneKit::Picture(timer, "Arc", "timer_arc");
    arc->type = platform::ImageType::Filled;
    CountDownTimerUI* countDown = timer->AddComponent<CountDownTimerUI>();
    countDown->ArcMask = arc;
    // The std::function type is written out because a bare lambda gives template deduction no
    // parameter type to work from. The game arrives as the argument g, so nothing is captured.
    SceneKit::Bind(SceneKit::Button(layer, "CloseCards", ScriptLocalization::UI_CLOSE()), game,
                   std::function<void(NiuNiuBattleGame&)>([](NiuNiuBattleGame& g) { g.DoRecycleCards(); }));
    layer->SetActive(false);
    game->RecycleTimer = countDown;
    game->RecycleCardLayer = layer;
}

// An on/off button of the toolbar: its caption, and the on and off images the printer reads.
ToggleImageButton* ToolbarToggle(platform::GameObject* bar, const std::string& name,
                                 const std::string& caption) {
    // The toggle lives on the button's own object and handles its click. Both images are children
    // of that object, so they move and hide with the button.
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
    // The panel is a child of the screen and not of the bar; otherwise the bar's horizontal layout
    // would treat it as one more button. Creating it after the button is bound is fine, because
    // the binding refers to ui and not to the panel.
    ui->PatternDesp = screen->CreateChild("PatternDesp");
    const std::string patterns[] = {
        ScriptLocalization::CARD_PATTERN_ROYAL_FLUSH(),   ScriptLocalization::CARD_PATTERN_STRAIGHT_FLUSH(),
        ScriptLocalization::CARD_PATTERN_FOUR_OF__KIND(), ScriptLocalization::CARD_PATTERN_FULL_HOUSE(),
        ScriptLocalization::CARD_PATTERN_FLUSH(),         ScriptLocalization::CARD_PATTERN_STRAIGHT(),
        ScriptLocalization::CARD_PATTERN_ONE_PAIR(),      ScriptLocalization::CARD_PATTERN_HIGH_CARD(),
    };
    // Rows are named from Pattern1 and follow the order of the array, whose length sets their
    // number.
    for (size_t i = 0; i < std::size(patterns); ++i)
        SceneKit::Label(ui->PatternDesp, "Pattern" + std::to_string(i + 1), patterns[i]);
    ui->PatternDesp->SetActive(false);
}

// Builds one complete table screen around the given UI component. Screen must be BattleGameUI or
// derive from it, because AddToolbar stores the toolbar controls through a BattleGameUI pointer.
template <class Screen>
platform::GameObject* TableScreen(platform::GameObject* parent, const char* name, GameletType type,
                                  const std::string& kind, const std::string& title, int seatCount) {
    platform::GameObject* o = SceneKit::Screen(parent, name, false);
    // Must come before BuildTableLayout, which looks for a RoundsGameUI on this object to decide
    // which game to create. Added later, a rounds screen would get the plain table game.
    Screen* ui = o->AddComponent<Screen>();
    SceneKit::Label(o, "Title", kind + " - " + title);
    AddToolbar(o, ui);
    NiuNiuBattleGame* game = BuildTableLayout(o, type, seatCount);
    SceneKit::Bind(SceneKit::Button(o, "Leave", ScriptLocalization::UI_BACK()), game,
                   std::function<void(NiuNiuBattleGame&)>([](NiuNiuBattleGame& g) { g.LeaveGameRoom(); }));
    return o;
}

}  // namespace

// Creates the game first and then hands it to each builder, which stores its widgets in the game's
// fields or points its controls back at the game. The caller must already have put the screen's UI
// component on the object.
NiuNiuBattleGame* BuildTableLayout(platform::GameObject* screen, GameletType type, int seatCount) {
    // A rounds screen holds the rounds table game and its tournament helper (scene/RoundsScreens.cpp).
    NiuNiuBattleGame* game =
        screen->GetComponent<RoundsGameUI>() ? AddRoundsTableGame(screen) : AddTableGame(screen);
    game->BetRangeText = SceneKit::Label(screen, "BetRange", "");
    AddSeats(screen, game, type, seatCount);
    AddRecycleLayer(screen, game);
    game->localBetUI = BuildLocalBetUI(screen, "BetPanel", game);
    // The slot count fixes how many cards the user can hold in the panel: 7 for PAIGOW, 5 for the
    // other kinds.
    game->localPlayerUI =
        BuildLocalPlayerUI(screen, "CardPanel", type, game, type == GameletType::PAIGOW ? 7 : 5);
    return game;
}

// Fills the shell's GameletLobbyList, which BuildLobbyScreen later walks to add the titles, so
// this has to run first.
void BuildGameScreens(MainSceneParts& parts) {
    GameManager* shell = parts.shell;
    platform::GameObject* gameUI = SceneKit::Screen(parts.screens, "GameUI", true);
    shell->GameUI = gameUI;
    // GameUI is created and stored before this check, so without game data the shell still has the
    // parent object, only with no lobbies in the list.
    if (!shell->GameletManager) return;
    for (const GameletData& data : shell->GameletManager->GameletList) {
        const std::string kind = GameKindDisplayName(data.GameletType);
        platform::GameObject* group = SceneKit::Screen(gameUI, GameletTypeName(data.GameletType), true);
        GameletLobby lobby;
        lobby.GameletType = data.GameletType;
        // The last argument is the number of seats: 2 for one-on-one and side-bet tables, 4 for
        // multiplayer and rounds tables.
        lobby.BattleGameUI = TableScreen<BattleGameUI>(group, "BattleGameUI", data.GameletType, kind,
                                                       ScriptLocalization::TABLE_TITLE_ONE_ON_ONE(), 2);
        lobby.MultiplayerGameUI =
            TableScreen<MultiplayerGameUI>(group, "MultiplayerGameUI", data.GameletType, kind,
                                           ScriptLocalization::TABLE_TITLE_MULTIPLAYER(), 4);
        // For a kind without a side-bet table, SideBetGameUI keeps its default value, so code that
        // uses it must allow for that.
        if (data.HasSideBetTable)
            lobby.SideBetGameUI = TableScreen<SideBetGameUI>(group, "SideBetGameUI", data.GameletType, kind,
                                                             ScriptLocalization::TABLE_TITLE_SIDE_BET(), 2);
        lobby.RoundsGameUI = TableScreen<RoundsGameUI>(group, "RoundsGameUI", data.GameletType, kind,
                                                       ScriptLocalization::TABLE_TITLE_ROUNDS(), 4);
        // The kind's shared player manager; active only while the shell has bound it to a table game.
        platform::GameObject* players = group->CreateChild("PlayerManager");
        lobby.CommonPlayerManager = players->AddComponent<VORN_PlayerManager>();
        players->SetActive(false);
        // The list takes a copy, so every field set here must be filled in before this line.
        // LobbyTitle is the exception and is written later into the stored entry.
        shell->GameletLobbyList.push_back(lobby);
    }
}
