#pragma once
// Starts a situation's background music (or the audio source on its own object) after a delay:
// when the component starts, and again each time its object is enabled after that.

#include <string>

#include "foundation/audio/VORN_BackgroundMusic.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Routine.h"

class VORN_DelayedBGM : public platform::Cloneable<VORN_DelayedBGM> {
public:
    float delay = 0;  // seconds
    BGM_Situation situation = BGM_Situation::NONE;
    bool loop = true;
    bool everEnabled = false;

    void OnEnable() override;
    void Start() override;
    std::string TypeName() const override { return "VORN_DelayedBGM"; }

private:
    void Act();
    platform::Routine PlayLater();
};
