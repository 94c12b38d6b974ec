#pragma once
// The shell of the app: the one scene object that knows every screen, moves the user between the
// login screens, the lobby and its sub-screens, keeps the current game kind, runs the sign-in,
// sign-out and account-deletion sequences from the screen side, and through which any part of the
// app shows a notice to the user.
//
// All screens are siblings under one parent. Showing a screen activates it and moves it to the end
// of its parent's children (drawn on top); hiding deactivates it. Showing one screen never hides
// another: each transition hides what it says.
//
// The lobby's screens are reached as the components on the screen objects held here, the ad and
// daily-reward controllers as scene singletons (skipped when the scene has none), and the account
// subsystem through IAccountService. The table side of the shell (table lists, play-now, entering
// and leaving table rooms, the bring-in and stand-up dialogs) comes with the table rooms; until then
// PlayNow shows ERROR_SYSTEM_BUSY and ShowTableList and LeaveGameRoom only move the screens.
//
// Main thread, except ShowErrorMessage and HideErrorMessage (any thread whose current Player is the
// shell's).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "foundation/shell/DELETE_ACCOUNT_OPTION.h"
#include "foundation/shell/GAME_TABLE_TYPE.h"
#include "foundation/shell/GameletLobby.h"
#include "foundation/shell/GameletManager.h"
#include "foundation/shell/GameletType.h"
#include "foundation/shell/VORN_DeleteAccountOption.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "lobby/SpinRewardType.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/ModalPicker.h"
#include "platform/runtime/SystemInfo.h"
#include "rooms/VORN_GameListItem.h"

class AudioSource;
class DefaultGameTables;
class IAccountService;
class NpcManager;

class GameManager : public platform::Cloneable<GameManager> {
public:
    // The notice forms the app uses.
    static constexpr float kNoticeMoveTime = 0.35f;
    static constexpr float kNoticeWaitTime = 2.5f;
    static constexpr float kAcknowledgedWaitTime = 30.0f;  // failures with an "OK" button
    static constexpr float kWatchdogAlertWaitTime = 10.0f;
    static constexpr float kWatchdogWarningWaitTime = 5.0f;
    static constexpr const char* kOkCaption = "OK";

    using DeleteAccountChoiceAction = std::function<void(DELETE_ACCOUNT_OPTION option)>;
    using GameListPicker = platform::ModalPicker<VORN_GameListItem>;
    using DeleteAccountPicker = platform::ModalPicker<VORN_DeleteAccountOption>;

    // ---- scene data ----
    std::shared_ptr<const ::GameletManager> GameletManager;  // the game kinds
    std::shared_ptr<::DefaultGameTables> DefaultGameTables;  // the table catalogue
    std::shared_ptr<::NpcManager> NpcManager;                // the bot pool
    const DeleteAccountPicker* DeleteAccountPickerTemplate = nullptr;
    platform::GameObject* LoginUI = nullptr;  // the landing login screen
    platform::GameObject* LobbyUI = nullptr;
    platform::GameObject* LoginEmailUI = nullptr;
    platform::GameObject* SignUpEmailUI = nullptr;
    // What the e-mail form hands to the e-mail sign-in; memory only, never stored or logged.
    std::string CurrentLoginEmail;
    std::string CurrentLoginPassword;
    platform::GameObject* UserProfileUI = nullptr;  // the lobby's profile header
    platform::GameObject* RoundsTableListUI = nullptr;
    platform::GameObject* TableListUI = nullptr;
    platform::GameObject* ShopUI = nullptr;
    // The kind shown after start-up and after each sign-in; NONE means NIU_NIU.
    ::GameletType DefaultGameLobbyType = ::GameletType::NONE;
    const GameListPicker* GameListPickerTemplate = nullptr;
    ::GameletType CurrentGameLobbyType = ::GameletType::NONE;
    std::vector<GameletLobby> GameletLobbyList;  // one per game kind
    bool IsDailyBonusEverShown = false;          // set by the lobby
    platform::GameObject* SetupUI = nullptr;
    platform::GameObject* SpinWheelUI = nullptr;
    platform::GameObject* MissionBonusUI = nullptr;
    platform::GameObject* GameUI = nullptr;  // the parent of all table screens
    bool IsAtGameRoom = false;
    ::AudioSource* LobbyMusic = nullptr;
    bool IsConnecting = false;  // a table connection is in progress
    // The account subsystem (sign-in, sign-out, deletion); without one a sign-in fails.
    IAccountService* AccountService = nullptr;

    // The recorded instance, else the first found in the current Player's scene (then recorded).
    static GameManager* Instance();

    // ---- screens ----
    // Nothing for a null screen; otherwise active or inactive, and when shown last among its siblings.
    void ShowUI(platform::GameObject* screen, bool isShow);
    void ShowLogin(bool isShow);
    void ShowLoginEmail(bool isShow);
    void ShowSignUp(bool isShow);
    void ShowShop(bool isShow);
    // The shop, opening its VIP page.
    void ShowVipShop();
    // The lobby shown or hidden (shown: its star restarts and, with playMusic, the lobby music plays;
    // hidden: the music stops); resetUserProfileUI clears the profile header; refreshUserProfileUI
    // redraws it and tells the user record that the lobby was entered.
    void ShowLobby(bool isShow, bool resetUserProfileUI, bool refreshUserProfileUI, bool playMusic);
    void PlayLobbyMusic();
    void StopLobbyMusic();
    void ShowSetup(bool isShow, bool forcePlayerPage);
    // The help page (URL_HELP) in the browser; isShow is ignored.
    void ShowHelp(bool isShow);
    // When shown: the wheel is prepared for `type` (NONE leaves it as it was) and an interstitial is
    // requested.
    void ShowSpinWheel(bool isShow, SpinRewardType type);
    // When shown, the missions list is rebuilt.
    void ShowMissionBonus(bool isShow);
    // The game-kind picker; a choice of a kind that has game data switches to it, anything else
    // (a cancel, NONE, a kind without data) changes nothing. isShow is ignored.
    void ShowGameList(bool isShow);
    // The table list (ROUNDS: the rounds table list) shown or hidden over the lobby.
    void ShowTableList(GAME_TABLE_TYPE tableType, bool isShow);
    // Shows or hides the current kind's table screen of that table kind; showing first moves the
    // table screens' parent to the end of its siblings.
    void ShowGameUI(GAME_TABLE_TYPE gameTableType, bool isShow);

    // ---- game kinds ----
    void SwitchGameLobby(::GameletType lobbyType);
    // Clears IsDailyBonusEverShown and switches to DefaultGameLobbyType (NIU_NIU for NONE).
    void ResetGameLobby();
    GameletLobby* FindGameletLobby(::GameletType type);
    const GameletData* FindGameletData(::GameletType type) const;
    // The game code of the current kind / of a kind; "" when the kind has no data.
    std::string CurrentGameCode() const;
    std::string GetGameCode(::GameletType gameletType) const;

    // ---- account ----
    // Mask up, sign in through the account service; on success the landing screen goes and the
    // lobby comes (all four flags); in every case the mask comes down.
    void LoginLobby(AUTH_ACCOUNT_TYPE type);
    // Signs out; then, whatever the outcome (a failure is logged), the landing screen and the lobby
    // hidden (reset, refresh, music).
    void LogoutLobby();
    // The delete-account confirmation; a choice passes its option, a cancel DELETE_ACCOUNT_CANCEL.
    void GetDeleteAccountChoice(DeleteAccountChoiceAction finishAction);
    // Database records, web service, sign-in account, each after the previous one succeeded; then
    // the settings screen goes, a guest's stored identity is cleared, the user is signed out and
    // MSG_ACCOUNT_DELETED shown. A failed step shows ERROR_SYSTEM_BUSY and the user stays signed in,
    // so a retry finishes the job.
    void DeleteAccount();

    // ---- tables (the table side completes these) ----
    // For now: ERROR_SYSTEM_BUSY.
    void PlayNow();
    // When at a table: its screen goes, the lobby comes with reset and refresh and, unless
    // switchingRoom, its music; then no longer at a table.
    void LeaveGameRoom(bool switchingRoom);

    // ---- notices ----
    // Plays the "Message" effect, then shows `message` in the snack bar (yellow caption, the given
    // slide and display times, the button with its action when the caption is not empty), or as a
    // short native toast with showToast. Any thread: the work runs on the main thread (at once when
    // called there, else in the next frame update). An empty text plays the sound and shows
    // nothing. Failures are swallowed.
    static void ShowErrorMessage(const std::string& message, float moveTime = kNoticeMoveTime,
                                 float waitTime = kNoticeWaitTime, const std::string& btnCaption = "",
                                 VORN_SnackBar::MessageAction btnAction = nullptr, bool showToast = false,
                                 bool forcedExecution = false);
    // Ends the snack bar's current message; failures are swallowed.
    static void HideErrorMessage();

    // ---- device ----
    platform::SystemLanguage GetSystemLanguage() const;
    // Chinese, Simplified Chinese or Traditional Chinese (the current Player's system language).
    static bool IsChinese();

    // False while connecting to a table, when the lobby is not on top, while the daily-reward popup
    // is visible or while a game-kind picker is open; any failure gives false.
    bool AllowShowDailyBonusPopup();

    // Records nothing.
    void MakeLog(const std::string& logText, bool debugLog, bool fileLog);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "GameManager"; }

private:
    // Runs `work` on the main thread if this shell still exists then.
    void OnMainThread(std::function<void(GameManager&)> work);
    void FinishLogin(bool isSuccess);
    void FinishLogout(bool isSuccess);
    void FinishDeleteAccount(bool wasGuest);
    static void ShowBusyNotice();

    platform::Weak<GameManager> m_self;
};
