/*
 * Tests a timer that lives in stored preferences and follows the wall clock, so that it goes on
 * counting while the app is closed. The clock is frozen and moved by hand, and the timer notices
 * the change when Update is called. Creating a timer with a span writes its start, end and last
 * tick under keys built from its name; creating it with the name alone reads them back. Update
 * sends tick events, then reports the end once and removes the keys. The restart tests open two
 * players on one folder to prove that this survives a shutdown.
 */
#include "foundation/kit/GlobalTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/kit/CustomProvider.h"
#include "foundation/kit/TimeSpanHolder.h"
#include "platform/runtime/Log.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "tests/support/TestPlayer.h"

using Kesh::GlobalTimer;
using platform::DateTime;
using platform::TimeSpan;

namespace {

// The 750 ms are deliberate: stored texts keep whole seconds, so a restored timer starts 0.75 s
// earlier than the one that was created.
const DateTime kStart(2026, 12, 20, 6, 24, 39, 750);

// A Player with the wall clock stopped at kStart.
class GlobalTimerTest : public ::testing::Test {
protected:
    // Declared before the player, so the clock is already frozen when the player is built and
    // stays so until after it is destroyed.
    platform::ClockOverride clock{kStart};
    testing_support::TestPlayer tp;

    platform::Preferences& Prefs() { return tp->Prefs(); }
    // Moves the wall clock without stepping a frame, so nothing happens to a timer until the test
    // calls its Update.
    void Advance(double seconds) { clock.Advance(TimeSpan::FromSeconds(seconds)); }
};

// Each part is limited by itself and then added up; 30 hours become 24 and do not spill into days.
// Ordinary values simply add: 1 h 30 min 15 s is 3600 + 1800 + 15 = 5415. A NaN part counts as 0,
// so the last case keeps its 5 minutes, 300 s.
TEST_F(GlobalTimerTest, SpanPartsAreLimited) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float d, h, m, s;
        double seconds;
    };
    const Case cases[] = {
        {0, 30, 0, 0, 24 * 3600.0},  // hours at most 24
        {0, 0, 90, 0, 3600},         // minutes at most 60
        {0, 0, 0, 75, 60},           // seconds at most 60
        {-1, -2, -3, -4, 0},         // negative parts count as 0
        {2, 0, 0, 0, 48 * 3600.0},   // no upper bound for days
        {1, 0, 0, 0, 86400},         // the daily reward
        {0, 1, 30, 15, 5415},       {0.5f, 0, 0, 0, 43200}, {nan, nan, 5, nan, 300},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.d << " " << k.h << " " << k.m << " " << k.s);
        // The cases can share one name because building a timer with a span overwrites what was
        // stored under it.
        GlobalTimer t("t", k.d, k.h, k.m, k.s);
        EXPECT_EQ(t.startDT, kStart);
        EXPECT_DOUBLE_EQ((t.endDT - t.startDT).TotalSeconds(), k.seconds);
    }
}

TEST_F(GlobalTimerTest, StoresThreeKeysInTheGeneralForm) {
    GlobalTimer t("dailyreward_42", 1, 0, 0, 0);
    EXPECT_EQ(t.startTickSaveKey, "dailyreward_42_startTick");
    EXPECT_EQ(Prefs().GetString("dailyreward_42_startTick"), "12/20/2026 06:24:39");
    EXPECT_EQ(Prefs().GetString("dailyreward_42_endTick"), "12/21/2026 06:24:39");
    EXPECT_EQ(Prefs().GetString("dailyreward_42_lastTick"), "12/20/2026 06:24:39");
    EXPECT_TRUE(GlobalTimer::Exist("dailyreward_42"));
    EXPECT_EQ(GlobalTimer::GetStartTick("dailyreward_42"), DateTime(2026, 12, 20, 6, 24, 39));
    EXPECT_EQ(GlobalTimer::DTToString(DateTime(5, 1, 2, 3, 4, 5)), "01/02/0005 03:04:05");

    // The start text is still stored, but a timer counts as existing just when its keys are
    // complete, so GetStartTick gives MinValue too.
    Prefs().DeleteKey("dailyreward_42_lastTick");
    EXPECT_FALSE(GlobalTimer::Exist("dailyreward_42"));
    EXPECT_EQ(GlobalTimer::GetStartTick("dailyreward_42"), DateTime::MinValue);
    EXPECT_EQ(GlobalTimer::GetLastTick("nothing"), DateTime::MinValue);
}

TEST_F(GlobalTimerTest, CreatingUnderAStoredNameRestartsIt) {
    { GlobalTimer first("deal", 0, 5, 0, 0); }
    // The hour that passes moves the new start to 07:24:39, and ten minutes more give the end.
    // Nothing of the first timer's five hours is left.
    Advance(3600);
    GlobalTimer second("deal", 0, 0, 10, 0);
    EXPECT_EQ(Prefs().GetString("deal_startTick"), "12/20/2026 07:24:39");
    EXPECT_EQ(Prefs().GetString("deal_endTick"), "12/20/2026 07:34:39");
}

// Follows a 3 s timer through its life. Updates less than a second after the last tick send
// nothing. At 11.99 s one tick covers the whole gap, instead of ten catching up, and the end is
// reported after it in the same Update.
TEST_F(GlobalTimerTest, TicksOncePerSecondAndEndsOnTheTickThatReachesTheEnd) {
    GlobalTimer t("short", 0, 0, 0, 3);
    std::vector<std::string> calls;
    t.TickPassedSecondsEvent.Add(
        [&](double s) { calls.push_back("passed " + std::to_string(std::lround(s))); });
    t.TickRestSecondsEvent.Add([&](double s) { calls.push_back("rest " + std::to_string(std::lround(s))); });
    t.TickPassedDaysHourMinSecEvent.Add(
        [&](int, int, int, float s) { calls.push_back("p " + std::to_string(s)); });
    t.TickRestDaysHourMinSecEvent.Add([&](int d, int h, int m, float s) {
        calls.push_back("r " + std::to_string(d + h + m) + " " + std::to_string(s));
    });
    double planned = -1, real = -1;
    double lastRest = 99;
    t.TickRestSecondsEvent.Add([&](double s) { lastRest = s; });
    t.TimePassedEvent.Add([&](double a, double b) {
        planned = a;
        real = b;
        calls.push_back("end");
    });

    Advance(0.5);
    t.Update();
    EXPECT_TRUE(calls.empty());
    EXPECT_DOUBLE_EQ(t.dTimeSec, 0.5);
    Advance(0.5);
    t.Update();
    EXPECT_EQ(calls, (std::vector<std::string>{"passed 1", "rest 2", "p 1.000000", "r 0 2.000000"}));
    EXPECT_EQ(Prefs().GetString("short_lastTick"), "12/20/2026 06:24:40");
    calls.clear();
    Advance(0.99);
    t.Update();  // not a second after the last tick
    EXPECT_TRUE(calls.empty());
    Advance(10);  // one tick after a long gap, then the end
    t.Update();
    EXPECT_EQ(calls,
              (std::vector<std::string>{"passed 12", "rest -9", "p 12.000000", "r 0 0.000000", "end"}));
    // The plain rest value goes negative past the end (3 - 11.99, rounded to -9 in the log), while
    // the split parts stop at 0. Handlers of the two events must expect this difference.
    EXPECT_LE(lastRest, 0);
    EXPECT_EQ(t.rest_seconds, 0);
    EXPECT_TRUE(t.IsTimePassed());
    EXPECT_DOUBLE_EQ(planned, 3);
    // The second argument is the time that really passed, the first the planned span.
    EXPECT_NEAR(real, 11.99, 1e-6);
    EXPECT_FALSE(GlobalTimer::Exist("short"));
    calls.clear();
    Advance(5);
    t.Update();  // passed for good
    EXPECT_TRUE(calls.empty());
}

// The results fit rounding the milliseconds alone and adding them to the whole seconds. At 1.5 s
// the fraction 0.5 goes to the even 0, so 1 is shown, where rounding 1.5 as a whole would give 2.
// Both clock steps exceed one second, so each Update does tick.
TEST_F(GlobalTimerTest, SecondsRoundHalfToEven) {
    GlobalTimer t("r", 0, 0, 0, 10);
    Advance(1.5);
    t.Update();
    EXPECT_EQ(t.seconds, 1);       // 1 s 500 ms
    EXPECT_EQ(t.rest_seconds, 8);  // 8 s 500 ms
    Advance(1.001);
    t.Update();
    EXPECT_EQ(t.seconds, 3);       // 2 s 501 ms
    EXPECT_EQ(t.rest_seconds, 7);  // 7 s 499 ms
}

// The start lies two hours back and the span is one hour, so the end has passed already when the
// timer is made. The first Update reports it without the clock moving, with 7200 s counted from
// the given start.
TEST_F(GlobalTimerTest, StartTimeInThePastCountsFromIt) {
    GlobalTimer t("past", 0, 1, 0, 0, kStart - TimeSpan(0, 2, 0, 0));
    bool ended = false;
    t.TimePassedEvent.Add([&](double planned, double real) {
        ended = true;
        EXPECT_DOUBLE_EQ(planned, 3600);
        EXPECT_NEAR(real, 7200, 1e-6);
    });
    t.Update();
    EXPECT_TRUE(ended);
}

// Four million days are more than ten thousand years, so start plus span has no valid date. The
// end is held at the greatest date instead of overflowing, and the remaining days are still
// counted from the last tick.
TEST_F(GlobalTimerTest, EndBeyondTheCalendarNeverEnds) {
    GlobalTimer t("forever", std::numeric_limits<float>::infinity(), 0, 0, 0);
    EXPECT_EQ(t.endDT, DateTime::MaxValue);
    GlobalTimer u("far", 4e6f, 0, 0, 0);  // past the year 9999
    EXPECT_EQ(u.endDT, DateTime::MaxValue);
    Advance(2);
    u.Update();
    EXPECT_FALSE(u.IsTimePassed());
    EXPECT_EQ(u.rest_days, static_cast<int>((DateTime::MaxValue - u.lastDT).Days()));
}

// Restoring a name that was never stored does not throw. The dates keep MinValue, so callers
// should ask Exist first.
TEST_F(GlobalTimerTest, RestoreOfAnUnstoredNameLeavesItEmpty) {
    GlobalTimer t("none");
    EXPECT_EQ(t.name, "none");
    EXPECT_EQ(t.startTickSaveKey, "");
    EXPECT_EQ(t.startDT, DateTime::MinValue);
    EXPECT_EQ(t.endDT, DateTime::MinValue);
}

TEST_F(GlobalTimerTest, UnreadableStoredEndEndsOnTheFirstUpdate) {
    { GlobalTimer t("bad", 1, 0, 0, 0); }
    // Stored dates put the month first, so 31 is no month and the text cannot be read. Reading
    // falls back to the present time, which makes the end equal to now and lets the first Update
    // finish the timer.
    Prefs().SetString("bad_endTick", "31/12/2026 10:00:00");
    GlobalTimer r("bad");
    EXPECT_TRUE(tp->Log().Contains("31/12/2026 10:00:00--> Bad Format"));
    EXPECT_EQ(r.endDT, kStart);
    bool ended = false;
    r.TimePassedEvent.Add([&](double, double) { ended = true; });
    r.Update();
    EXPECT_TRUE(ended);
}

// Leading zeros, seconds and surrounding spaces are optional, a 12-hour clock with either letter
// case works, and so does the ISO order with a fraction. Refused are impossible dates such as 30
// February, hour 24, two-digit years, 13 with PM and trailing text.
TEST_F(GlobalTimerTest, ReadsStoredTimeTexts) {
    struct Case {
        const char* text;
        DateTime want;  // MinValue: unreadable, gives now
    };
    const Case cases[] = {
        {"12/20/2026 06:24:39", DateTime(2026, 12, 20, 6, 24, 39)},
        {"  1/2/2026 6:05 ", DateTime(2026, 1, 2, 6, 5, 0)},
        {"1/2/2026 6:05:07 PM", DateTime(2026, 1, 2, 18, 5, 7)},
        {"1/2/2026 12:00:00 am", DateTime(2026, 1, 2, 0, 0, 0)},
        {"12/20/2026", DateTime(2026, 12, 20)},
        {"2026-12-20T06:24:39.25", DateTime(2026, 12, 20, 6, 24, 39, 250)},
        {"2026-12-20 06:24", DateTime(2026, 12, 20, 6, 24, 0)},
        {"13/20/2026 06:24:39", DateTime::MinValue},
        {"02/30/2026 06:24:39", DateTime::MinValue},
        {"12/20/2026 24:00:00", DateTime::MinValue},
        {"12/20/26 06:24:39", DateTime::MinValue},
        {"1/2/2026 13:00:00 PM", DateTime::MinValue},
        {"12/20/2026 06:24:39 x", DateTime::MinValue},
        {"tomorrow", DateTime::MinValue},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        DateTime got = GlobalTimer::DTFromSring(k.text);
        if (k.want == DateTime::MinValue) {
            EXPECT_EQ(got, kStart);
            // The log is shared by the whole table; looking for the case's own text keeps an
            // earlier message from satisfying a later case.
            EXPECT_TRUE(tp->Log().Contains(std::string(k.text) + "--> Bad Format"));
        } else {
            EXPECT_EQ(got, k.want);
        }
    }
    EXPECT_EQ(GlobalTimer::DTFromSring(""), kStart);
}

TEST(CustomProvider, HandsOutDateTimeConventionsOnly) {
    Kesh::CustomProvider p("");
    auto info = p.GetFormat(typeid(Kesh::DateTimeFormatInfo));
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->shortDatePattern, "MM/dd/yyyy");
    EXPECT_EQ(p.GetFormat(typeid(int)), nullptr);
    EXPECT_THROW(Kesh::CustomProvider("xx-YY"), std::invalid_argument);
}

TEST(TimeSpanHolder, DefaultsToThreeHours) {
    Kesh::TimeSpanHolder h;
    EXPECT_EQ(h.GetTimeSpan(), TimeSpan(0, 3, 0, 0));
    h = {1, 2, 3, 4};
    EXPECT_EQ(h.GetTimeSpan(), TimeSpan(1, 2, 3, 4));
    // A day count too large for a span must throw instead of wrapping round.
    h.days = std::numeric_limits<int>::max();
    EXPECT_THROW(h.GetTimeSpan(), std::out_of_range);
}

// A timer whose end passes while the app is closed reports its end after the restart.
TEST(GlobalTimerRestart, EndWhileClosedIsReportedAfterTheRestart) {
    platform::ClockOverride clock{kStart};
    testing_support::TempFolder folder;
    platform::PlayerOptions o;
    // Both players get this same folder, which is how the second finds what the first has stored.
    o.root = folder.Path();
    o.randomSeed = 1;
    {
        platform::Player p(o);
        platform::PlayerScope scope(p);
        // Locals are destroyed in reverse order: the timer, then the scope, then the player. The
        // timer is therefore gone before its player closes.
        GlobalTimer t("dailyreward_7", 1, 0, 0, 0);
        clock.Advance(TimeSpan(0, 1, 0, 0));
        t.Update();
        p.Step(0.1f);
    }                                     // closed
    clock.Advance(TimeSpan(1, 2, 0, 0));  // 27 hours after the start
    {
        platform::Player p(o);
        platform::PlayerScope scope(p);
        ASSERT_TRUE(GlobalTimer::Exist("dailyreward_7"));
        GlobalTimer t("dailyreward_7");
        int ticks = 0;
        double planned = 0, real = 0;
        t.TickPassedSecondsEvent.Add([&](double) { ++ticks; });
        t.TimePassedEvent.Add([&](double a, double b) {
            planned = a;
            real = b;
        });
        // Only 0.2 s have passed since the restore, too little for a tick, so the tick count stays
        // 0. The end is reported all the same, which shows that it does not wait for a tick.
        clock.Advance(TimeSpan(0, 0, 0, 0, 200));
        t.Update();
        EXPECT_TRUE(t.IsTimePassed());
        EXPECT_EQ(ticks, 0);
        EXPECT_DOUBLE_EQ(planned, 86400);
        EXPECT_NEAR(real, 27 * 3600 + 0.2 + 0.75, 1e-6);  // the stored start has no fraction
        EXPECT_FALSE(GlobalTimer::Exist("dailyreward_7"));
        p.Step(0.1f);
    }
    // Reads the file afresh once the second player has closed, proving that the removal reached
    // the disk and not just memory.
    platform::Preferences onDisk(folder.Path() / "prefs.json");
    EXPECT_FALSE(onDisk.HasKey("dailyreward_7_endTick"));
}

TEST(GlobalTimerRestart, RunningTimerCountsTheClosedTime) {
    platform::ClockOverride clock{kStart};
    testing_support::TempFolder folder;
    platform::PlayerOptions o;
    o.root = folder.Path();
    {
        platform::Player p(o);
        platform::PlayerScope scope(p);
        // This timer is never updated, so what survives the shutdown is what its constructor
        // stored.
        GlobalTimer t("spin", 0, 3, 0, 0);
    }
    clock.Advance(TimeSpan(0, 1, 0, 0));
    platform::Player p(o);
    platform::PlayerScope scope(p);
    GlobalTimer t("spin");
    double rest = 0;
    t.TickRestSecondsEvent.Add([&](double s) { rest = s; });
    clock.Advance(TimeSpan(0, 0, 0, 1));
    t.Update();
    EXPECT_FALSE(t.IsTimePassed());
    // Of the 3 hours, one passed while closed, then one second, and 0.75 s were lost with the
    // stored fraction: 7198.25 s remain, or 1 h 59 min 58.25 s.
    EXPECT_NEAR(rest, 2 * 3600 - 1 - 0.75, 1e-6);
    EXPECT_EQ(t.rest_hours, 1);
    EXPECT_EQ(t.rest_minutes, 59);
}

}  // namespace
