// The scene's services: the member manager with the built-in avatars, preferences, sound effects,
// background music, the native bridge, the web-service client, the account (user record, database,
// storage, game logs, sign-in and the account service the shell uses) and the shell with its game
// kinds, table catalogue, bot pool and lobby music.
//
// The native bridge is one object: the plug controller and the alert component both make their
// plugin named after it, so whichever of them called the plugin's "start" last, its answers
// ("AlertDidFinishWithResult") come back to this object, where the message delivery hands them to
// the alert component.

#include <memory>
#include <string>
#include <utility>

#include "account/VORN_AccountService.h"
#include "account/VORN_AuthController.h"
#include "account/VORN_CloudBackendController.h"
#include "account/VORN_FbController.h"
#include "account/VORN_GameLogManager.h"
#include "account/VORN_MemberManager.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_StorageController.h"
#include "account/VORN_User.h"
#include "account/VornRankingController.h"
#include "engine/PokerCardManager.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_BackgroundMusic.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/TextAsset.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/native/Alert.h"
#include "foundation/native/JavaMessageDispatcher.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/shell/GameManager.h"
#include "foundation/shell/GameletManager.h"
#include "lobby/VORN_DailyRewardController.h"
#include "platform/runtime/ImageLoader.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "rooms/ConnectAndJoin.h"
#include "rooms/DefaultGameTables.h"
#include "rooms/NpcManager.h"
#include "scene/ScreenBuilders.h"

namespace {

// A text asset of the scene; a missing one is reported and stays empty (its list stays empty).
TextAsset SceneText(platform::Player& p, const char* file) {
    try {
        return TextAsset::Load(file, p.AssetsFolder());
    } catch (const std::exception& e) {
        p.LogError(std::string("scene text asset: ") + e.what());
        return TextAsset(file, "");
    }
}

}  // namespace

std::string GameKindDisplayName(GameletType type) {
    switch (type) {
        case GameletType::NIU_NIU:
            return ScriptLocalization::NIU_NIU();
        case GameletType::BJ21:
            return ScriptLocalization::BLACKJACK();
        case GameletType::PAIGOW:
            return ScriptLocalization::GAME_PAIGOW();
        case GameletType::TEXAS_HOLDEM:
            return ScriptLocalization::GAME_TEXAS_HOLDEM();
        case GameletType::BACCARAT:
            return ScriptLocalization::GAME_BACCARAT();
        case GameletType::SP21:
            return ScriptLocalization::GAME_SP21();
        case GameletType::PT21:
            return ScriptLocalization::GAME_PT21();
        default:
            return "";
    }
}

namespace {

constexpr int kBuiltInAvatars = 8;

// The built-in avatars ("avatar_00" the default, also the photos' error placeholder) and the two
// images the photos download into, each with its loader. First in the services: the preferences
// check the stored guest avatar against the built-in ones when they load.
void BuildMemberManager(platform::Player& p) {
    platform::GameObject* obj = p.CreateObject("MemberManager");
    VORN_MemberManager* members = obj->AddComponent<VORN_MemberManager>();
    for (int i = 0; i < kBuiltInAvatars; ++i)
        members->BuiltInPictures.emplace_back((i < 10 ? "avatar_0" : "avatar_") + std::to_string(i));
    for (auto [name, image] :
         {std::pair{"UploadPhoto", &members->UploadPhoto}, std::pair{"SnsPhoto", &members->SnsPhoto}}) {
        platform::GameObject* photo = obj->CreateChild(name);
        *image = photo->AddComponent<platform::Image>();
        photo->AddComponent<platform::ImageLoader>();
    }
}

}  // namespace

GameManager* BuildServices(MainSceneParts& parts) {
    platform::Player& p = parts.player;
    BuildMemberManager(p);
    p.CreateObject("Config")->AddComponent<VORN_ConfigController>();
    // The card artwork every card view asks for its sprite (without it each view searched the scene).
    p.CreateObject("Cards")->AddComponent<PokerCardManager>();

    VORN_SoundBase* sounds = p.CreateObject("SoundBase")->AddComponent<VORN_SoundBase>();
    sounds->AssignClipsByName();
    p.CreateObject("BackgroundMusic")->AddComponent<VORN_BackgroundMusic>();
    platform::GameObject* native = p.CreateObject("NativePlug");
    native->AddComponent<VORN_NativePlugController>();
    native->AddComponent<Vorn::Plugins::Alert>();
    native->AddComponent<JavaMessageDispatcher>();
    p.CreateObject("RankingController")->AddComponent<VornRankingController>();
    // The account: the signed-in user's record, its cloud database and storage, and its game logs.
    p.CreateObject("User")->AddComponent<VORN_User>();
    p.CreateObject("RealtimeDb")->AddComponent<VORN_RealtimeDbController>();
    p.CreateObject("Storage")->AddComponent<VORN_StorageController>();
    p.CreateObject("GameLogs")->AddComponent<VORN_GameLogManager>();
    p.CreateObject("DailyReward")->AddComponent<VORN_DailyRewardController>();
    // The sign-in: the backend's start-up first, so the sign-in controller finds it when it loads.
    p.CreateObject("CloudBackend")->AddComponent<VORN_CloudBackendController>();
    p.CreateObject("Auth")->AddComponent<VORN_AuthController>();
    p.CreateObject("FbController")->AddComponent<VORN_FbController>();
    VORN_AccountService* account = p.CreateObject("AccountService")->AddComponent<VORN_AccountService>();
    // The table rooms: connection and matchmaking (connects only when a table is picked).
    p.CreateObject("ConnectAndJoin")->AddComponent<ConnectAndJoin>();

    platform::GameObject* shellObj = p.CreateObject("GameManager");
    GameManager* shell = shellObj->AddComponent<GameManager>();
    shell->AccountService = account;
    auto kinds = std::make_shared<GameletManager>();
    kinds->LoadFile(p, GameletManager::DefaultFile(p));
    shell->DefaultGameLobbyType = kinds->DefaultGameLobbyType;
    shell->GameletManager = std::move(kinds);

    auto tables = std::make_shared<DefaultGameTables>();
    tables->OneOnOneTableCsv = SceneText(p, DefaultGameTables::kOneOnOneFile);
    tables->MultiplayerTableCsv = SceneText(p, DefaultGameTables::kMultiplayerFile);
    tables->SideBetTableCsv = SceneText(p, DefaultGameTables::kSideBetFile);
    tables->RoundsTableCsv = SceneText(p, DefaultGameTables::kRoundsFile);
    shell->DefaultGameTables = std::move(tables);
    auto bots = std::make_shared<NpcManager>();
    bots->EnglishCsv = SceneText(p, NpcManager::kEnglishFile);
    bots->ChineseTwCsv = SceneText(p, NpcManager::kChineseTwFile);
    bots->ChineseCnCsv = SceneText(p, NpcManager::kChineseCnFile);
    shell->NpcManager = std::move(bots);

    AudioSource* music = shellObj->CreateChild("LobbyMusic")->AddComponent<AudioSource>();
    music->setClip(p.Audio().FindClip("LobbyMusic"));
    music->setLoop(true);
    shell->LobbyMusic = music;
    return shell;
}
