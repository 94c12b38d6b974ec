#pragma once
// The kit's sound or music switch button, working on the slot kit's sound controller.

#include <string>

#include "foundation/kit/SoundMaster.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class GUIMusicSoundButtonBehavior : public platform::Cloneable<GUIMusicSoundButtonBehavior> {
public:
    platform::Image* iconOnOff = nullptr;
    platform::Text* textOnOff = nullptr;
    platform::Sprite buttonSpriteOn, buttonSpriteOff, iconSpriteOn, iconSpriteOff;
    std::string textOn, textOff;
    SoundMusic soundOrMusic = SoundMusic::Sound;

    void Button_Click();
    void Refresh();

    void Start() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::GUIMusicSoundButtonBehavior"; }
};

}  // namespace Kesh
