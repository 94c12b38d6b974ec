// The scene's services: preferences, sound effects, background music, the native bridge, the
// web-service client and the shell with its game kinds and lobby music.
//
// The native bridge is one object: the plug controller and the alert component both make their
// plugin named after it, so whichever of them called the plugin's "start" last, its answers
// ("AlertDidFinishWithResult") come back to this object, where the message delivery hands them to
// the alert component.

#include <memory>

#include "account/VornRankingController.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/audio/VORN_BackgroundMusic.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/native/Alert.h"
#include "foundation/native/JavaMessageDispatcher.h"
#include "foundation/native/VORN_NativePlugController.h"
#include "foundation/shell/GameManager.h"
#include "foundation/shell/GameletManager.h"
#include "platform/runtime/Player.h"
#include "scene/ScreenBuilders.h"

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

GameManager* BuildServices(MainSceneParts& parts) {
    platform::Player& p = parts.player;
    p.CreateObject("Config")->AddComponent<VORN_ConfigController>();

    VORN_SoundBase* sounds = p.CreateObject("SoundBase")->AddComponent<VORN_SoundBase>();
    sounds->AssignClipsByName();
    p.CreateObject("BackgroundMusic")->AddComponent<VORN_BackgroundMusic>();
    platform::GameObject* native = p.CreateObject("NativePlug");
    native->AddComponent<VORN_NativePlugController>();
    native->AddComponent<Vorn::Plugins::Alert>();
    native->AddComponent<JavaMessageDispatcher>();
    p.CreateObject("RankingController")->AddComponent<VornRankingController>();

    platform::GameObject* shellObj = p.CreateObject("GameManager");
    GameManager* shell = shellObj->AddComponent<GameManager>();
    auto kinds = std::make_shared<GameletManager>();
    kinds->LoadFile(p, GameletManager::DefaultFile(p));
    shell->DefaultGameLobbyType = kinds->DefaultGameLobbyType;
    shell->GameletManager = std::move(kinds);

    AudioSource* music = shellObj->CreateChild("LobbyMusic")->AddComponent<AudioSource>();
    music->setClip(p.Audio().FindClip("LobbyMusic"));
    music->setLoop(true);
    shell->LobbyMusic = music;
    return shell;
}
