/*
 * Models playback as arithmetic on a clock, with no sound output. The system and the sources it
 * creates hold one Shared block, whose mutex guards the clock, listener volume, clip table and
 * log; a source's own fields have no lock. A source keeps the clock time at which its clip started
 * and derives its position from that on demand, so between calls only SetTime moves playback on.
 * Resuming and changing the pitch shift that start time.
 */
#include "platform/runtime/Audio.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace platform {

// The mutex is not recursive, so a method holding it must not call another that locks it. This is
// why sources fetch the time through Now first and call Record afterwards, each with its own short
// lock.
struct AudioSystem::Shared {
    mutable std::mutex mutex;
    double now = 0;
    float listenerVolume = 1.0f;
    uint64_t nextSourceId = 1;
    std::map<std::string, AudioClipPtr, std::less<>> clips;
    size_t capacity;
    std::deque<AudioEvent> log;

    // At least 1, because Record would otherwise pop from an empty log.
    explicit Shared(size_t cap) : capacity(std::max<size_t>(cap, 1)) {}
};

const char* AudioEventKindName(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play:
            return "Play";
        case AudioEventKind::PlayOneShot:
            return "PlayOneShot";
        case AudioEventKind::Stop:
            return "Stop";
        case AudioEventKind::Pause:
            return "Pause";
        case AudioEventKind::UnPause:
            return "UnPause";
    }
    return "?";
}

// A NaN or infinite length becomes 0, so the position arithmetic works with finite lengths.
AudioClip::AudioClip(std::string name, float lengthSeconds)
    : m_name(std::move(name)),
      m_length(std::isfinite(lengthSeconds) ? std::max(lengthSeconds, 0.0f) : 0.0f) {}

AudioSystem::AudioSystem(size_t logCapacity) : m_shared(std::make_shared<Shared>(logCapacity)) {}
AudioSystem::~AudioSystem() = default;

AudioClipPtr AudioSystem::RegisterClip(std::string_view name, float lengthSeconds) {
    auto clip = std::make_shared<const AudioClip>(std::string(name), lengthSeconds);
    std::lock_guard lock(m_shared->mutex);
    // Replacing changes only the table entry: a source that holds the old clip keeps it, with its
    // old length.
    m_shared->clips.insert_or_assign(std::string(name), clip);
    return clip;
}

AudioClipPtr AudioSystem::FindClip(std::string_view name) const {
    std::lock_guard lock(m_shared->mutex);
    auto it = m_shared->clips.find(name);
    return it == m_shared->clips.end() ? nullptr : it->second;
}

std::shared_ptr<AudioSource> AudioSystem::CreateSource() {
    return std::make_shared<AudioSource>(m_shared);
}

void AudioSystem::SetTime(double seconds) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->now = seconds;
}

double AudioSystem::Time() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->now;
}

void AudioSystem::SetListenerVolume(float volume) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->listenerVolume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioSystem::ListenerVolume() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->listenerVolume;
}

std::vector<AudioEvent> AudioSystem::Log() const {
    std::lock_guard lock(m_shared->mutex);
    // Copied under the lock, so the caller can walk the result while new events arrive.
    return {m_shared->log.begin(), m_shared->log.end()};
}

std::vector<AudioEvent> AudioSystem::Played() const {
    std::lock_guard lock(m_shared->mutex);
    std::vector<AudioEvent> out;
    for (const auto& e : m_shared->log)
        if (e.kind == AudioEventKind::Play || e.kind == AudioEventKind::PlayOneShot) out.push_back(e);
    return out;
}

void AudioSystem::ClearLog() {
    std::lock_guard lock(m_shared->mutex);
    m_shared->log.clear();
}

AudioSource::AudioSource(std::shared_ptr<AudioSystem::Shared> shared) : m_shared(std::move(shared)) {
    std::lock_guard lock(m_shared->mutex);
    m_id = m_shared->nextSourceId++;
}

double AudioSource::Now() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->now;
}

// Stamps the event with the source's id, mute and loop flags and the current clock. A full log
// loses its oldest entry first: with capacity 3, A B C becomes B C D.
void AudioSource::Record(AudioEventKind kind, const std::string& clip, float volume, double delay) {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->log.size() >= m_shared->capacity) m_shared->log.pop_front();
    m_shared->log.push_back(AudioEvent{kind, m_id, clip, volume, m_mute, m_loop, m_shared->now, delay});
}

void AudioSource::setClip(AudioClipPtr clip) {
    // Compares pointers, not names, so a clip registered again under the same name counts as a
    // change.
    if (clip != m_clip) {
        m_started = false;
        m_paused = false;
    }
    m_clip = std::move(clip);
}

void AudioSource::setVolume(float v) {
    m_volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::setPitch(float pitch) {
    // Checked first because clamp would let NaN through.
    if (!std::isfinite(pitch)) return;
    double now = Now();
    // Keep the position where it is; only the speed from here on changes.
    double elapsed = ClipElapsed(now);
    m_pitch = std::clamp(pitch, -3.0f, 3.0f);
    if (m_started && m_pitch != 0.0f) {
        double ref = m_paused ? m_pausedAt : now;
        // Solves elapsed = (ref - start) * |pitch| for the start. Started at 10, now 14, pitch
        // going from 1 to 2: elapsed is 4, so the start becomes 14 - 4 / 2 = 12 and the position
        // stays 4.
        m_startTime = ref - elapsed / std::fabs(m_pitch);
    }
}

float AudioSource::EffectiveVolume() const {
    if (m_mute) return 0.0f;
    float listener = 1.0f;
    if (!m_ignoreListenerVolume) {
        std::lock_guard lock(m_shared->mutex);
        listener = m_shared->listenerVolume;
    }
    return m_volume * listener;
}

// Clip seconds since the start, neither wrapped nor capped at the length; callers do that. A
// delayed start lies ahead of the clock, and the max holds the result at 0 until it is reached.
double AudioSource::ClipElapsed(double now) const {
    if (!m_started) return 0;
    double t = m_paused ? m_pausedAt : now;
    return std::max(0.0, t - m_startTime) * std::fabs(m_pitch);
}

void AudioSource::Play() {
    PlayDelayed(0);
}

void AudioSource::PlayDelayed(float delaySeconds) {
    if (!m_clip) return;
    double delay = std::isfinite(delaySeconds) ? std::max(0.0f, delaySeconds) : 0.0;
    m_started = true;
    m_paused = false;
    // With the clock at 10 and a delay of 2 the start is 12. A clip already running begins again,
    // while one-shots keep their end time.
    m_startTime = Now() + delay;
    Record(AudioEventKind::Play, m_clip->Name(), m_volume, delay);
}

void AudioSource::Stop() {
    m_started = false;
    m_paused = false;
    // Lies before every finite clock value, so isPlaying no longer sees a one-shot.
    m_oneShotEnd = -std::numeric_limits<double>::infinity();
    Record(AudioEventKind::Stop, m_clip ? m_clip->Name() : std::string(), m_volume);
}

void AudioSource::Pause() {
    // A second Pause must not move m_pausedAt, or the time already frozen would count as played.
    if (m_paused) return;
    m_paused = true;
    m_pausedAt = Now();
    Record(AudioEventKind::Pause, m_clip ? m_clip->Name() : std::string(), m_volume);
}

void AudioSource::UnPause() {
    if (!m_paused) return;
    double now = Now();
    double frozen = now - m_pausedAt;
    // Moves the start by the length of the pause. Started at 10, paused at 13, resumed at 18: the
    // start becomes 15 and the position is 3 again.
    m_startTime += frozen;
    // One-shots that had ended before the pause stay ended.
    if (m_oneShotEnd > m_pausedAt) m_oneShotEnd += frozen;
    m_paused = false;
    Record(AudioEventKind::UnPause, m_clip ? m_clip->Name() : std::string(), m_volume);
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!clip) return;
    double now = Now();
    double speed = std::fabs(m_pitch);
    // A 2 second clip at pitch 2 started at 10 ends at 11; at pitch 0 it never ends.
    double end = speed == 0 ? std::numeric_limits<double>::infinity() : now + clip->Length() / speed;
    if (!m_paused) m_oneShotEnd = std::max(m_oneShotEnd, end);
    float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    Record(AudioEventKind::PlayOneShot, clip->Name(), m_volume * scale);
}

bool AudioSource::isPlaying() const {
    if (m_paused) return false;
    double now = Now();
    // Comes before the clip checks, since one-shots run on a source without a clip of its own.
    if (now < m_oneShotEnd) return true;
    if (!m_started || !m_clip) return false;
    if (m_loop || m_pitch == 0.0f) return true;
    return ClipElapsed(now) < m_clip->Length();
}

float AudioSource::time() const {
    if (!m_started || !m_clip) return 0.0f;
    double elapsed = ClipElapsed(Now());
    double length = m_clip->Length();
    // Also keeps fmod below from dividing by zero, which would give NaN.
    if (length <= 0) return 0.0f;
    // 7 seconds into a 3 second clip gives 1 when looping and 3 otherwise.
    if (m_loop) return static_cast<float>(std::fmod(elapsed, length));
    return static_cast<float>(std::min(elapsed, length));
}

}  // namespace platform
