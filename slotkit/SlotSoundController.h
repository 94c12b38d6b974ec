#pragma once
// The slot kit's sound manager: the kit sound manager plus the slot's clips and one looping source
// for the reel sounds.

#include <functional>
#include <string>

#include "foundation/kit/SoundMaster.h"

namespace Kesh {

class SlotSoundController : public platform::Cloneable<SlotSoundController, SoundMaster> {
public:
    platform::AudioClipPtr winCoins, slotRotation, slotLoose, reelStop, winFreeSpin, bonusGame;

    static SlotSoundController* Instance();
    AudioEmitter* aSloop() const { return m_aSloop.get(); }

    void SoundPlayWinCoins(float playDelay, std::function<void()> callBack);
    void SoundPlayWinFreeSpin(float playDelay, std::function<void()> callBack);
    void SoundPlaySlotLoose(float playDelay, std::function<void()> callBack);
    void SoundPlayBonusGame(float playDelay, std::function<void()> callBack);
    // Looping sounds on the loop source; with sound off nothing plays and the callback never runs.
    void SoundPlayRotation(float playDelay, std::function<void()> callBack);
    void SoundPlayReelStop(float playDelay, std::function<void()> callBack);
    void PlayLoopClip(float playDelay, platform::AudioClipPtr clip, std::function<void()> callBack);
    void StopLoopClip();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::SlotSoundController"; }

private:
    platform::Routine LoopRoutine(float playDelay, platform::AudioClipPtr clip,
                                  std::function<void()> callBack);
    platform::Weak<AudioEmitter> m_aSloop;
};

}  // namespace Kesh
