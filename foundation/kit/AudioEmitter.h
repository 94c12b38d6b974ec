#pragma once
// A scene component that carries one audio source of the Player's audio system, so sources can live
// on child objects and be found below a sound manager.

#include <memory>
#include <string>

#include "platform/runtime/Audio.h"
#include "platform/runtime/Component.h"

namespace Kesh {

class AudioEmitter : public platform::Cloneable<AudioEmitter> {
public:
    AudioEmitter() = default;
    AudioEmitter(const AudioEmitter& o);  // a clone gets a source of its own with the same settings

    // Made from the owning Player's audio system on first use.
    platform::AudioSource& source();
    bool playOnAwake = false;

    void OnDestroy() override;
    std::string TypeName() const override { return "Kesh::AudioEmitter"; }

private:
    std::shared_ptr<platform::AudioSource> m_source;
    // Settings copied into a clone's new source.
    platform::AudioClipPtr m_cloneClip;
    float m_cloneVolume = 1;
    bool m_cloneLoop = false;
    bool m_hasCloneSettings = false;
};

}  // namespace Kesh
