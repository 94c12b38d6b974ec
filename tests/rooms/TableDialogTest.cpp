// The table's two dialogs in the app: the bring-in dialog's answers through its buttons, its stored
// choice across a restart (read back within the table's limits), amounts no float holds, and the
// back key on each dialog.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "account/VORN_User.h"
#include "engine/VORN_BringinChipsPicker.h"
#include "engine/VORN_StandUpPicker.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/shell/GameManager.h"
#include "platform/flow/FlowGraph.h"
#include "platform/runtime/Preferences.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/StrictMode.h"
#include "tests/support/World.h"

namespace {

using platform::PlayerScope;
using Report = std::tuple<int64_t, bool, bool>;

class TableDialogTest : public ::testing::Test {
protected:
    testing_support::World world;

    // Steps the world once so the app has started before a test uses it. The caller still has to
    // open a PlayerScope.
    AppInstance& Phone() {
        AppInstance& app = world.AddApp();
        world.Step();
        return app;
    }
    // The singletons are looked up for the current Player, so a PlayerScope must be alive when
    // Shell or Config is called.
    static GameManager& Shell() { return *GameManager::Instance(); }
    static VORN_ConfigController& Config() { return *VORN_ConfigController::Instance(); }
    // A table of the given limits and a balance; the bring-in dialog opened on it.
    static VORN_BringinChipsPicker* OpenBringIn(AppInstance& app, int64_t own, int64_t min, int64_t max,
                                                std::vector<Report>& reports) {
        // Balance, limits and time-out are set first because the dialog is built from them as
        // BringInChips runs.
        GameManager& gm = Shell();
        VORN_User::CurrentUser()->ChipAmount = own;
        gm.CurrentGameTable.MinBringInChips = min;
        gm.CurrentGameTable.MaxBringInChips = max;
        gm.CurrentGameTable.TimeoutForBringInChips = 30;
        // The callback holds `reports` by reference, so the caller's vector must outlive the open
        // dialog.
        gm.BringInChips(
            [&reports](int64_t amount, bool r1, bool r2) { reports.emplace_back(amount, r1, r2); });
        // Null when no dialog was opened, which is why the callers assert on it first.
        return app.player().FindObjectOfType<VORN_BringinChipsPicker>();
    }
};

TEST_F(TableDialogTest, TheBringInAnswerIsStoredAndReadBackAfterARestartWithinTheLimits) {
    {
        // This scope and the references taken in it end with the block, before the loop below
        // restarts the app and makes them stale.
        AppInstance& app = Phone();
        PlayerScope scope(app.player());
        std::vector<Report> reports;
        VORN_BringinChipsPicker* picker = OpenBringIn(app, 100000, 1000, 5000, reports);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->pickerValue.CurrentAmount, 1050);  // the default choice is within the limits
        EXPECT_EQ(picker->fsm->ActiveStateName(), "Choosing");
        EXPECT_EQ(picker->fsm->GetFloat(VORN_BringinChipsPicker::VAR_MAX_AMOUNT), 5000.0f);
        // A press of More adds a tenth of the range, (5000 - 1000) / 10 = 400, so three take 1050
        // to 2250. Both refill switches start on, and the last tap turns the on-zero one off.
        for (const char* name : {"More", "More", "More", "RefillOnZero"}) {
            ASSERT_TRUE(app.player().Input().Tap(std::string("BringInChipsPicker/") + name)) << name;
            world.Step();
        }
        EXPECT_EQ(picker->AmountText->text, "2,250");
        ASSERT_TRUE(app.player().Input().Tap("BringInChipsPicker/SitDown"));
        world.Step();
        // The first flag is refill each round, the second refill on zero.
        EXPECT_EQ(reports, (std::vector<Report>{{2250, true, false}}));
        EXPECT_EQ(app.player().FindObjectOfType<VORN_BringinChipsPicker>(), nullptr);
        world.Step();
    }
    struct Case {
        const char* name;
        int64_t own, min, max;
        int64_t shown;  // the amount the dialog opens with
    };
    // A stored 2250 is kept when it fits, otherwise the dialog opens at the middle: (100 + 2000) /
    // 2 = 1050 and (5000 + 9000) / 2 = 7000. In the last row the balance of 2000 replaces the top
    // of 5000, which gives (1000 + 2000) / 2 = 1500.
    const Case cases[] = {
        {"the same table", 100000, 1000, 5000, 2250},
        {"a table whose top is below it: the middle", 100000, 100, 2000, 1050},
        {"a table whose bottom is above it: the middle", 100000, 5000, 9000, 7000},
        {"a balance below it: the middle of what is left", 2000, 1000, 5000, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppInstance& app = world.RestartApp(0);
        world.Step();
        PlayerScope scope(app.player());
        // Still 2250 in every round of the loop, because each case ends with Close, and neither
        // opening the dialog nor cancelling it overwrites the stored choice.
        EXPECT_EQ(Config().BringInChips()->CurrentAmount, 2250);
        std::vector<Report> reports;
        VORN_BringinChipsPicker* picker = OpenBringIn(app, c.own, c.min, c.max, reports);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->pickerValue.CurrentAmount, c.shown);
        EXPECT_TRUE(picker->RefillEachRoundToggle->isOn());
        EXPECT_FALSE(picker->RefillOnZeroToggle->isOn());
        ASSERT_TRUE(app.player().Input().Tap("BringInChipsPicker/Close"));
        world.Step();
        // A cancel reports both flags as false, although the refill-each-round switch was on.
        EXPECT_EQ(reports, (std::vector<Report>{{0, false, false}}));
    }
}

// A stored choice is outside input: whatever the file says, the dialog opens within the table's
// limits and the balance, and the answer stays inside them.
TEST_F(TableDialogTest, ATamperedStoredChoiceOpensWithinTheLimits) {
    // The first row has limits so far apart that their difference does not fit int64_t, the second
    // a negative amount and balance, and the third a usable amount with a count-down far outside
    // any integer's range.
    const std::string stored[] = {
        R"({"CurrentAmount":9223372036854775807,"MinAmount":-9223372036854775807,"MaxAmount":9223372036854775807,"OwnAmount":9223372036854775807})",
        R"({"CurrentAmount":-5,"MinAmount":0,"MaxAmount":0,"OwnAmount":-1})",
        R"({"CurrentAmount":4000,"CountDownSeconds":-1e30})",
    };
    for (const std::string& text : stored) {
        SCOPED_TRACE(text);
        // A world of its own for each text, so no row starts from what an earlier one saved.
        testing_support::World w;
        AppInstance& first = w.AddApp();
        w.Step();
        {
            PlayerScope scope(first.player());
            // Written straight to the preferences, past the config controller, so no check on
            // saving can alter the text. The restart below makes the app read it.
            first.player().Prefs().SetString(VORN_ConfigController::PREF_KEY_BRING_IN_CHIPS, text);
        }
        w.Step();
        AppInstance& app = w.RestartApp(0);
        w.Step();
        PlayerScope scope(app.player());
        std::vector<Report> reports;
        VORN_BringinChipsPicker* picker = OpenBringIn(app, 100000, 1000, 5000, reports);
        ASSERT_NE(picker, nullptr);
        EXPECT_GE(picker->pickerValue.CurrentAmount, 1000);
        EXPECT_LE(picker->pickerValue.CurrentAmount, 5000);
        // The limits must be the table's own, whatever limits the stored text carried.
        EXPECT_EQ(picker->pickerValue.MinAmount, 1000);
        EXPECT_EQ(picker->pickerValue.MaxAmount, 5000);
        // A negative stored count-down must not leave the dialog out of time as it opens.
        EXPECT_GT(picker->RemainingSeconds(), 0);
        picker->OnSave();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_GE(std::get<0>(reports[0]), 1000);
        EXPECT_LE(std::get<0>(reports[0]), 5000);
    }
}

// Chip amounts above 2^24 do not all fit a float: the answer is the exact amount chosen, and an
// amount the graph itself changed is clamped to the limits.
TEST_F(TableDialogTest, LargeAmountsComeBackExactAndWithinTheLimits) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    const int64_t min = 50000000001LL, max = 90000007000LL, own = 100000000000LL;
    // Floats near this size are 8192 apart, so the top, 90000007000, becomes 90000007168. An
    // answer taken back from the float unclamped would be 168 chips too high, and this check keeps
    // the test numbers in that situation.
    ASSERT_GT(static_cast<int64_t>(static_cast<float>(max)), max);  // the float is above the top
    struct Case {
        const char* name;
        // When false, the graph keeps the value the picker gave it and graphAmount is ignored.
        bool setGraph;
        float graphAmount;
        int64_t expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"the top, untouched", false, 0, max},
        {"the graph moved it above the top", true, static_cast<float>(max) * 1.001f, max},
        {"far above", true, 1e30f, max},
        {"below the bottom", true, 1.0f, min},
        {"not a number: kept", true, std::numeric_limits<float>::quiet_NaN(), max},
        {"minus infinity", true, -inf, min},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Report> reports;
        VORN_BringinChipsPicker* picker = OpenBringIn(app, own, min, max, reports);
        ASSERT_NE(picker, nullptr);
        // Every case starts from the top, because the case before has stored its own answer. The
        // not-a-number row follows one that saved the bottom, so getting the top there shows that
        // the amount chosen here was kept.
        picker->OnMax();
        // Changes only the graph's float, behind the picker's exact amount, so OnSave has to deal
        // with two values that differ.
        if (c.setGraph) picker->fsm->SetFloat(VORN_BringinChipsPicker::VAR_CURRENT_AMOUNT, c.graphAmount);
        picker->OnSave();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(std::get<0>(reports[0]), c.expected);
        EXPECT_EQ(Config().BringInChips()->CurrentAmount, c.expected);
        // Lets the saved dialog go before the next case looks one up by type.
        world.Step();
    }
    // Between the limits, an amount no float holds comes back to the chip.
    {
        std::vector<Report> reports;
        VORN_BringinChipsPicker* picker = OpenBringIn(app, own, min, max, reports);
        ASSERT_NE(picker, nullptr);
        picker->OnMax();
        picker->OnLess();
        // One press of Less takes off a tenth of the range, rounded down: 40000006999 / 10 =
        // 4000000699, which leaves 86000006301.
        const int64_t chosen = max - (max - min) / 10;
        // Makes sure the chosen amount really is one that a float changes; otherwise the exact
        // comparison below would prove nothing.
        ASSERT_NE(static_cast<int64_t>(static_cast<float>(chosen)), chosen);
        EXPECT_EQ(picker->pickerValue.CurrentAmount, chosen);
        picker->OnSave();
        EXPECT_EQ(reports, (std::vector<Report>{{chosen, true, true}}));
    }
}

TEST(BringInAmounts, AFloatFromTheGraphIsTruncatedAndClamped) {
    struct Case {
        float value;
        int64_t lo, hi, expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const int64_t top = std::numeric_limits<int64_t>::max(), bottom = std::numeric_limits<int64_t>::min();
    // The fraction is dropped before the limits apply: 1500.9 gives 1500, while 999.9 is raised to
    // the bottom, 1000. 9.3e18 lies above the largest int64_t, about 9.22e18, where a plain cast
    // is undefined, so such values have to be caught by comparison first.
    const Case cases[] = {
        {1500.9f, 1000, 5000, 1500},
        {999.9f, 1000, 5000, 1000},
        {5000.5f, 1000, 5000, 5000},
        {inf, 0, top, top},
        {-inf, bottom, 0, bottom},
        {9.3e18f, 0, top, top},
        {1e30f, 5, 3, 5},  // limits the wrong way round: the bottom holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(VORN_BringinChipsPicker::AmountFromFloat(c.value, c.lo, c.hi), c.expected);
    }
    // Not-a-number has no place between the limits, so the function gives the bottom. The dialog
    // differs: there the amount already chosen is kept.
    EXPECT_EQ(VORN_BringinChipsPicker::AmountFromFloat(std::numeric_limits<float>::quiet_NaN(), 7, 9), 7);
}

// The back key closes whichever dialog is open, as a cancel.
TEST_F(TableDialogTest, TheBackKeyClosesEachDialog) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    std::vector<Report> reports;
    ASSERT_NE(OpenBringIn(app, 100000, 1000, 5000, reports), nullptr);
    app.player().Input().PressBack();
    world.Step();
    world.Step();
    EXPECT_EQ(reports, (std::vector<Report>{{0, false, false}}));
    EXPECT_EQ(app.player().FindObjectOfType<VORN_BringinChipsPicker>(), nullptr);

    std::vector<STAND_UP_OPTION> answers;
    // The false stands for a user who is not seated.
    Shell().GetStandUpOption(false, [&](STAND_UP_OPTION o) { answers.push_back(o); });
    ASSERT_NE(app.player().FindObjectOfType<VORN_StandUpPicker>(), nullptr);
    app.player().Input().PressBack();
    world.Step();
    world.Step();
    // Exactly one answer is expected, and NONE is what a cancel reports.
    EXPECT_EQ(answers, std::vector<STAND_UP_OPTION>{STAND_UP_OPTION::NONE});
    EXPECT_EQ(app.player().FindObjectOfType<VORN_StandUpPicker>(), nullptr);
    // With both closed, the back key is the screen's again: no dialog reopens or answers twice.
    app.player().Input().PressBack();
    world.Step();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(answers.size(), 1u);
}

// The dialog cancels itself when its count-down runs out.
TEST_F(TableDialogTest, TheBringInDialogCancelsItselfAtItsTimeOut) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    std::vector<Report> reports;
    VORN_BringinChipsPicker* picker = OpenBringIn(app, 100000, 1000, 5000, reports);
    ASSERT_NE(picker, nullptr);
    // The dialog was opened with 30 seconds, so 1.5 are left here and the label, which rounds up,
    // reads "2".
    world.Run(28.5f);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(picker->CountDownText->text, "2");
    // Brings the total to 30.5 seconds, just past the limit. The time-out then gives the same
    // report as a cancel by hand.
    world.Run(2);
    EXPECT_EQ(reports, (std::vector<Report>{{0, false, false}}));
    EXPECT_EQ(app.player().FindObjectOfType<VORN_BringinChipsPicker>(), nullptr);
}

}  // namespace
