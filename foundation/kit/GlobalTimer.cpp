/*
 * Runs a named countdown on the clock's time and keeps its start, end and last tick as text in the
 * preferences, so that it can be picked up again by name. The constructor with spans replaces what
 * was stored; the one with only a name resumes it. After that Update has to be called repeatedly:
 * it raises the tick events at intervals of a second or more and, once the end is reached, removes
 * the stored keys and raises TimePassedEvent a single time.
 */
#include "foundation/kit/GlobalTimer.h"

#include <algorithm>
#include <cmath>

#include "foundation/kit/CustomProvider.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"

namespace Kesh {

namespace {

platform::Preferences& Prefs() {
    return platform::Player::Require().Prefs();
}

std::string Key(std::string_view timerName, const char* suffix) {
    return std::string(timerName) + suffix;
}

double Limit(float v, double lo, double hi) {
    // clamp would let a NaN through, and it would spread into the end time.
    if (std::isnan(v)) return 0;
    return std::clamp(static_cast<double>(v), lo, hi);
}

// seconds of a span plus its milliseconds rounded to a whole second, a half to even
float RoundedSeconds(const platform::TimeSpan& span) {
    // The millisecond part adds 0 or 1 to a positive span: 4 s 700 ms gives 5, 4 s 500 ms gives 4.
    // Nothing carries into the minutes, so 59 s 700 ms gives 60.
    return static_cast<float>(span.Seconds()) +
           static_cast<float>(std::nearbyint(span.Milliseconds() * 0.001));
}

void DebugLog(const std::string& line) {
    if (platform::Player* p = platform::Player::Current()) p->Log().Log(line);
}

}  // namespace

GlobalTimer::GlobalTimer(std::string timerName, float daySpan, float hoursSpan, float minutesSpan,
                         float secondsSpan, std::optional<platform::DateTime> startTime)
    : name(std::move(timerName)) {
    // The keys must exist before the next call, which does nothing while startTickSaveKey is
    // empty.
    SetKeys();
    RemoveTimerPrefs();
    m_isTimePassed = false;

    // Each part is clamped on its own without carrying, so 90 minutes count as 60, while days have
    // no upper limit. 1 day, 2 hours and 30 minutes give 86400 + 7200 + 1800 = 95400 seconds.
    double span = Limit(daySpan, 0, INFINITY) * 24 * 3600 + Limit(hoursSpan, 0, 24) * 3600 +
                  Limit(minutesSpan, 0, 60) * 60 + Limit(secondsSpan, 0, 60);
    startDT = lastDT = startTime ? *startTime : platform::DateTime::Now();
    // An end past the calendar's last moment would throw; such a timer simply never ends.
    double room = static_cast<double>(platform::DateTime::MaxTicks - startDT.Ticks()) /
                  platform::TimeSpan::TicksPerSecond;
    endDT = span >= room ? platform::DateTime::MaxValue : startDT.AddSeconds(span);

    platform::Preferences& prefs = Prefs();
    // The text holds whole seconds only, so a resumed timer loses the fractions of its start and
    // end.
    prefs.SetString(startTickSaveKey, DTToString(startDT));
    prefs.SetString(endTickSaveKey, DTToString(endDT));
    prefs.SetString(lastTickSaveKey, DTToString(lastDT));
}

GlobalTimer::GlobalTimer(std::string timerName) : name(std::move(timerName)) {
    // If this returns, the save keys stay empty, and that keeps Update from writing or removing
    // preferences for this timer.
    if (!Exist(name)) return;
    SetKeys();
    // Counting from now, not from the stored tick, puts the first tick a second after resuming.
    lastDT = platform::DateTime::Now();
    platform::Preferences& prefs = Prefs();
    startDT = DTFromSring(prefs.GetString(startTickSaveKey));
    endDT = DTFromSring(prefs.GetString(endTickSaveKey));
}

void GlobalTimer::SetKeys() {
    endTickSaveKey = Key(name, endTickSavePrefix);
    startTickSaveKey = Key(name, startTickSavePrefix);
    lastTickSaveKey = Key(name, lastTickSavePrefix);
}

void GlobalTimer::Update() {
    if (m_isTimePassed) return;
    currentDT = platform::DateTime::Now();
    dTimeSec = (currentDT - lastDT).TotalSeconds();
    // However long the gap since the last tick, one tick is raised, not one for each second
    // missed.
    if (dTimeSec >= 1) {
        // Must precede CalcTime, which measures both spans from lastDT.
        lastDT = currentDT;
        if (!lastTickSaveKey.empty()) Prefs().SetString(lastTickSaveKey, DTToString(currentDT));
        CalcTime();
        if (!TickPassedSecondsEvent.Empty())
            TickPassedSecondsEvent.Invoke((currentDT - startDT).TotalSeconds());
        if (!TickRestSecondsEvent.Empty()) TickRestSecondsEvent.Invoke((endDT - currentDT).TotalSeconds());
        if (!TickPassedDaysHourMinSecEvent.Empty())
            TickPassedDaysHourMinSecEvent.Invoke(days, hours, minutes, seconds);
        if (!TickRestDaysHourMinSecEvent.Empty())
            TickRestDaysHourMinSecEvent.Invoke(rest_days, rest_hours, rest_minutes, rest_seconds);
    }
    // Checked on each call, outside the one-second step, so the end can be reported between two
    // ticks.
    if (currentDT >= endDT) {
        // Keys and flag are settled before the event: a handler that calls Update does not raise
        // it again, and one that starts a timer of the same name keeps its new keys.
        RemoveTimerPrefs();
        m_isTimePassed = true;
        if (!TimePassedEvent.Empty())
            TimePassedEvent.Invoke((endDT - startDT).TotalSeconds(), (currentDT - startDT).TotalSeconds());
    }
}

void GlobalTimer::CalcTime() {
    // Once the time has passed, endDT replaces lastDT, giving the full span as passed and nothing
    // as rest.
    platform::TimeSpan passed = (m_isTimePassed ? endDT : lastDT) - startDT;
    days = static_cast<int>(passed.Days());
    hours = passed.Hours();
    minutes = passed.Minutes();
    seconds = RoundedSeconds(passed);

    platform::TimeSpan rest = endDT - (m_isTimePassed ? endDT : lastDT);
    // The day count is brought into int range before the cast. A tick that falls after the end
    // gives a negative rest, which is shown as 0.
    rest_days = std::max(0, static_cast<int>(std::clamp<int64_t>(rest.Days(), INT32_MIN, INT32_MAX)));
    rest_hours = std::max(0, rest.Hours());
    rest_minutes = std::max(0, rest.Minutes());
    rest_seconds = std::max(0.0f, RoundedSeconds(rest));
}

void GlobalTimer::RemoveTimerPrefs() {
    if (name.empty() || startTickSaveKey.empty()) return;
    RemoveTimerPrefs(name);
}

// One missing key makes the whole timer count as absent, so a partial set is not resumed.
bool GlobalTimer::Exist(std::string_view timerName) {
    platform::Preferences& prefs = Prefs();
    return prefs.HasKey(Key(timerName, endTickSavePrefix)) &&
           prefs.HasKey(Key(timerName, startTickSavePrefix)) &&
           prefs.HasKey(Key(timerName, lastTickSavePrefix));
}

void GlobalTimer::RemoveTimerPrefs(std::string_view timerName) {
    platform::Preferences& prefs = Prefs();
    for (const char* suffix : {startTickSavePrefix, endTickSavePrefix, lastTickSavePrefix}) {
        std::string key = Key(timerName, suffix);
        if (prefs.HasKey(key)) prefs.DeleteKey(key);
    }
}

// MinValue means there is no such timer; a stored text that cannot be read gives the current time
// instead.
platform::DateTime GlobalTimer::GetStartTick(std::string_view timerName) {
    if (!Exist(timerName)) return platform::DateTime::MinValue;
    return DTFromSring(Prefs().GetString(Key(timerName, startTickSavePrefix)));
}

platform::DateTime GlobalTimer::GetLastTick(std::string_view timerName) {
    if (!Exist(timerName)) return platform::DateTime::MinValue;
    return DTFromSring(Prefs().GetString(Key(timerName, lastTickSavePrefix)));
}

// Empty or malformed text gives the current time instead of an exception, and malformed text is
// also logged. An end time read this way is due at the next Update.
platform::DateTime GlobalTimer::DTFromSring(std::string_view dtString) {
    if (dtString.empty()) return platform::DateTime::Now();
    try {
        CustomProvider provider("");
        auto info = provider.GetFormat(typeid(DateTimeFormatInfo));
        if (!info) throw DateTimeConversionNotSupported("no date-time conventions");
        return info->Parse(dtString);
    } catch (const DateTimeFormatError&) {
        DebugLog(std::string(dtString) + "--> Bad Format");
    } catch (const DateTimeConversionNotSupported&) {
        DebugLog(std::string(dtString) + "--> Conversion Not Supported");
    }
    return platform::DateTime::Now();
}

std::string GlobalTimer::DTToString(const platform::DateTime& dt) {
    return DateTimeFormatInfo::InvariantInfo().FormatGeneral(dt);
}

}  // namespace Kesh
