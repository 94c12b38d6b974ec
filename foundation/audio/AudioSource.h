#pragma once
// The app's audio source component: one source of the Player's audio system on a scene object,
// with the usual controls. The sound players (VORN_SoundBase, VORN_BackgroundMusic) and the
// screens' own sounds (lobby music, count-down sounds) are these. A clone gets a source of its own
// with the same settings; destroying the component stops its source.

#include <memory>
#include <string>

#include "platform/runtime/Audio.h"
#include "platform/runtime/Component.h"

class AudioSource : public platform::Cloneable<AudioSource> {
public:
    // Plays the clip when the component is first enabled.
    bool playOnAwake = false;

    AudioSource() = default;
    AudioSource(const AudioSource& o);

    // The source, made from the owning Player's audio system on first use.
    platform::AudioSource& source();

    const platform::AudioClipPtr& clip() { return source().clip(); }
    void setClip(platform::AudioClipPtr c) { source().setClip(std::move(c)); }
    float volume() { return source().volume(); }
    void setVolume(float v) { source().setVolume(v); }
    bool loop() { return source().loop(); }
    void setLoop(bool l) { source().setLoop(l); }
    bool mute() { return source().mute(); }
    void setMute(bool m) { source().setMute(m); }
    bool ignoreListenerVolume() { return source().ignoreListenerVolume(); }
    void setIgnoreListenerVolume(bool i) { source().setIgnoreListenerVolume(i); }

    void Play() { source().Play(); }
    void PlayDelayed(float seconds) { source().PlayDelayed(seconds); }
    void Stop() { source().Stop(); }
    void Pause() { source().Pause(); }
    void UnPause() { source().UnPause(); }
    void PlayOneShot(const platform::AudioClipPtr& c, float volumeScale = 1) {
        source().PlayOneShot(c, volumeScale);
    }
    bool isPlaying() { return source().isPlaying(); }
    bool isPaused() { return source().isPaused(); }
    float time() { return source().time(); }

    void OnEnable() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "AudioSource"; }

private:
    std::shared_ptr<platform::AudioSource> m_source;
    bool m_playedOnAwake = false;
    // Settings a clone copies into its new source.
    struct Settings {
        platform::AudioClipPtr clip;
        float volume = 1;
        bool loop = false, mute = false, ignoreListenerVolume = false;
        float pitch = 1;
    };
    std::unique_ptr<Settings> m_cloneSettings;
};
