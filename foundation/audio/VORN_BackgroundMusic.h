#pragma once
// The background-music player: plays one piece of music per situation on the audio source of its
// own object. The first player of a Player survives every scene change; a later one destroys its
// own object as it loads. Its volume follows the user's music switch (see VORN_BackgroundMusic.cpp),
// also after every scene load, and the stored music value whenever the preferences store sets it. Main thread
// only.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/audio/AudioSource.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Routine.h"

enum class BGM_Situation : int32_t {
    NONE = 0,
    GAME_EASY = 1,
    GAME_MEDIUM = 2,
    GAME_DIFFICULT = 3,
    GAME_NO_MATCH = 4,
    GAME_TIMED = 5,
    GAME_BOMBING = 6,
    MENU_PLAY = 7,
    MENU_WIN = 8,
    MENU_LOSE = 9,
    MENU_LEADERBOARD = 10,
    MENU_PROFILE = 11,
    MENU_STORE = 12,
    MAP = 13,
    HOME = 14,
    PAUSE = 99,
};

class VORN_BackgroundMusic : public platform::Cloneable<VORN_BackgroundMusic> {
public:
    enum class Fade { In = 0, Out = 1 };

    // The resources folder of the music clips, and each situation's clip name (index = situation
    // - 1); every situation plays the same piece.
    static constexpr const char* bgmPth = "BGM/";
    static const std::array<std::string, 14> bgmFiles;
    static constexpr float kFadeSeconds = 1;

    platform::Weak<AudioSource> m_audioSource;
    // One clip per situation 1..14 (scene data; an empty one is loaded from the resources on first
    // use and kept).
    platform::AudioClipPtr easyGame, mediumGame, difficultGame, noMatchGame, timedGame, bombGame, menuPlay,
        menuWin, menuLose, menuLeaderboard, menuProfile, menuStore, map, home;
    BGM_Situation prevSituation = BGM_Situation::NONE;
    float volumeValue = 0;

    // The surviving player of the current Player, or null.
    static VORN_BackgroundMusic* Instance();
    // Pauses the surviving player, when there is one.
    static void PauseBGM();

    void PlaySituation(BGM_Situation situation, bool loop);
    float volume() const { return volumeValue; }
    // Stores the value; the source takes it, is muted exactly at 0, and is paused when muted,
    // resumed otherwise.
    void SetVolume(float value);
    // Over one second, 0 to 1 or 1 to 0, while the music is on.
    void FadeIn();
    void FadeOut();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "VORN_BackgroundMusic"; }

private:
    // Its own source, and the first other source of the scene (not the effects player's).
    void PauseSources();
    void Resume();
    platform::AudioClipPtr* ClipField(BGM_Situation situation);
    platform::Routine FadeRoutine(float from, float to);
    // The user's music switch, which the volume follows.
    static bool MusicOn();

    bool m_registered = false;
    bool m_switchOn = false;
    int64_t m_sceneLoads = 0;  // the scene loads seen when the volume was last applied
    platform::RoutineHandle m_fade;
};
