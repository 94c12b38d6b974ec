/*
 * Runs the app's shell: the screens, the game kind on show, the account steps and the way in and
 * out of tables. Entering a table goes in stages: PlayGame checks it, ConnectGameServer starts the
 * connection, and EnterGameRoom or EnterGameRoomFailed ends the attempt; LeaveGameRoom is the way
 * back. CurrentGameLobbyType and CurrentGameTable are shared by these stages and decide which
 * table game and screen they reach, so they must be set first. Account answers return through the
 * main-thread queue with a weak handle to the shell, and are dropped if it is gone.
 */
#include "foundation/shell/GameManager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "account/VORN_GameLogManager.h"
#include "account/VORN_MemberManager.h"
#include "account/VORN_User.h"
#include "engine/GameServerBase.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/shell/IAccountService.h"
#include "foundation/ui/LoadingUI.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "lobby/LobbyUI.h"
#include "lobby/MissionBonusUI.h"
#include "lobby/SetupUI.h"
#include "lobby/ShopUI.h"
#include "lobby/SpinWheelUI.h"
#include "lobby/UserProfileUI.h"
#include "lobby/VORN_AdController.h"
#include "lobby/VORN_DailyRewardController.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "rooms/ConnectAndJoin.h"
#include "rooms/DefaultGameTables.h"
#include "rooms/GameTableConfig.h"
#include "rooms/NpcManager.h"
#include "rooms/TableListUI.h"

namespace {

// The screen component on a screen object the shell holds, or null.
template <class T>
T* On(platform::GameObject* screen) {
    return screen ? screen->GetComponent<T>() : nullptr;
}

}  // namespace

GameManager* GameManager::Instance() {
    return platform::CurrentInstance<GameManager>();
}

// ---- lifecycle ----

void GameManager::Awake() {
    // Callbacks capture copies of this handle instead of `this`; they test it when they run, so an
    // answer that arrives late does not touch a destroyed shell.
    m_self = platform::Weak<GameManager>(this);
    player().Registry().SetInstance<GameManager>(this);
}

void GameManager::Start() {
    ResetGameLobby();
}

void GameManager::OnDestroy() {
    player().Registry().ClearInstance<GameManager>(this);
}

void GameManager::OnApplicationPause(bool paused) {
    // Going to the background gives up the seat and commits the game log while the app still runs.
    // Coming back, with paused false, does nothing, so the user finds the lobby.
    if (paused && IsAtGameRoom) LeaveGameRoom(false);
}

void GameManager::OnApplicationQuit() {
    if (IsAtGameRoom) LeaveGameRoom(false);
}

void GameManager::RemapReferences(const platform::CloneMap& map) {
    // Each object pointer the shell holds has to be listed here or in the loop below. One left out
    // would make a cloned shell go on driving the original's screen.
    for (platform::GameObject** p :
         {&LoginUI, &LobbyUI, &LoginEmailUI, &SignUpEmailUI, &UserProfileUI, &RoundsTableListUI, &TableListUI,
          &ShopUI, &SetupUI, &SpinWheelUI, &MissionBonusUI, &GameUI})
        map.RemapInPlace(*p);
    for (auto& gl : GameletLobbyList)
        for (platform::GameObject** p :
             {&gl.LobbyTitle, &gl.BattleGameUI, &gl.MultiplayerGameUI, &gl.SideBetGameUI, &gl.RoundsGameUI})
            map.RemapInPlace(*p);
    map.RemapInPlace(LobbyMusic);
}

// The handle is resolved when the work runs, not when it is queued, so work queued before the
// shell's destruction is skipped after it.
void GameManager::OnMainThread(std::function<void(GameManager&)> work) {
    Loom::QueueOnMainThread([self = m_self, work = std::move(work)] {
        if (GameManager* gm = self.get()) work(*gm);
    });
}

// ---- screens ----

void GameManager::ShowUI(platform::GameObject* screen, bool isShow) {
    if (!screen) return;
    screen->SetActive(isShow);
    // The last sibling is drawn on top, so the order of ShowUI calls decides which screen covers
    // which. Hiding leaves the place in that order unchanged.
    if (isShow) screen->SetAsLastSibling();
}

void GameManager::ShowLogin(bool isShow) {
    ShowUI(LoginUI, isShow);
}

void GameManager::ShowLoginEmail(bool isShow) {
    ShowUI(LoginEmailUI, isShow);
}

void GameManager::ShowSignUp(bool isShow) {
    ShowUI(SignUpEmailUI, isShow);
}

void GameManager::ShowShop(bool isShow) {
    ShowUI(ShopUI, isShow);
}

void GameManager::ShowVipShop() {
    ShowShop(true);
    // The leading colons name the component class, since the member ShopUI, the screen object,
    // hides it inside this class. The same holds for the other screens below.
    if (::ShopUI* shop = On<::ShopUI>(ShopUI)) shop->ForceShowVipProduct();
}

// The profile flags apply when hiding too: FinishLogout passes false, true, true, true, which
// hides the lobby yet resets and refreshes the profile. playMusic counts only when showing; hiding
// stops the music whatever it says.
void GameManager::ShowLobby(bool isShow, bool resetUserProfileUI, bool refreshUserProfileUI, bool playMusic) {
    ShowUI(LobbyUI, isShow);
    if (isShow) {
        if (::LobbyUI* lobby = On<::LobbyUI>(LobbyUI)) lobby->RefreshLobbyStar();
        if (playMusic) PlayLobbyMusic();
    } else {
        StopLobbyMusic();
    }
    ::UserProfileUI* profile = On<::UserProfileUI>(UserProfileUI);
    if (resetUserProfileUI && profile) profile->Reset();
    if (refreshUserProfileUI) {
        if (profile) profile->Refresh();
        // The lobby is entered only by a signed-in user: after a sign-out there is no one whose
        // logged table results could be credited.
        if (AccountService && AccountService->CurrentAccount().signedIn) AccountService->OnEnterLobby();
    }
}

void GameManager::PlayLobbyMusic() {
    if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->PlayAudioSource(LobbyMusic, 0, true);
}

void GameManager::StopLobbyMusic() {
    if (VORN_SoundBase* sound = VORN_SoundBase::Instance()) sound->StopAudioSource(LobbyMusic);
}

void GameManager::ShowSetup(bool isShow, bool forcePlayerPage) {
    ShowUI(SetupUI, isShow);
    if (isShow && forcePlayerPage)
        if (::SetupUI* setup = On<::SetupUI>(SetupUI)) setup->OnSetupPlayer();
}

void GameManager::ShowHelp(bool) {
    // Help is a web page rather than a screen, so the flag has no effect and nothing opens without
    // a popup manager.
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance())
        pm->LaunchBrowser(ScriptLocalization::URL_HELP());
}

void GameManager::ShowSpinWheel(bool isShow, SpinRewardType type) {
    ShowUI(SpinWheelUI, isShow);
    if (!isShow) return;
    // NONE shows the wheel without preparing it for a reward. The interstitial is requested below
    // on every showing, with or without a reward type.
    if (type != SpinRewardType::NONE)
        if (::SpinWheelUI* wheel = On<::SpinWheelUI>(SpinWheelUI)) wheel->PrepareWheel(type);
    if (VORN_AdController* ads = VORN_AdController::Instance()) ads->RequestInterstitial();
}

void GameManager::ShowMissionBonus(bool isShow) {
    ShowUI(MissionBonusUI, isShow);
    if (isShow)
        if (::MissionBonusUI* missions = On<::MissionBonusUI>(MissionBonusUI)) missions->RefreshData();
}

void GameManager::ShowGameList(bool) {
    // Choosing a game only changes the lobby: the choice is applied in the picker's callback, and
    // closing the picker without one leaves the current kind in place.
    if (!GameListPickerTemplate) return;
    GameListPicker::Open(
        *GameListPickerTemplate, VORN_GameListItem{},
        [self = m_self](const VORN_GameListItem& item) {
            GameManager* gm = self.get();
            // A kind the app has no game data for (NONE from a button outside the list) would leave
            // the lobby without a title, game code or table lists.
            if (!gm || !gm->FindGameletData(item.LobbyType)) return;
            gm->SwitchGameLobby(item.LobbyType);
            gm->CurrentGameLobbyType = item.LobbyType;
        },
        nullptr);
}

void GameManager::ShowTableList(GAME_TABLE_TYPE tableType, bool isShow) {
    platform::GameObject* screen = tableType == GAME_TABLE_TYPE::ROUNDS ? RoundsTableListUI : TableListUI;
    ShowUI(screen, isShow);
    if (!isShow) return;
    if (::TableListUI* list = On<::TableListUI>(screen)) {
        list->ShowTitle(tableType, UserChips());
        const std::vector<GameTableConfig>* tables = GetGameTableItems(tableType);
        // The list gets its own copy of the tables. When there are none it gets an empty list, so
        // tables of the kind shown before do not remain. The assignment comes before RefreshData,
        // which would otherwise work from the old items.
        list->GameTableConfigItems = tables ? *tables : std::vector<GameTableConfig>{};
        list->RefreshData();
    }
    // Done even if the screen has no list component, but not when hiding, where the early return
    // above leaves the current binding alone.
    BindPlayerManager(tableType, GetGameServer(tableType));
}

void GameManager::BindPlayerManager(GAME_TABLE_TYPE tableType, GameServerBase* gameServer) {
    // One player manager follows the room at a time: the other kinds' let go of their table games.
    for (GameletLobby& gl : GameletLobbyList)
        if (gl.GameletType != CurrentGameLobbyType)
            gl.SwitchRoomPlayerManager(GAME_TABLE_TYPE::NONE, nullptr);
    // Runs after the other kinds have let go, so two kinds' player managers are not bound together
    // even for a moment. PlayGame binds again for the chosen table.
    if (GameletLobby* gl = FindGameletLobby(CurrentGameLobbyType))
        gl->SwitchRoomPlayerManager(tableType, gameServer);
}

void GameManager::ShowGameUI(GAME_TABLE_TYPE gameTableType, bool isShow) {
    // Only showing raises GameUI; hiding a table screen must not change what lies on top.
    // LeaveGameRoom relies on this when it hides the four table screens in a row.
    if (isShow && GameUI) GameUI->SetAsLastSibling();
    if (GameletLobby* gl = FindGameletLobby(CurrentGameLobbyType))
        ShowUI(gl->GameUIOf(gameTableType), isShow);
}

// ---- game kinds ----

void GameManager::SwitchGameLobby(::GameletType lobbyType) {
    CurrentGameLobbyType = lobbyType;
    // Each title is set on or off by comparison, so a switch needs no knowledge of the kind shown
    // before. A type without an entry turns all the titles off.
    for (auto& gl : GameletLobbyList)
        if (gl.LobbyTitle) gl.LobbyTitle->SetActive(gl.GameletType == lobbyType);
    // An inactive lobby keeps its buttons as they are.
    ::LobbyUI* lobby = player().FindObjectOfType<::LobbyUI>(false);
    const GameletData* data = FindGameletData(lobbyType);
    // Without game data for the kind the two buttons keep their former state.
    if (lobby && data) {
        lobby->EnablePatternBetButton(data->HasSideBetTable);
        lobby->EnableRoundsButton(data->HasRoundsTable);
    }
}

void GameManager::ResetGameLobby() {
    // Cleared with the lobby, so a shell that starts again counts the daily bonus as not yet
    // shown.
    IsDailyBonusEverShown = false;
    SwitchGameLobby(DefaultGameLobbyType == ::GameletType::NONE ? ::GameletType::NIU_NIU
                                                                : DefaultGameLobbyType);
}

GameletLobby* GameManager::FindGameletLobby(::GameletType type) {
    // The first entry wins if a kind is listed twice. The pointer leads into GameletLobbyList, so
    // it must not be kept across a change of that list.
    for (auto& gl : GameletLobbyList)
        if (gl.GameletType == type) return &gl;
    return nullptr;
}

const GameletData* GameManager::FindGameletData(::GameletType type) const {
    return GameletManager ? GameletManager->FindGameletData(type) : nullptr;
}

std::string GameManager::CurrentGameCode() const {
    return GetGameCode(CurrentGameLobbyType);
}

std::string GameManager::GetGameCode(::GameletType gameletType) const {
    // An unknown kind, or a shell without a gamelet manager, gives an empty code rather than an
    // error.
    const GameletData* data = FindGameletData(gameletType);
    return data ? data->GameCode : std::string();
}

// ---- account ----

void GameManager::LoginLobby(AUTH_ACCOUNT_TYPE type) {
    // The mask raised here is lowered by FinishLogin, so each way out has to reach it: the missing
    // service, the exception and the service's answer all do.
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->ShowMask(true, true, false);
    if (!AccountService) {
        FinishLogin(false);
        ShowBusyNotice();
        return;
    }
    try {
        AccountService->Login(type, [self = m_self](bool isSuccess) {
            // The service may answer on another thread, while FinishLogin changes screens; the
            // queue carries the answer over to the main thread.
            Loom::QueueOnMainThread([self, isSuccess] {
                if (GameManager* gm = self.get()) gm->FinishLogin(isSuccess);
            });
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoginLobby");
        FinishLogin(false);
    }
}

void GameManager::FinishLogin(bool isSuccess) {
    // The screen changes have their own try block so that the mask below is lowered even when one
    // of them throws. Otherwise the user would face a blocked screen.
    try {
        if (isSuccess) {
            ShowLogin(false);
            ShowLobby(true, true, true, true);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LoginLobby");
    }
    if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->ShowMask(false, true, false);
}

void GameManager::LogoutLobby() {
    // Without a service there is no session to end, so this counts as a success and goes straight
    // to the landing screen.
    if (!AccountService) {
        FinishLogout(true);
        return;
    }
    try {
        AccountService->Logout([self = m_self](bool isSuccess) {
            Loom::QueueOnMainThread([self, isSuccess] {
                if (GameManager* gm = self.get()) gm->FinishLogout(isSuccess);
            });
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LogoutLobby");
        FinishLogout(false);
    }
}

void GameManager::FinishLogout(bool isSuccess) {
    // A failed sign-out still ends on the landing screen: the sign-in controller clears the user
    // record whatever the backend said, so the lobby must not stay up for a user who is gone. The
    // failure is logged rather than passed over, and the lobby is not entered again (ShowLobby
    // enters it only for a signed-in user).
    if (!isSuccess) player().Log().LogWarning("LogoutLobby: the sign-out reported a failure");
    // The connection and the player managers are released first, so no table game is still bound
    // when the landing screen comes up.
    DisconnectGameServer();
    ShowLogin(true);
    ShowLobby(false, true, true, true);
}

void GameManager::GetDeleteAccountChoice(DeleteAccountChoiceAction finishAction) {
    // Two picker callbacks and the fallback below need the same action, so it is held in shared
    // ownership. An empty action is allowed and is tested before the call.
    auto done = std::make_shared<DeleteAccountChoiceAction>(std::move(finishAction));
    auto answer = [done](DELETE_ACCOUNT_OPTION option) {
        if (*done) (*done)(option);
    };
    DeleteAccountPicker* picker = nullptr;
    if (DeleteAccountPickerTemplate)
        picker = DeleteAccountPicker::Open(
            *DeleteAccountPickerTemplate, VORN_DeleteAccountOption{},
            [answer](const VORN_DeleteAccountOption& value) { answer(value.Option); },
            [answer] { answer(DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_CANCEL); });
    // Without a template or an opened picker the answer is cancel. The caller hears back in this
    // case too, and deletion goes on only after an explicit choice.
    if (!picker) answer(DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_CANCEL);
}

void GameManager::DeleteAccount() {
    IAccountService* service = AccountService;
    if (!service) {
        ShowBusyNotice();
        return;
    }
    // A copy taken up front: the later steps still need the user id and chips when the records
    // they came from have been deleted.
    const IAccountService::AccountInfo account = service->CurrentAccount();
    if (!account.signedIn) {
        ShowBusyNotice();
        return;
    }
    // Whether to clear the stored guest identity is decided now, before the records go.
    const bool wasGuest = account.accountType == AUTH_ACCOUNT_TYPE::GUEST;
    const std::string userId = account.userId;
    auto self = m_self;
    // A step may answer on any thread: the answer is handed to the main thread, which issues the
    // next step (or tells the user the system is busy). Nothing goes on once the shell is gone.
    const auto then = [self](std::function<void()> next) {
        // then(step) yields the callback given to the service, and step runs only if that callback
        // receives true. For example then(deleteWeb) issues the web deletion after the records are
        // gone; a false shows the busy notice and ends the chain.
        return [self, next = std::move(next)](bool isSuccess) {
            Loom::QueueOnMainThread([self, next, isSuccess] {
                if (!self) return;
                if (!isSuccess) return ShowBusyNotice();
                try {
                    next();
                } catch (const std::exception& e) {
                    VORN_FormatHelper::LogException(e, "DeleteAccount");
                    ShowBusyNotice();
                }
            });
        };
    };
    const auto finish = [self, wasGuest] {
        if (GameManager* gm = self.get()) gm->FinishDeleteAccount(wasGuest);
    };
    // The records go first, while the user may still remove them; the sign-in account goes last, so
    // a failure on the way leaves an account that can sign in and finish the deletion.
    const auto deleteSignIn = [service, then, finish] { service->DeleteSignInAccount(then(finish)); };
    // The steps are defined from last to first because each captures its successor. They run the
    // other way: user records, web account, sign-in account, finish.
    const auto deleteWeb = [service, userId, chips = account.chips, then, deleteSignIn] {
        service->DeleteWebAccount(userId, chips, then(deleteSignIn));
    };
    // Covers only the issuing of the first step. The later ones start from queued work, after this
    // method has returned, and are caught inside `then`.
    try {
        service->DeleteUserRecords(userId, then(deleteWeb));
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DeleteAccount");
        ShowBusyNotice();
    }
}

void GameManager::FinishDeleteAccount(bool wasGuest) {
    try {
        ShowSetup(false, false);
        // The guest identity is cleared before the sign-out, using the flag decided earlier,
        // because the account can no longer be asked for its type here.
        if (wasGuest)
            if (VORN_ConfigController* config = VORN_ConfigController::Instance()) config->CleanGuest();
        // With a service this may return before the sign-out is answered. The landing screen then
        // comes with FinishLogout, whether the answer is true or false.
        LogoutLobby();
        ShowErrorMessage(ScriptLocalization::MSG_ACCOUNT_DELETED());
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DeleteAccount");
    }
}

void GameManager::ShowBusyNotice() {
    // The term is read on the main thread: a deletion step may report on a worker.
    Loom::QueueOnMainThread([] { ShowErrorMessage(ScriptLocalization::ERROR_SYSTEM_BUSY()); });
}

// ---- tables ----

std::vector<GameTableConfig>* GameManager::GetGameTableItems(GAME_TABLE_TYPE tableType) {
    // The flag is set only after LoadCsv has returned, so a load that throws is tried again on the
    // next request. A shell without DefaultGameTables does not mark anything as loaded.
    if (!isTableDataLoaded && DefaultGameTables) {
        DefaultGameTables->LoadCsv();
        isTableDataLoaded = true;
    }
    GameletLobby* gl = FindGameletLobby(CurrentGameLobbyType);
    if (!gl) return nullptr;
    if (DefaultGameTables)
        gl->LoadGameTables(*DefaultGameTables, false, CurrentGameCode(), player().Random());
    return gl->TablesOf(tableType);
}

GameServerBase* GameManager::GetGameServer(GAME_TABLE_TYPE tableType) {
    GameletLobby* gl = FindGameletLobby(CurrentGameLobbyType);
    platform::GameObject* screen = gl ? gl->GameUIOf(tableType) : nullptr;
    // The flag includes inactive objects. A table's screen is hidden until the room is entered,
    // yet its table game is needed earlier, by ShowTableList and ConnectGameServer.
    return screen ? screen->GetComponentInChildren<GameServerBase>(true) : nullptr;
}

GameServerBase* GameManager::GetGameServer() {
    // Depends on CurrentGameTable, which PlayGame sets before connecting, so the room steps
    // further down find the game of the table being joined.
    return GetGameServer(CurrentGameTable.TableType);
}

int32_t GameManager::GetMaxGamePlayers(GAME_TABLE_TYPE tableType) {
    GameServerBase* game = GetGameServer(tableType);
    return game ? game->MaxGamePlayerCount() : 0;
}

// Wraps the kind and its seat count in a temporary table, so that the rule for room sizes stays in
// one place, the overload below.
int32_t GameManager::GetMaxRoomPlayers(GAME_TABLE_TYPE tableType) {
    GameTableConfig table;
    table.TableType = tableType;
    table.MaxGamePlayerCount = GetMaxGamePlayers(tableType);
    return GetMaxRoomPlayers(table);
}

int64_t GameManager::UserChips() const {
    const VORN_User* user = VORN_User::CurrentUser();
    return user ? user->ChipAmount : 0;
}

bool GameManager::UserIsVip() const {
    const VORN_User* user = VORN_User::CurrentUser();
    return user && user->IsVip();
}

bool GameManager::HasChipsFor(const GameTableConfig& gameTable) const {
    // The comparison includes the limit: with a minimum of 1000 a balance of 1000 is enough.
    // Without a user record the balance counts as 0, which still passes for a table that costs
    // nothing.
    const int64_t need =
        gameTable.TableType == GAME_TABLE_TYPE::ROUNDS ? gameTable.EntryFee : gameTable.MinBringInChips;
    return UserChips() >= need;
}

bool GameManager::MayEnter(const GameTableConfig& gameTable) const {
    return (!gameTable.IsVipOnly || UserIsVip()) && HasChipsFor(gameTable);
}

void GameManager::PlayNow() {
    std::vector<GameTableConfig> tables;
    // Appends copies of one kind's tables, and a kind without a list adds nothing. The draw then
    // runs over all the kinds together, so a kind with more open tables is more likely to be
    // picked.
    const auto gather = [this, &tables](GAME_TABLE_TYPE t) {
        if (const std::vector<GameTableConfig>* list = GetGameTableItems(t))
            tables.insert(tables.end(), list->begin(), list->end());
    };
    gather(GAME_TABLE_TYPE::ONE_ON_ONE);
    gather(GAME_TABLE_TYPE::MULTIPLAYERS);
    if (CurrentGameLobbyType == ::GameletType::NIU_NIU) gather(GAME_TABLE_TYPE::SIDE_BET);
    gather(GAME_TABLE_TYPE::ROUNDS);
    PlayNow(tables);
}

void GameManager::PlayNow(const std::vector<GameTableConfig>& tables) {
    if (std::optional<GameTableConfig> table = GetRandomTable(tables))
        PlayGame(*table);
    else
        ShowErrorMessage(ScriptLocalization::ERROR_CHIPS_NOT_ENOUGH());
}

std::optional<GameTableConfig> GameManager::GetRandomTable(const std::vector<GameTableConfig>& tables) {
    try {
        // Pointers into the caller's list avoid copying the tables that are only being filtered.
        // They last no longer than this call, and the chosen table is returned as a copy.
        std::vector<const GameTableConfig*> kept;
        for (const GameTableConfig& t : tables)
            if (MayEnter(t)) kept.push_back(&t);
        if (kept.empty()) return std::nullopt;
        // The upper end is exclusive, so three kept tables give 0, 1 or 2.
        const int at = player().Random().Range(0, static_cast<int>(kept.size()));
        // The source's range is mirrored for an empty one; a draw outside the list is never used.
        if (at < 0 || static_cast<size_t>(at) >= kept.size()) return std::nullopt;
        return *kept[static_cast<size_t>(at)];
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "GetRandomTable");
        return std::nullopt;
    }
}

void GameManager::BackToLobbyWith(const std::string& message) {
    // The profile is refreshed but not reset, and since refreshing also enters the lobby for a
    // signed-in user, table results are handled on this way back as well.
    ShowLobby(true, false, true, true);
    ShowErrorMessage(message);
}

void GameManager::PlayGame(const GameTableConfig& gameTable) {
    try {
        ShowUI(TableListUI, false);
        // Tested again here, because the table may come from a list shown earlier and the balance
        // may have changed since.
        if (!HasChipsFor(gameTable)) {
            BackToLobbyWith(ScriptLocalization::ERROR_CHIPS_NOT_ENOUGH());
            return;
        }
        BindPlayerManager(gameTable.TableType, GetGameServer(gameTable.TableType));
        // Has to be set before connecting: the room steps take the table from this field and
        // receive no table of their own.
        CurrentGameTable = gameTable;
        ConnectGameServer(gameTable);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "PlayGame");
        BackToLobbyWith(ScriptLocalization::ERROR_SYSTEM_BUSY());
    }
}

void GameManager::ConnectGameServer(const GameTableConfig& gameTable) {
    try {
        GameServerBase* game = GetGameServer(gameTable.TableType);
        // Thrown to reach the catch block below, so a missing table game and a connection that did
        // not start share one way back to the lobby.
        if (!game) throw std::runtime_error("no table game for this table kind");
        // The table game learns its table before the connection starts, so it is ready when the
        // room steps call it.
        game->SetCurrentGameTable(gameTable);
        if (!StartRoomConnection(gameTable)) throw std::runtime_error("the room connection did not start");
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ConnectGameServer");
        IsConnecting = false;
        BackToLobbyWith(ScriptLocalization::ERROR_SYSTEM_BUSY());
    }
}

bool GameManager::StartRoomConnection(const GameTableConfig& gameTable) {
    ConnectAndJoin* connection = ConnectAndJoin::Instance();
    // True means only that a connection object exists and was told to connect. Whether the room
    // was joined is learned later, through EnterGameRoom or EnterGameRoomFailed.
    if (!connection) return false;
    connection->Connect(gameTable);
    return true;
}

void GameManager::DisconnectGameServer() {
    try {
        if (ConnectAndJoin* connection = ConnectAndJoin::Instance()) connection->Disconnect();
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DisconnectGameServer");
    }
    // A block of its own, so that the player managers are let go even if disconnecting threw.
    try {
        for (GameletLobby& gl : GameletLobbyList) gl.SwitchRoomPlayerManager(GAME_TABLE_TYPE::NONE, nullptr);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "DisconnectGameServer");
    }
}

void GameManager::BeforeEnterGameRoom() {
    if (GameServerBase* game = GetGameServer()) game->BeforeEnterGameRoom();
}

void GameManager::AfterEnterGameRoom() {
    if (GameServerBase* game = GetGameServer()) game->AfterEnterGameRoom();
}

void GameManager::EnterGameRoom() {
    try {
        GameServerBase* game = GetGameServer();
        // Checked before IsAtGameRoom is set and before any screen changes, so turning away a
        // second session of the same account only needs the network room to be left.
        if (game && game->IsDuplicatePlayerInRoom()) {
            ShowErrorMessage(ScriptLocalization::ERROR_SAME_ACCOUNT());
            LeaveNetworkRoom(false);
            return;
        }
        // Set before the table game runs. If a later step throws, the flag still makes
        // LeaveGameRoom hide the table screens and bring back the lobby.
        IsAtGameRoom = true;
        if (game) game->EnterGameRoom();
        ShowGameUI(CurrentGameTable.TableType, true);
        // Hidden without a refresh: a refresh counts as entering the lobby (the table results are
        // credited then), which going to a table is not.
        ShowLobby(false, false, false, true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "EnterGameRoom");
    }
}

void GameManager::EnterGameRoomFailed(const std::string& message) {
    try {
        IsConnecting = false;
        if (VORN_PopupManager* pm = VORN_PopupManager::Instance()) pm->ShowMask(false, true, false);
        ShowLobby(true, false, true, true);
        // Comes after ShowLobby so that the list lies over the lobby, and the user can pick
        // another table of the same kind.
        ShowTableList(CurrentGameTable.TableType, true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "EnterGameRoomFailed");
    }
    // Outside the try block, so the reason is shown even when restoring the screens failed. An
    // empty message means a quiet return.
    if (!message.empty()) ShowErrorMessage(message);
}

void GameManager::LeaveGameRoom(bool switchingRoom) {
    try {
        // Only the screen part depends on this flag. The network room is left and the log
        // committed in any case, which also covers a call made before the room was entered.
        if (IsAtGameRoom) {
            // Every table screen goes, not only the current table's: none may stay over the lobby.
            for (GAME_TABLE_TYPE t : {GAME_TABLE_TYPE::ONE_ON_ONE, GAME_TABLE_TYPE::MULTIPLAYERS,
                                      GAME_TABLE_TYPE::SIDE_BET, GAME_TABLE_TYPE::ROUNDS})
                ShowGameUI(t, false);
            // While switching rooms the lobby appears only in passing, so its music is not
            // started.
            ShowLobby(true, true, true, !switchingRoom);
            IsAtGameRoom = false;
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LeaveGameRoom");
    }
    // Each part of leaving has its own try block: a screen that fails must not keep the user in
    // the network room, and a network failure must not stop the log from being committed.
    try {
        LeaveNetworkRoom(switchingRoom);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LeaveGameRoom");
    }
    try {
        if (VORN_GameLogManager* logs = VORN_GameLogManager::Instance()) logs->CommitDb(true);
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "LeaveGameRoom");
    }
}

void GameManager::LeaveNetworkRoom(bool switchingRoom) {
    if (ConnectAndJoin* connection = ConnectAndJoin::Instance()) connection->LeaveGameRoom(switchingRoom);
}

void GameManager::BringInChips(BringInChipsAction finishAction) {
    auto done = std::make_shared<BringInChipsAction>(std::move(finishAction));
    const auto report = [done](int64_t amount, bool eachRound, bool onZero) {
        if (*done) (*done)(amount, eachRound, onZero);
    };
    VORN_BringInChips value;
    // The stored choice is copied first, and the table's limits, countdown and the current balance
    // are written over it. What remains from last time is the rest, such as the two refill
    // settings.
    if (VORN_ConfigController* config = VORN_ConfigController::Instance())
        if (auto stored = config->BringInChips()) value = *stored;
    value.CountDownSeconds = static_cast<float>(CurrentGameTable.TimeoutForBringInChips);
    value.OwnAmount = UserChips();
    value.MinAmount = CurrentGameTable.MinBringInChips;
    value.MaxAmount = CurrentGameTable.MaxBringInChips;
    // A balance below the table's minimum has no amount to offer: capping the limits at the balance
    // would seat the user with fewer chips than the table takes.
    if (value.OwnAmount < value.MinAmount || value.MinAmount > value.MaxAmount || value.MaxAmount <= 0) {
        // With limits of 500 to 2000 a balance of 400 ends here, as does a maximum of 0 or one
        // below the minimum. The caller is told 0, its sign that no chips were brought.
        ShowErrorMessage(ScriptLocalization::ERROR_CHIPS_NOT_ENOUGH());
        report(0, false, false);
        return;
    }
    value.CheckCurrentAmount();
    // Read after CheckCurrentAmount, so the callback works with the limits the picker was opened
    // with. They are copied because `value` is gone by the time the user answers.
    const int64_t lo = value.MinAmount;
    const int64_t hi = value.MaxAmount;
    BringinChipsPicker* picker = nullptr;
    if (BringinChipsPickerTemplate)
        picker = BringinChipsPicker::Open(
            *BringinChipsPickerTemplate, value,
            [report, lo, hi](const VORN_BringInChips& chosen) {
                VORN_BringInChips v = chosen;
                // The picker's amount is not relied on: with limits of 500 to 2000 an answer of
                // 2500 becomes 2000. The clamped amount is both stored and reported, so the two
                // agree.
                v.CurrentAmount = std::clamp(v.CurrentAmount, lo, hi);
                if (VORN_ConfigController* config = VORN_ConfigController::Instance())
                    config->SetBringInChips(std::make_shared<VORN_BringInChips>(v));
                report(v.CurrentAmount, v.AutoRefillEachRound, v.AutoRefillOnZero);
            },
            [report] { report(0, false, false); });
    // A picker that could not open reports the same as one closed without a choice, so the caller
    // is not left waiting.
    if (!picker) report(0, false, false);
}

void GameManager::GetStandUpOption(bool isInGame, StandUpOptionAction finishAction) {
    auto done = std::make_shared<StandUpOptionAction>(std::move(finishAction));
    const auto answer = [done](STAND_UP_OPTION option) {
        if (*done) (*done)(option);
    };
    VORN_StandUpOption value;
    // Standing up is offered only during a game. Closing the picker, or having none to open,
    // answers NONE.
    value.ShowStandUp = isInGame;
    StandUpPicker* picker = nullptr;
    if (StandUpPickerTemplate)
        picker = StandUpPicker::Open(
            *StandUpPickerTemplate, value, [answer](const VORN_StandUpOption& v) { answer(v.Option); },
            [answer] { answer(STAND_UP_OPTION::NONE); });
    if (!picker) answer(STAND_UP_OPTION::NONE);
}

int32_t GameManager::GetMaxRoomPlayers(const GameTableConfig& gameTable) {
    // A negative seat count is treated as 0, so the sums below cannot produce a negative room
    // size.
    const int32_t seats = std::max(gameTable.MaxGamePlayerCount, 0);
    switch (gameTable.TableType) {
        case GAME_TABLE_TYPE::ONE_ON_ONE:
        case GAME_TABLE_TYPE::MULTIPLAYERS:
        case GAME_TABLE_TYPE::SIDE_BET:
            // Two places beyond the seats: a table with 5 seats takes 7 in the room. A rounds
            // table has no such extra, and an unknown kind gets a fixed 4 whatever its seat count.
            return seats + 2;
        case GAME_TABLE_TYPE::ROUNDS:
            return seats;
        default:
            return 4;
    }
}

// ---- notices ----

void GameManager::ShowErrorMessage(const std::string& message, float moveTime, float waitTime,
                                   const std::string& btnCaption, VORN_SnackBar::MessageAction btnAction,
                                   bool showToast, bool forcedExecution) {
    try {
        // Everything is captured by copy, since the arguments are gone when the queued work runs.
        // The inner try is needed for the same reason: the outer one covers only the queuing and
        // has ended by then.
        Loom::QueueOnMainThread([=] {
            try {
                VORN_SoundBase::PlayEffect(&VORN_SoundBase::Message);
                // A toast takes just the message; caption, action and times are for the snack bar.
                // The sound above plays for both, even when the component that would show the text
                // is missing.
                if (showToast) {
                    if (VORN_NativePlugController* native = VORN_NativePlugController::Instance())
                        native->ShowToast(message, true);
                    return;
                }
                VORN_PopupManager* pm = VORN_PopupManager::Instance();
                if (pm && pm->snackBar)
                    pm->snackBar->ShowMessage(message, btnCaption, StackBarColor::YELLOW, btnAction, moveTime,
                                              waitTime, forcedExecution, nullptr);
            } catch (const std::exception& e) {
                VORN_FormatHelper::LogException(e, "ShowErrorMessage");
            }
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "ShowErrorMessage");
    }
}

void GameManager::HideErrorMessage() {
    try {
        // Hiding goes through the same queue as showing, so it also works from a worker thread.
        Loom::QueueOnMainThread([] {
            try {
                VORN_PopupManager* pm = VORN_PopupManager::Instance();
                if (pm && pm->snackBar) pm->snackBar->HideMessage();
            } catch (const std::exception& e) {
                VORN_FormatHelper::LogException(e, "HideErrorMessage");
            }
        });
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "HideErrorMessage");
    }
}

// ---- device ----

platform::SystemLanguage GameManager::GetSystemLanguage() const {
    return player().System().Language();
}

bool GameManager::IsChinese() {
    // Static, so it asks for the current player instead of using a shell. With no player the
    // answer is false rather than an exception.
    platform::Player* p = platform::Player::Current();
    if (!p) return false;
    const platform::SystemLanguage l = p->System().Language();
    return l == platform::SystemLanguage::Chinese || l == platform::SystemLanguage::ChineseSimplified ||
           l == platform::SystemLanguage::ChineseTraditional;
}

bool GameManager::AllowShowDailyBonusPopup() {
    try {
        // No bonus popup may cover a table that is being joined. The checks below likewise refuse
        // while another popup is open or the lobby does not agree, and an exception also counts as
        // a no.
        if (IsConnecting) return false;
        ::LobbyUI* lobby = On<::LobbyUI>(LobbyUI);
        if (!lobby || !lobby->AllowShowDailyBonusPopup()) return false;
        if (VORN_DailyRewardController* daily = VORN_DailyRewardController::Instance())
            if (daily->IsVisible()) return false;
        // A picker that is already closing does not count as open, so the popup need not wait for
        // its closing to end.
        for (GameListPicker* picker : player().FindObjectsOfType<GameListPicker>(false))
            if (picker->isActiveAndEnabled() && !picker->IsClosing()) return false;
        return true;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AllowShowDailyBonusPopup");
        return false;
    }
}

void GameManager::MakeLog(const std::string&, bool, bool) {}

// ---- bots ----

NpcData GameManager::RandomNpcData() {
    NpcData data;
    try {
        if (NpcManager) {
            // Without a manager, without a draw or after an exception the default data stays, and
            // the checks below fill in a name and picture.
            if (std::optional<NpcData> drawn = NpcManager->GetRandomData()) data = std::move(*drawn);
        }
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "RandomNpcData");
    }
    // A bot always has a name to show.
    if (data.Nickname.empty()) data.Nickname = kFallbackNpcNickname;
    VORN_MemberManager* members = VORN_MemberManager::Instance();
    // Pictures are numbered from 1. With 12 of them an index of 0 or 13 is redrawn by Range(1,
    // 13), whose upper end is exclusive; without a member manager the index becomes 0.
    const int maxIndex = members ? members->MaxAvatarIndex() : 0;
    // From the app's own source, as every other draw of a bot, so a seeded app seats the same bots.
    if (data.PictureIndex < 1 || data.PictureIndex > maxIndex)
        data.PictureIndex = maxIndex >= 1 ? player().Random().Range(1, maxIndex + 1) : 0;
    return data;
}
