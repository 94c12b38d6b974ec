/*
 * Turns a start or enable event into one music request, with OnEnable and Start both leading to
 * Act. Act either hands the situation to VORN_BackgroundMusic, at once or through the PlayLater
 * coroutine, or plays the object's own AudioSource when no situation is set.
 */
#include "foundation/audio/VORN_DelayedBGM.h"

#include "foundation/audio/AudioSource.h"

void VORN_DelayedBGM::OnEnable() {
    // The first enabling waits for Start; later ones act.
    if (everEnabled)
        Act();
    else
        everEnabled = true;
}

void VORN_DelayedBGM::Start() {
    Act();
}

void VORN_DelayedBGM::Act() {
    if (situation != BGM_Situation::NONE) {
        if (delay > 0) {
            VORN_BackgroundMusic::PauseBGM();
            StartCoroutine(PlayLater());
        } else if (VORN_BackgroundMusic* bgm = VORN_BackgroundMusic::Instance()) {
            bgm->PlaySituation(situation, loop);
        }
        return;
    }
    if (AudioSource* src = GetComponent<AudioSource>()) {
        VORN_BackgroundMusic::PauseBGM();
        src->PlayDelayed(delay);
    }
}

platform::Routine VORN_DelayedBGM::PlayLater() {
    co_await platform::WaitForSeconds{delay};
    // The player is looked up again after the wait, since the scene may have lost or replaced it
    // meanwhile.
    if (VORN_BackgroundMusic* bgm = VORN_BackgroundMusic::Instance()) bgm->PlaySituation(situation, loop);
}
