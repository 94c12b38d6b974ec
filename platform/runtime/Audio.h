#pragma once
// Sound without a speaker: clips are names with a length, sources are plain objects that know
// what they play and when it ends, and everything they start, stop, pause or resume goes into a
// log that tests read. Components that wrap a source live elsewhere.
//
// Time: the Player tells the system its clock each frame (SetTime, unscaled seconds); a source's
// isPlaying and playback position follow from that clock, its clip length and its pitch.
// Sources share the system's clock and log through a shared state, so a source may outlive the
// system that made it. Main thread only, except that the log may be read from any thread.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AudioClip {
public:
    AudioClip(std::string name, float lengthSeconds);
    const std::string& Name() const { return m_name; }
    float Length() const { return m_length; }

private:
    std::string m_name;
    float m_length;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

enum class AudioEventKind { Play, PlayOneShot, Stop, Pause, UnPause };

const char* AudioEventKindName(AudioEventKind kind);

// One entry of the audio log.
struct AudioEvent {
    AudioEventKind kind;
    uint64_t sourceId;
    std::string clip;  // the clip played, or the source's clip for Stop/Pause/UnPause ("" when none)
    float volume;      // the source's volume times the one-shot scale when started
    bool muted;        // the source was muted when started (the clip still runs, unheard)
    bool loop;
    double time;       // the system clock at the call
    double delay = 0;  // PlayDelayed: seconds until the clip starts
};

class AudioSource;

class AudioSystem {
public:
    // keeps at most logCapacity events (the oldest are dropped)
    explicit AudioSystem(size_t logCapacity = 10000);
    ~AudioSystem();

    // Registers (or replaces) a clip; lengths below 0 count as 0.
    AudioClipPtr RegisterClip(std::string_view name, float lengthSeconds);
    // None when no clip has that name (a missing resource).
    AudioClipPtr FindClip(std::string_view name) const;

    std::shared_ptr<AudioSource> CreateSource();

    void SetTime(double seconds);
    double Time() const;

    // Global listener volume; sources that ignore it are not scaled.
    void SetListenerVolume(float volume);
    float ListenerVolume() const;

    std::vector<AudioEvent> Log() const;
    // Only Play and PlayOneShot entries.
    std::vector<AudioEvent> Played() const;
    void ClearLog();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

class AudioSource {
public:
    explicit AudioSource(std::shared_ptr<AudioSystem::Shared> shared);

    uint64_t Id() const { return m_id; }

    const AudioClipPtr& clip() const { return m_clip; }
    // Changing the clip stops what the source plays (not its one-shots).
    void setClip(AudioClipPtr clip);
    float volume() const { return m_volume; }
    void setVolume(float v);  // clamped to 0..1
    bool loop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    bool mute() const { return m_mute; }
    void setMute(bool mute) { m_mute = mute; }
    float pitch() const { return m_pitch; }
    void setPitch(float pitch);  // clamped to -3..3; position advances at |pitch|
    bool ignoreListenerVolume() const { return m_ignoreListenerVolume; }
    void setIgnoreListenerVolume(bool ignore) { m_ignoreListenerVolume = ignore; }
    // volume × listener volume (unless ignored), 0 when muted
    float EffectiveVolume() const;

    // Plays the clip from the start; nothing without a clip.
    void Play();
    // Plays the clip from the start after delaySeconds (negative counts as 0).
    void PlayDelayed(float delaySeconds);
    // Stops the clip and every one-shot.
    void Stop();
    // Freezes the clip and the one-shots where they are; UnPause resumes them.
    void Pause();
    void UnPause();
    // An overlapping play of a clip at volume × volumeScale; leaves the source's own clip alone.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);

    // The clip (or a one-shot) is running at the system clock now (a delayed play counts from
    // the call); a paused source is not playing.
    bool isPlaying() const;
    bool isPaused() const { return m_paused; }
    // Seconds into the clip: wraps when looping, stays at the end when the clip has ended.
    float time() const;

private:
    double Now() const;
    double ClipElapsed(double now) const;
    void Record(AudioEventKind kind, const std::string& clip, float volume, double delay = 0);

    std::shared_ptr<AudioSystem::Shared> m_shared;
    uint64_t m_id;
    AudioClipPtr m_clip;
    float m_volume = 1.0f;
    bool m_loop = false;
    bool m_mute = false;
    float m_pitch = 1.0f;
    bool m_ignoreListenerVolume = false;

    // Clip playback: started at m_startTime (clock seconds, after any delay); while paused the
    // elapsed clip seconds are frozen in m_pausedElapsed.
    bool m_started = false;
    double m_startTime = 0;
    bool m_paused = false;
    double m_pausedAt = 0;
    // One-shots: the clock time the last of them ends.
    double m_oneShotEnd = -std::numeric_limits<double>::infinity();
};

}  // namespace platform
