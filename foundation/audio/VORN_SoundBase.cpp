/*
 * Plays effects by queueing small jobs on the main thread, and each play job reads the sound
 * setting only when it runs. Awake has to come first: it fills m_self and audioSource, which the
 * jobs depend on, and registers the object that Instance and PlayEffect find. PlayLimitSound adds
 * a short memory of recent clips in front of PlaySound.
 */
#include "foundation/audio/VORN_SoundBase.h"

#include <utility>

#include "foundation/audio/VORN_SoundSettings.h"
#include "foundation/core/Loom.h"
#include "platform/runtime/Player.h"

VORN_SoundBase* VORN_SoundBase::Instance() {
    return platform::CurrentRecorded<VORN_SoundBase>();
}

void VORN_SoundBase::PlayEffect(platform::AudioClipPtr VORN_SoundBase::*clip) {
    if (VORN_SoundBase* s = Instance()) s->PlaySound(s->*clip);
}

void VORN_SoundBase::Awake() {
    // Queued jobs capture this weak reference instead of a raw pointer, so a job that runs after
    // the object is gone finds null and does nothing.
    m_self = platform::Weak<VORN_SoundBase>(this);
    AudioSource* src = GetComponent<AudioSource>();
    if (!src) src = gameObject()->AddComponent<AudioSource>();
    audioSource = platform::Weak<AudioSource>(src);
    gameObject()->DontDestroyOnLoad();
    player().Registry().SetInstance<VORN_SoundBase>(this);
}

void VORN_SoundBase::OnDestroy() {
    player().Registry().ClearInstance<VORN_SoundBase>(this);
}

void VORN_SoundBase::PlaySound(platform::AudioClipPtr clip) {
    if (!clip) return;
    Loom::QueueOnMainThread([self = m_self, clip = std::move(clip)] {
        VORN_SoundBase* s = self.get();
        if (!s || !VORN_SoundSettings::PlayGameSound()) return;
        if (AudioSource* src = s->audioSource.get()) src->PlayOneShot(clip);
    });
}

void VORN_SoundBase::PlayWinnerSound(int64_t, WIN_LOSE_LEVEL level) {
    switch (level) {
        case WIN_LOSE_LEVEL::MIDDLE:
            PlaySound(MiddleWin);
            break;
        case WIN_LOSE_LEVEL::BIG:
            PlaySound(BigWin);
            break;
        default:
            PlaySound(Win);
            break;
    }
}

void VORN_SoundBase::PlayLoserSound(int64_t, WIN_LOSE_LEVEL) {
    PlaySound(Lost);
}

void VORN_SoundBase::PlayLimitSound(platform::AudioClipPtr clip) {
    if (!clip) return;
    const double now = player().TimeExact();
    // Expired entries go first, so any clip still listed is too recent to repeat. A clip started
    // at 10.00 blocks a call at 10.15 but not one at 10.25. A blocked call does not renew the
    // time, so steady repeats still sound at intervals.
    std::erase_if(clipsPlaying, [now](const LimitedClip& c) { return now - c.time >= kLimitSeconds; });
    for (const auto& c : clipsPlaying)
        if (c.clip == clip) return;
    // The list takes its copy before the next line moves the clip away. The start is recorded even
    // when the setting later keeps the sound silent.
    clipsPlaying.push_back({clip, now});
    PlaySound(std::move(clip));
}

void VORN_SoundBase::StopSound() {
    Loom::QueueOnMainThread([self = m_self] {
        if (VORN_SoundBase* s = self.get())
            if (AudioSource* src = s->audioSource.get()) src->Stop();
    });
}

void VORN_SoundBase::PlayAudioSource(AudioSource* source, float delaySeconds, bool isMusic) {
    // Written as a negated >= so that a NaN delay is refused too; a plain "< 0" test would let it
    // through.
    if (!source || !(delaySeconds >= 0)) return;
    Loom::QueueOnMainThread([src = platform::Weak<AudioSource>(source), delaySeconds, isMusic] {
        AudioSource* s = src.get();
        // The source, its clip and the setting are checked inside the job, because they can change
        // between the call and the run.
        if (!s || !s->clip()) return;
        const bool on = isMusic ? VORN_SoundSettings::PlayGameMusic() : VORN_SoundSettings::PlayGameSound();
        if (!on) return;
        if (delaySeconds > 0)
            s->PlayDelayed(delaySeconds);
        else
            s->Play();
    });
}

void VORN_SoundBase::StopAudioSource(AudioSource* source) {
    if (!source) return;
    Loom::QueueOnMainThread([src = platform::Weak<AudioSource>(source)] {
        if (AudioSource* s = src.get()) s->Stop();
    });
}

void VORN_SoundBase::AssignClipsByName() {
    // The strings are lookup keys for FindClip, so each has to match the registered clip name
    // exactly, "CountDowndSound" included.
    const std::pair<const char*, platform::AudioClipPtr VORN_SoundBase::*> fields[] = {
        {"Click", &VORN_SoundBase::Click},
        {"OpenPop", &VORN_SoundBase::OpenPop},
        {"ClosePop", &VORN_SoundBase::ClosePop},
        {"Back", &VORN_SoundBase::Back},
        {"Button", &VORN_SoundBase::Button},
        {"Toggle", &VORN_SoundBase::Toggle},
        {"Message", &VORN_SoundBase::Message},
        {"BuyProduct", &VORN_SoundBase::BuyProduct},
        {"CoinSound", &VORN_SoundBase::CoinSound},
        {"CountDowndSound", &VORN_SoundBase::CountDowndSound},
        {"DealCard", &VORN_SoundBase::DealCard},
        {"FlipCard", &VORN_SoundBase::FlipCard},
        {"ShuffleCard", &VORN_SoundBase::ShuffleCard},
        {"Win", &VORN_SoundBase::Win},
        {"MiddleWin", &VORN_SoundBase::MiddleWin},
        {"BigWin", &VORN_SoundBase::BigWin},
        {"Lost", &VORN_SoundBase::Lost},
    };
    auto& audio = player().Audio();
    // Only empty fields are filled, so clips already set in the scene are kept and a second call
    // does not replace them.
    for (const auto& [name, field] : fields)
        if (!(this->*field)) this->*field = audio.FindClip(name);
}
