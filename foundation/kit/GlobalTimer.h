#pragma once
// A named count-down kept in the stored preferences, so it survives a restart of the app: three
// string keys, name + "_startTick", name + "_endTick" and name + "_lastTick", each a local
// wall-clock time in the form "MM/dd/yyyy HH:mm:ss". The time the app was closed counts as passed:
// a timer whose end went by meanwhile reports its end on its first Update after the restore.
//
// A plain object: its owner creates it (a new count-down, or a restore after Exist(name)),
// subscribes to its events and calls Update() once per frame. Ticks come at most once per Update
// and at least one second after the previous tick; the last-tick key is rewritten on each tick.
// Times come from platform::DateTime::Now(); the preferences are the current Player's.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DateTime.h"

namespace Kesh {

// Subscribers called in the order of subscription, on a snapshot (one added during a call waits
// for the next).
template <class... Args>
class CallbackList {
public:
    using Fn = std::function<void(Args...)>;
    using Id = uint64_t;

    Id Add(Fn fn) {
        m_entries.push_back({++m_next, std::move(fn)});
        return m_next;
    }
    void Remove(Id id) {
        std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
    }
    void Clear() { m_entries.clear(); }
    size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    void Invoke(Args... args) {
        auto snapshot = m_entries;
        for (auto& e : snapshot)
            if (e.fn) e.fn(args...);
    }

private:
    struct Entry {
        Id id;
        Fn fn;
    };
    std::vector<Entry> m_entries;
    Id m_next = 0;
};

class GlobalTimer {
public:
    static constexpr const char* startTickSavePrefix = "_startTick";
    static constexpr const char* endTickSavePrefix = "_endTick";
    static constexpr const char* lastTickSavePrefix = "_lastTick";

    std::string name = "timer_default";
    platform::DateTime startDT;
    platform::DateTime lastDT;
    platform::DateTime endDT;
    platform::DateTime currentDT;
    std::string endTickSaveKey;
    std::string startTickSaveKey;
    std::string lastTickSaveKey;

    // Time passed since the start, as components (seconds rounded, see CalcTime).
    int days = 0, hours = 0, minutes = 0;
    float seconds = 0;
    // Time left, components, each at least 0.
    int rest_days = 0, rest_hours = 0, rest_minutes = 0;
    float rest_seconds = 0;
    // Seconds between the latest Update and the latest tick.
    double dTimeSec = 0;

    CallbackList<double> TickPassedSecondsEvent;  // seconds since the start
    CallbackList<double> TickRestSecondsEvent;    // seconds to the end (0 or less on the last tick)
    CallbackList<int, int, int, float> TickPassedDaysHourMinSecEvent;
    CallbackList<int, int, int, float> TickRestDaysHourMinSecEvent;
    CallbackList<double, double> TimePassedEvent;  // planned span, seconds really passed

    // A new count-down stored under timerName, replacing any stored timer of that name. The parts
    // are limited: days >= 0, hours 0..24, minutes and seconds 0..60 (NaN counts as 0). Without a
    // start time it starts now. An end beyond the calendar is kept at its last moment.
    GlobalTimer(std::string timerName, float daySpan, float hoursSpan, float minutesSpan, float secondsSpan,
                std::optional<platform::DateTime> startTime = std::nullopt);
    // Restores the stored count-down; call it after Exist(timerName). For a name that is not stored
    // the keys stay empty and the times at the smallest date-time.
    explicit GlobalTimer(std::string timerName);

    void Update();
    bool IsTimePassed() const { return m_isTimePassed; }
    // Deletes this timer's keys (each when present).
    void RemoveTimerPrefs();

    static bool Exist(std::string_view timerName);
    static void RemoveTimerPrefs(std::string_view timerName);
    // The stored start / last tick of an existing timer; the smallest date-time otherwise.
    static platform::DateTime GetStartTick(std::string_view timerName);
    static platform::DateTime GetLastTick(std::string_view timerName);
    // A stored time text read under the invariant culture. Missing or empty text: now. A text that
    // does not parse: now, after a line in the Player's log (the text + "--> Bad Format", or
    // + "--> Conversion Not Supported").
    static platform::DateTime DTFromSring(std::string_view dtString);
    // The stored form of a time.
    static std::string DTToString(const platform::DateTime& dt);

private:
    void SetKeys();
    void CalcTime();

    bool m_isTimePassed = false;
};

}  // namespace Kesh
