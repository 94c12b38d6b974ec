#pragma once
// The builders of the main scene, one per screen, template or layer. Each makes its objects under
// the parts it is given and hands the shell what it holds of them.

#include <string>

#include "foundation/shell/GameletType.h"

namespace platform {
class Button;
class GameObject;
class Player;
}  // namespace platform

class GameManager;
class GameServerBase;
class LocalBetUI;
class LocalPlayerUI;
class NiuNiuBattleGame;
class PlayerHand;
class PlayerProfile;

struct MainSceneParts {
    platform::Player& player;
    platform::GameObject* canvas = nullptr;   // tagged "MainCanvas"
    platform::GameObject* screens = nullptr;  // the screens' parent
    GameManager* shell = nullptr;
};

// What a game kind is called on screen.
std::string GameKindDisplayName(GameletType type);
// The back button of a lobby sub-screen: the "ClosePop" sound, the screen hidden, the lobby shown.
void BindBackToLobby(platform::Button* button, platform::GameObject* screen);

// Services: preferences, sounds, music, the native bridge (plug controller, alert answers, delivery
// of the Java side's messages) and the shell itself.
GameManager* BuildServices(MainSceneParts& parts);
// The modal layer above the screens: sliding layers, loading overlay, snack bar, mask, popup
// manager, the kit's window controller, and the back handler's confirmation.
void BuildModalLayer(MainSceneParts& parts);

void BuildGameScreens(MainSceneParts& parts);  // the table screens' parent and each kind's screens
void BuildLobbyScreen(MainSceneParts& parts);  // with its profile header and the kinds' titles
void BuildTableListScreen(MainSceneParts& parts);
// The layout both table lists share: title, chip balance, speed toggles, the list, play-now and back.
platform::GameObject* BuildTableListLayout(MainSceneParts& parts, const char* name);
void BuildRoundsTableListScreen(MainSceneParts& parts);
// The rounds table screen's table game with its tournament helper and their screen parts.
NiuNiuBattleGame* AddRoundsTableGame(platform::GameObject* screen);
void BuildShopScreen(MainSceneParts& parts);
void BuildSetupScreen(MainSceneParts& parts);
void BuildMissionsScreen(MainSceneParts& parts);
void BuildSpinWheelScreen(MainSceneParts& parts);
void BuildSignUpScreen(MainSceneParts& parts);
void BuildLoginEmailScreen(MainSceneParts& parts);
// A form's validation prompt, hidden: its object "ValidationPrompt" with the prompt's own label.
void BuildValidationPrompt(platform::GameObject* form);
void BuildLoginScreen(MainSceneParts& parts);  // the landing screen, shown at start

// One seat's hand under `parent` with its card rows, pattern texts and markers, all hidden; the table
// screens make one per seat (pai gow: 7 and 7 slots, the two-card group from slot 5).
PlayerHand* BuildPlayerHand(platform::GameObject* parent, const std::string& name, GameletType kind,
                            int dealtSlots = 5, int showSlots = 5, int twoCardStartIndex = 3);

// One seat's avatar under `parent`, hidden until a player is bound; the table screens make one per seat.
PlayerProfile* BuildPlayerProfile(platform::GameObject* parent, const std::string& name);

// The user's bet panel under `parent`, hidden until his bet turn; its choices bet at `game`.
LocalBetUI* BuildLocalBetUI(platform::GameObject* parent, const std::string& name, GameServerBase* game);
// The user's card panel under `parent` with `slots` card slots (pai gow: 7), hidden until he arranges
// his cards.
LocalPlayerUI* BuildLocalPlayerUI(platform::GameObject* parent, const std::string& name, GameletType kind,
                                  GameServerBase* game, int slots = 5);

// A table screen's game and table under `screen`: the table game with its room components, the bet
// range, per seat (seatCount of them) the avatar, hand, chip stack and sit-down button wired into the
// game, the dealer icon and its spots, the shoe, fold stack and flying cards, the close-cards layer
// with its count-down, and the bet and card panels.
NiuNiuBattleGame* BuildTableLayout(platform::GameObject* screen, GameletType type, int seatCount);

void BuildGameListPickerTemplate(MainSceneParts& parts);
void BuildDeleteAccountPickerTemplate(MainSceneParts& parts);
void BuildTableDialogTemplates(MainSceneParts& parts);  // bring-in and leave dialogs
