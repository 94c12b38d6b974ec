/*
 * Makes an audio source on first use and lets a copy take over its clip, volume and loop flag
 * without sharing the source: the copy constructor stores them, and source() applies them on
 * creation.
 */
#include "foundation/kit/AudioEmitter.h"

#include "platform/runtime/Player.h"

namespace Kesh {

AudioEmitter::AudioEmitter(const AudioEmitter& o)
    : platform::Cloneable<AudioEmitter>(o), playOnAwake(o.playOnAwake) {
    if (o.m_source) {
        m_cloneClip = o.m_source->clip();
        m_cloneVolume = o.m_source->volume();
        m_cloneLoop = o.m_source->loop();
        m_hasCloneSettings = true;
    }
}

platform::AudioSource& AudioEmitter::source() {
    if (!m_source) {
        m_source = player().Audio().CreateSource();
        if (m_hasCloneSettings) {
            m_source->setClip(m_cloneClip);
            m_source->setVolume(m_cloneVolume);
            m_source->setLoop(m_cloneLoop);
        }
    }
    return *m_source;
}

void AudioEmitter::OnDestroy() {
    // Destroying an unused emitter creates no source.
    if (m_source) m_source->Stop();
}

}  // namespace Kesh
