#include "foundation/audio/VORN_BackgroundMusic.h"

#include <algorithm>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/audio/VORN_SoundSettings.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Player.h"

// Volume. The stored music value ("music_on") defaults to 0 and no screen ever changes it, so a
// player that took its volume only from there would stay muted for good. The volume therefore
// follows the user's music switch ("play_game_music", the settings screen's music toggle): 1 when
// it is on, 0 when off, set when the player starts, again whenever the switch changes and again
// after every scene load (the new scene's preferences store writes the stored value as it loads,
// which would otherwise mute the surviving player). The preferences store still sets the volume
// when it writes the music value.

const std::array<std::string, 14> VORN_BackgroundMusic::bgmFiles = {
    "bgm_main", "bgm_main", "bgm_main", "bgm_main", "bgm_main", "bgm_main", "bgm_main",
    "bgm_main", "bgm_main", "bgm_main", "bgm_main", "bgm_main", "bgm_main", "bgm_main",
};

VORN_BackgroundMusic* VORN_BackgroundMusic::Instance() {
    return platform::CurrentRecorded<VORN_BackgroundMusic>();
}

void VORN_BackgroundMusic::PauseBGM() {
    if (VORN_BackgroundMusic* bgm = Instance()) bgm->PauseSources();
}

bool VORN_BackgroundMusic::MusicOn() {
    return VORN_SoundSettings::PlayGameMusic();
}

void VORN_BackgroundMusic::Awake() {
    if (Instance()) {
        // A later scene's copy: the first player keeps playing.
        player().DestroyImmediate(gameObject());
        return;
    }
    gameObject()->DontDestroyOnLoad();
    player().Registry().SetInstance<VORN_BackgroundMusic>(this);
    m_registered = true;
    AudioSource* src = GetComponent<AudioSource>();
    if (!src) src = gameObject()->AddComponent<AudioSource>();
    m_audioSource = platform::Weak<AudioSource>(src);
    src->setIgnoreListenerVolume(true);
}

void VORN_BackgroundMusic::Start() {
    if (!m_registered) return;
    m_switchOn = MusicOn();
    m_sceneLoads = player().SceneLoads();
    SetVolume(m_switchOn ? 1.0f : 0.0f);
}

void VORN_BackgroundMusic::Update() {
    if (!m_registered) return;
    const bool on = MusicOn();
    const int64_t loads = player().SceneLoads();
    if (on == m_switchOn && loads == m_sceneLoads) return;
    m_switchOn = on;
    m_sceneLoads = loads;
    SetVolume(on ? 1.0f : 0.0f);
}

void VORN_BackgroundMusic::OnDestroy() {
    if (m_registered) player().Registry().ClearInstance<VORN_BackgroundMusic>(this);
}

void VORN_BackgroundMusic::SetVolume(float value) {
    volumeValue = value;
    AudioSource* src = m_audioSource.get();
    if (!src) return;
    src->setVolume(value);
    src->setMute(value == 0);
    if (src->mute())
        src->Pause();
    else
        src->UnPause();
}

platform::AudioClipPtr* VORN_BackgroundMusic::ClipField(BGM_Situation situation) {
    switch (situation) {
        case BGM_Situation::GAME_EASY:
            return &easyGame;
        case BGM_Situation::GAME_MEDIUM:
            return &mediumGame;
        case BGM_Situation::GAME_DIFFICULT:
            return &difficultGame;
        case BGM_Situation::GAME_NO_MATCH:
            return &noMatchGame;
        case BGM_Situation::GAME_TIMED:
            return &timedGame;
        case BGM_Situation::GAME_BOMBING:
            return &bombGame;
        case BGM_Situation::MENU_PLAY:
            return &menuPlay;
        case BGM_Situation::MENU_WIN:
            return &menuWin;
        case BGM_Situation::MENU_LOSE:
            return &menuLose;
        case BGM_Situation::MENU_LEADERBOARD:
            return &menuLeaderboard;
        case BGM_Situation::MENU_PROFILE:
            return &menuProfile;
        case BGM_Situation::MENU_STORE:
            return &menuStore;
        case BGM_Situation::MAP:
            return &map;
        case BGM_Situation::HOME:
            return &home;
        default:
            return nullptr;
    }
}

void VORN_BackgroundMusic::PauseSources() {
    AudioSource* own = m_audioSource.get();
    if (own) own->Pause();
    // Also the first other source of the scene (another piece of music). The effects player's
    // source is passed over: its effects are one-shots, and a pause would silence every later effect
    // until the next StopSound.
    VORN_SoundBase* effects = VORN_SoundBase::Instance();
    AudioSource* effectsSource = effects ? effects->audioSource.get() : nullptr;
    for (AudioSource* s : player().FindObjectsOfType<AudioSource>())
        if (s != effectsSource) {
            if (s != own) s->Pause();
            break;
        }
}

void VORN_BackgroundMusic::Resume() {
    PauseSources();
    if (AudioSource* own = m_audioSource.get()) own->UnPause();
}

void VORN_BackgroundMusic::PlaySituation(BGM_Situation situation, bool loop) {
    AudioSource* src = m_audioSource.get();
    if (!src) return;
    PauseSources();
    if (situation == BGM_Situation::PAUSE) return;
    platform::AudioClipPtr* field = ClipField(situation);
    if (!field) return;
    if (!*field)
        *field = player().Audio().FindClip(std::string(bgmPth) + bgmFiles[static_cast<int>(situation) - 1]);
    if (!*field) return;
    src->setVolume(volumeValue);
    if (src->clip() == *field && loop && situation == prevSituation) {
        Resume();
        src->setLoop(true);
    } else {
        prevSituation = situation;
        src->Stop();
        src->setClip(*field);
        src->setLoop(loop);
        src->Play();
    }
    if (src->volume() == 0) src->Pause();
}

void VORN_BackgroundMusic::FadeIn() {
    if (!MusicOn() || !isActiveAndEnabled()) return;
    StopCoroutine(m_fade);
    m_fade = StartCoroutine(FadeRoutine(0, 1));
}

void VORN_BackgroundMusic::FadeOut() {
    if (!MusicOn() || !isActiveAndEnabled()) return;
    StopCoroutine(m_fade);
    m_fade = StartCoroutine(FadeRoutine(1, 0));
}

platform::Routine VORN_BackgroundMusic::FadeRoutine(float from, float to) {
    const float step = 1.0f / kFadeSeconds;
    float i = 0;
    while (i <= 1) {
        const float dt = player().DeltaTime();
        i += step * dt;
        SetVolume(platform::math::Lerp(from, to, i));
        co_await platform::WaitForSeconds{step * dt};
    }
}
