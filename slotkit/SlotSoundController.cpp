/*
 * Plays the slot's single sounds through the base class's PlayClip and its reel sounds on one
 * emitter kept for looping. Awake records the first instance, Start then builds the emitter for
 * that instance alone, and PlayLoopClip runs LoopRoutine on it as a coroutine. Rotation and reel
 * stop share the emitter, so the later one replaces the clip of the earlier.
 */
#include "slotkit/SlotSoundController.h"

#include "foundation/kit/KitSingleton.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"

namespace Kesh {

SlotSoundController* SlotSoundController::Instance() {
    return RecordedInstance<SlotSoundController>();
}

void SlotSoundController::Awake() {
    SoundMaster::Awake();
    player().Log().Log("Awake slot sm");
    // Leaves before recording, so a duplicate that is already marked for destruction never becomes
    // the instance.
    if (gameObject()->destroyRequested()) return;  // the base found an earlier manager
    RecordFirstInstance(this);
}

void SlotSoundController::Start() {
    SoundMaster::Start();
    // An instance that was not recorded gets no emitter; LoopRoutine then ends at its null check
    // without calling back.
    if (Instance() != this) return;
    AudioEmitter* loop = CreateSourceObject("loop");
    loop->source().setLoop(true);
    loop->source().setVolume(Volume());
    m_aSloop = loop;
}

void SlotSoundController::OnDestroy() {
    SoundMaster::OnDestroy();
    player().Registry().ClearInstance<SlotSoundController>(this);
}

void SlotSoundController::SoundPlayWinCoins(float playDelay, std::function<void()> callBack) {
    PlayClip(playDelay, winCoins, std::move(callBack));
}
void SlotSoundController::SoundPlayWinFreeSpin(float playDelay, std::function<void()> callBack) {
    PlayClip(playDelay, winFreeSpin, std::move(callBack));
}
void SlotSoundController::SoundPlaySlotLoose(float playDelay, std::function<void()> callBack) {
    PlayClip(playDelay, slotLoose, std::move(callBack));
}
void SlotSoundController::SoundPlayBonusGame(float playDelay, std::function<void()> callBack) {
    PlayClip(playDelay, bonusGame, std::move(callBack));
}
void SlotSoundController::SoundPlayRotation(float playDelay, std::function<void()> callBack) {
    PlayLoopClip(playDelay, slotRotation, std::move(callBack));
}
void SlotSoundController::SoundPlayReelStop(float playDelay, std::function<void()> callBack) {
    PlayLoopClip(playDelay, reelStop, std::move(callBack));
}

void SlotSoundController::PlayLoopClip(float playDelay, platform::AudioClipPtr clip,
                                       std::function<void()> callBack) {
    if (!isActiveAndEnabled()) return;
    StartCoroutine(LoopRoutine(playDelay, std::move(clip), std::move(callBack)));
}

platform::Routine SlotSoundController::LoopRoutine(float playDelay, platform::AudioClipPtr clip,
                                                   std::function<void()> callBack) {
    if (!SoundOn()) co_return;
    // Adds up frame times: a delay of 0.1 with frames of 0.03 ends after the fourth, and a delay
    // of zero or less does not wait at all.
    float waited = 0;
    while (waited < playDelay) {
        co_await platform::NextFrame{};
        waited += player().DeltaTime();
    }
    AudioEmitter* loop = m_aSloop.get();
    if (!loop) co_return;
    // Held weakly because the emitter may be destroyed during the wait below. The wait then ends
    // as it does when the source stops, and the callback still runs.
    platform::Weak<AudioEmitter> src(loop);
    loop->source().setClip(clip);
    loop->source().setLoop(true);
    loop->source().Play();
    while (src && src->source().isPlaying()) co_await platform::NextFrame{};
    if (callBack) callBack();
}

void SlotSoundController::StopLoopClip() {
    if (AudioEmitter* loop = m_aSloop.get()) loop->source().Stop();
}

}  // namespace Kesh
