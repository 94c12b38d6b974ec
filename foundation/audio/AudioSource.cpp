/*
 * Wraps one platform audio source that is created when something first asks for it. A copy only
 * records the other component's settings; source() applies them once to the new source and then
 * drops them.
 */
#include "foundation/audio/AudioSource.h"

#include "platform/runtime/Player.h"

// Whether the original has already played on awake is not copied, so a clone plays on its own
// first enable.
AudioSource::AudioSource(const AudioSource& o)
    : platform::Cloneable<AudioSource>(o), playOnAwake(o.playOnAwake) {
    if (o.m_source) {
        m_cloneSettings = std::make_unique<Settings>();
        m_cloneSettings->clip = o.m_source->clip();
        m_cloneSettings->volume = o.m_source->volume();
        m_cloneSettings->loop = o.m_source->loop();
        m_cloneSettings->mute = o.m_source->mute();
        m_cloneSettings->ignoreListenerVolume = o.m_source->ignoreListenerVolume();
        m_cloneSettings->pitch = o.m_source->pitch();
    } else if (o.m_cloneSettings) {
        // A clone copied before its own source was made hands on the settings it is still holding.
        m_cloneSettings = std::make_unique<Settings>(*o.m_cloneSettings);
    }
}

platform::AudioSource& AudioSource::source() {
    if (!m_source) {
        m_source = player().Audio().CreateSource();
        if (m_cloneSettings) {
            m_source->setClip(m_cloneSettings->clip);
            m_source->setVolume(m_cloneSettings->volume);
            m_source->setLoop(m_cloneSettings->loop);
            m_source->setMute(m_cloneSettings->mute);
            m_source->setIgnoreListenerVolume(m_cloneSettings->ignoreListenerVolume);
            m_source->setPitch(m_cloneSettings->pitch);
            m_cloneSettings.reset();
        }
    }
    return *m_source;
}

void AudioSource::OnEnable() {
    if (playOnAwake && !m_playedOnAwake) {
        m_playedOnAwake = true;
        Play();
    }
}

void AudioSource::OnDestroy() {
    // Tests the pointer directly, since source() would create a source only to stop it.
    if (m_source) m_source->Stop();
}
