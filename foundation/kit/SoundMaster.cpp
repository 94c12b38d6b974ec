/*
 * Plays one looping music track with volume fades and short clips on temporary child sources,
 * under stored sound, music and volume settings. Start loads the settings, makes the music source
 * and starts the track. Music changes go through PlayCurrentMusic or StopMusic, which cancel the
 * running fade before starting another, so that two fades do not write the same volume. Each clip
 * runs as a coroutine that makes its own source, waits, plays and cleans up, with
 * m_tempAudioSources holding the sources that count against the limit.
 */
#include "foundation/kit/SoundMaster.h"

#include <algorithm>

#include "foundation/kit/KitSingleton.h"
#include "foundation/kit/SimpleTween.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"

namespace Kesh {

namespace {
constexpr float kMusicFadeTime = 1.0f;
}

SoundMaster* SoundMaster::Instance() {
    return RecordedInstance<SoundMaster>();
}

bool SoundMaster::IsInstance() const {
    return Instance() == this;
}

void SoundMaster::Awake() {
    player().Log().Log("sound base awake");
    OnValidate();
    RecordFirstInstance(this);
}

void SoundMaster::Start() {
    // A duplicate must not create a second music source or touch the stored settings.
    if (!IsInstance()) return;
    m_soundOn = m_musicOn = true;
    m_volume = 1;
    if (saveSettings) {
        platform::Preferences& prefs = player().Prefs();
        // Missing keys are written with their defaults first, so the stored settings exist after
        // the first run. On reading, a value above 0 means on, and the volume is clamped to 0..1.
        if (!prefs.HasKey(saveNameSound)) prefs.SetInt(saveNameSound, 1);
        if (!prefs.HasKey(saveNameMusic)) prefs.SetInt(saveNameMusic, 1);
        if (!prefs.HasKey(saveNameVolume)) prefs.SetFloat(saveNameVolume, 1.0f);
        m_soundOn = prefs.GetInt(saveNameSound, 1) > 0;
        m_musicOn = prefs.GetInt(saveNameMusic, 1) > 0;
        m_volume = std::clamp(prefs.GetFloat(saveNameVolume, 1.0f), 0.0f, 1.0f);
    }
    AudioEmitter* ms = CreateSourceObject("music");
    ms->source().setLoop(true);
    // Set before ApplyVolume, which tells the music source from the clip sources by this reference
    // and would otherwise give it the full clip volume.
    m_musicSource = ms;
    m_tempAudioSources.clear();
    currentMusic = music;
    ApplyVolume();
    PlayCurrentMusic();
}

void SoundMaster::OnDisable() {
    // Clip routines stop with the manager; their sources must not stay counted.
    for (auto& w : m_tempAudioSources)
        if (AudioEmitter* e = w.get()) player().Destroy(e->gameObject());
    m_tempAudioSources.clear();
}

void SoundMaster::OnDestroy() {
    // Cancelled without completion, so a pending fade-out does not run its stop step during
    // teardown.
    if (m_musicVolumeTween >= 0) SimpleTween::Cancel(m_musicVolumeTween, false);
    m_musicVolumeTween = -1;
    player().Registry().ClearInstance<SoundMaster>(this);
}

void SoundMaster::OnValidate() {
    musicVolumeMult = std::clamp(musicVolumeMult, 0.0f, 1.0f);
}

AudioEmitter* SoundMaster::CreateSourceObject(const std::string& name) {
    platform::GameObject* child = gameObject()->CreateChild(name);
    child->transform().SetPosition(transform().position());
    AudioEmitter* e = child->AddComponent<AudioEmitter>();
    e->playOnAwake = false;
    e->source().setVolume(m_volume);
    return e;
}

void SoundMaster::SetSound(bool on) {
    m_soundOn = on;
    if (saveSettings) player().Prefs().SetInt(saveNameSound, on ? 1 : 0);
}

void SoundMaster::SetMusic(bool on) {
    m_musicOn = on;
    if (saveSettings) player().Prefs().SetInt(saveNameMusic, on ? 1 : 0);
    // Serves both directions: with music off, PlayCurrentMusic turns to StopMusic and fades out.
    PlayCurrentMusic();
}

void SoundMaster::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (saveSettings) player().Prefs().SetFloat(saveNameVolume, m_volume);
    ApplyVolume();
}

// Clip sources get the master volume, the music source a share of it: a volume of 0.5 with a
// multiplier of 0.1 gives 0.05.
void SoundMaster::ApplyVolume() {
    AudioEmitter* ms = m_musicSource.get();
    for (AudioEmitter* e : gameObject()->GetComponentsInChildren<AudioEmitter>(true))
        if (e != ms) e->source().setVolume(m_volume);
    if (ms) ms->source().setVolume(m_volume * musicVolumeMult);
}

void SoundMaster::PlayClip(float delay, platform::AudioClipPtr clip, std::function<void()> completeCallBack) {
    if (!isActiveAndEnabled()) return;
    StartCoroutine(
        PlayClipRoutine(delay, std::move(clip), transform().position(), 1.0f, std::move(completeCallBack)));
}

void SoundMaster::SoundPlayOpenWindow(float delay, std::function<void()> completeCallBack) {
    PlayClip(delay, openWindow, std::move(completeCallBack));
}

void SoundMaster::SoundPlayCloseWindow(float delay, std::function<void()> completeCallBack) {
    PlayClip(delay, closeWindow, std::move(completeCallBack));
}

// The source is created and counted before the delay, so clips still waiting take up places in the
// limit too. A null clip plays nothing, but after the delay its source is removed and the callback
// runs.
platform::Routine SoundMaster::PlayClipRoutine(float delay, platform::AudioClipPtr clip,
                                               platform::Vector3 position, float volumeMult,
                                               std::function<void()> completeCallBack) {
    if (!m_soundOn || m_tempAudioSources.size() >= audioSoucesMaxCount) co_return;
    platform::GameObject* child = gameObject()->CreateChild(clip ? clip->Name() : "clip");
    child->transform().SetPosition(position);
    AudioEmitter* e = child->AddComponent<AudioEmitter>();
    platform::Weak<AudioEmitter> src(e);
    m_tempAudioSources.push_back(src);
    e->source().setVolume(volumeMult * m_volume);

    float waited = 0;
    while (waited < delay) {
        co_await platform::WaitForEndOfFrame{};
        waited += player().DeltaTime();
    }
    // The source is held weakly and checked again after each wait, since OnDisable or other code
    // may destroy it between frames.
    if (clip && src) {
        src->source().setClip(clip);
        src->source().Play();
        while (src && src->source().isPlaying()) co_await platform::WaitForEndOfFrame{};
    }
    // Frees this clip's place and drops entries whose source has already gone. This comes before
    // the callback, so a callback that starts another clip finds the place free.
    std::erase_if(m_tempAudioSources, [&](const platform::Weak<AudioEmitter>& w) { return !w || w == src; });
    if (AudioEmitter* s = src.get()) player().Destroy(s->gameObject());
    if (completeCallBack) completeCallBack();
}

// Tweens the music volume and keeps the tween's id, which is how later calls cancel this fade.
void SoundMaster::FadeMusic(float from, float to, std::function<void()> done) {
    platform::Weak<AudioEmitter> ms = m_musicSource;
    SimpleTweenObject& r =
        SimpleTween::Value(gameObject(), from, to, kMusicFadeTime).SetOnUpdate([ms](float v) {
            if (AudioEmitter* e = ms.get()) e->source().setVolume(v);
        });
    if (done) r.AddCompleteCallBack(std::move(done));
    m_musicVolumeTween = r.ID();
}

void SoundMaster::PlayCurrentMusic() {
    AudioEmitter* ms = m_musicSource.get();
    if (!ms || !currentMusic) return;
    // Passing false skips the completion. After StopMusic, that completion would stop the source
    // and silence the track being resumed here.
    if (m_musicVolumeTween >= 0) SimpleTween::Cancel(m_musicVolumeTween, false);
    m_musicVolumeTween = -1;
    const float target = m_volume * musicVolumeMult;
    platform::AudioSource& s = ms->source();
    if (!m_musicOn) {
        StopMusic();
        return;
    }
    // A track already playing is not restarted. Only a different clip is swapped in, and the
    // volume then fades from where it stands, so turning music back on during a fade-out carries
    // on smoothly.
    if (s.isPlaying()) {
        if (s.clip() != currentMusic) {
            s.Stop();
            s.setClip(currentMusic);
            s.Play();
        }
        if (s.volume() != target) FadeMusic(s.volume(), target, nullptr);
        return;
    }
    s.setClip(currentMusic);
    // A fresh start begins silent and fades up to the target.
    s.setVolume(0);
    s.Play();
    FadeMusic(0, target, nullptr);
}

void SoundMaster::StopMusic() {
    if (m_musicVolumeTween >= 0) SimpleTween::Cancel(m_musicVolumeTween, false);
    m_musicVolumeTween = -1;
    AudioEmitter* ms = m_musicSource.get();
    if (!ms || !ms->source().isPlaying()) return;
    platform::Weak<AudioEmitter> weak(ms);
    // The source stops only once the fade has ended. The weak reference covers a source destroyed
    // meanwhile.
    FadeMusic(m_volume * musicVolumeMult, 0, [weak]() {
        if (AudioEmitter* e = weak.get()) {
            e->source().Stop();
            e->source().setVolume(0);
        }
    });
}

void SoundMaster::StopAllClip(bool stopMusic) {
    AudioEmitter* ms = m_musicSource.get();
    if (ms && stopMusic) StopMusic();
    // Music is left out here, because StopMusic fades it instead of cutting it off. A clip routine
    // sees its source stop playing and goes on to its own cleanup.
    for (AudioEmitter* e : gameObject()->GetComponentsInChildren<AudioEmitter>(true))
        if (e != ms) e->source().Stop();
}

}  // namespace Kesh
