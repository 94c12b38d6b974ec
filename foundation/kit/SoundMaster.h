#pragma once
// The kit's sound manager: one looping music track with volume fades, short clips on temporary
// child sources (at most audioSoucesMaxCount at a time), and the sound, music and volume settings
// kept in the stored preferences. The first manager of a Player is the instance; a later one
// destroys its own object. Without a manager every kit sound request is skipped.

#include <functional>
#include <string>
#include <vector>

#include "foundation/kit/AudioEmitter.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace Kesh {

enum class SoundMusic { Sound = 0, Music = 1 };

class SoundMaster : public platform::Cloneable<SoundMaster> {
public:
    platform::AudioClipPtr music;
    platform::AudioClipPtr openWindow, closeWindow;
    unsigned audioSoucesMaxCount = 10;
    bool saveSettings = true;
    std::string saveNameSound = "kh_soundon";
    std::string saveNameMusic = "kh_musicon";
    std::string saveNameVolume = "kh_volume";
    float musicVolumeMult = 0.1f;  // music volume relative to the master volume, 0..1

    static SoundMaster* Instance();

    bool SoundOn() const { return m_soundOn; }
    bool MusicOn() const { return m_musicOn; }
    float Volume() const { return m_volume; }

    virtual void SetSound(bool on);
    virtual void SetMusic(bool on);
    void SetVolume(float volume);

    void PlayClip(float delay, platform::AudioClipPtr clip, std::function<void()> completeCallBack = nullptr);
    void SoundPlayOpenWindow(float delay, std::function<void()> completeCallBack);
    void SoundPlayCloseWindow(float delay, std::function<void()> completeCallBack);

    void PlayCurrentMusic();
    void StopMusic();
    void StopAllClip(bool stopMusic);
    void ApplyVolume();
    // Keeps musicVolumeMult within 0..1.
    virtual void OnValidate();

    // The track the music source should play; PlayCurrentMusic switches to it.
    platform::AudioClipPtr currentMusic;
    AudioEmitter* musicSource() const { return m_musicSource.get(); }
    const std::vector<platform::Weak<AudioEmitter>>& tempAudioSources() const { return m_tempAudioSources; }
    int musicVolumeTween() const { return m_musicVolumeTween; }

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::SoundMaster"; }

protected:
    // True for the recorded instance (a duplicate that is about to go does nothing).
    bool IsInstance() const;
    // A child object at the manager's position with a source on it.
    AudioEmitter* CreateSourceObject(const std::string& name);

    platform::Routine PlayClipRoutine(float delay, platform::AudioClipPtr clip, platform::Vector3 position,
                                      float volumeMult, std::function<void()> completeCallBack);
    void FadeMusic(float from, float to, std::function<void()> done);

    bool m_soundOn = true;
    bool m_musicOn = true;
    float m_volume = 1;
    platform::Weak<AudioEmitter> m_musicSource;
    std::vector<platform::Weak<AudioEmitter>> m_tempAudioSources;
    int m_musicVolumeTween = -1;
};

}  // namespace Kesh
