#pragma once
// The app's sound-effect player: a scene singleton with one shared effects source on its own
// object and seventeen named clips. Every effect is a one-shot on that source, so effects overlap;
// StopSound stops them all. It also starts and stops other sources (the lobby music, the tables'
// own sounds) under the sound settings.
//
// Effects play only while the game-sound setting is on, read when each sound is about to play.
// PlaySound, PlayAudioSource, StopSound and StopAudioSource may be called from any thread: their
// work goes through Loom (at once on the main thread). Everything else is main-thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/WIN_LOSE_LEVEL.h"
#include "foundation/audio/AudioSource.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

class VORN_SoundBase : public platform::Cloneable<VORN_SoundBase> {
public:
    // The clips (scene data; each may be empty).
    platform::AudioClipPtr Click, OpenPop, ClosePop, Back, Button, Toggle, Message, BuyProduct, CoinSound,
        CountDowndSound, DealCard, FlipCard, ShuffleCard, Win, MiddleWin, BigWin, Lost;

    // The effects source: the AudioSource on the same object (one is added when there is none).
    platform::Weak<AudioSource> audioSource;

    // Clips started through PlayLimitSound in the last kLimitSeconds, with their start time.
    struct LimitedClip {
        platform::AudioClipPtr clip;
        double time = 0;
    };
    static constexpr double kLimitSeconds = 0.2;
    std::vector<LimitedClip> clipsPlaying;

    // The registered player of the current Player (no scene search); null when none.
    static VORN_SoundBase* Instance();
    // PlaySound of the registered player's clip field `clip` (nothing without a player).
    static void PlayEffect(platform::AudioClipPtr VORN_SoundBase::*clip);

    // Nothing for an empty clip; otherwise a one-shot on the effects source when the game-sound
    // setting is on.
    void PlaySound(platform::AudioClipPtr clip);
    void PlayToggle() { PlaySound(Toggle); }
    void PlayClick() { PlaySound(Click); }
    void PlayButton() { PlaySound(Button); }
    void PlayClose() { PlaySound(ClosePop); }
    void PlayCoinSound() { PlaySound(CoinSound); }
    void PlayCountDowndSound() { PlaySound(CountDowndSound); }
    void PlayDealCardSound() { PlaySound(DealCard); }
    void PlayFlipCardSound() { PlaySound(FlipCard); }
    void PlayShuffleCardSound() { PlaySound(ShuffleCard); }
    // MiddleWin for MIDDLE, BigWin for BIG, Win otherwise; the amount plays no part.
    void PlayWinnerSound(int64_t amount, WIN_LOSE_LEVEL level);
    // Always Lost.
    void PlayLoserSound(int64_t amount, WIN_LOSE_LEVEL level);
    // PlaySound, unless the same clip was started through this call less than 0.2 s ago.
    void PlayLimitSound(platform::AudioClipPtr clip);
    // Stops the effects source (every running effect).
    void StopSound();

    // Starts `source` after delaySeconds when the music setting (isMusic) or the game-sound setting
    // is on; nothing for a source without a clip or a negative delay.
    void PlayAudioSource(AudioSource* source, float delaySeconds, bool isMusic);
    void StopAudioSource(AudioSource* source);

    // Fills every empty clip field with the Player's registered clip of the field's name ("Click",
    // "OpenPop", ...). For scene builders.
    void AssignClipsByName();

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "VORN_SoundBase"; }

private:
    platform::Weak<VORN_SoundBase> m_self;  // made on the main thread, copied by other threads
};
