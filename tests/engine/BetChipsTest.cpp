// The chip stack and the bet statistic row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/BetChipsUI.h"
#include "engine/BetStatUI.h"
#include "foundation/audio/AudioClipCatalog.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/runtime/Audio.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Widgets.h"
#include "tests/support/TestPlayer.h"

namespace {

// Checks how a bet's chip stack turns an amount into text, chip images and width, how a win is
// counted up over several frames, and how the statistic row is cleared. The scene builds both
// widgets with their child texts and images on a test player, together with the sound and
// configuration objects. The tests call a widget, run frames of a fixed length, and read back the
// texts, the active flags and the log of sounds. The log is emptied whenever it is read, so
// earlier sounds must be read away before an action is checked.
constexpr float kDt = 1.0f / 32;

struct StackScene {
    testing_support::TestPlayer tp;
    BetChipsUI* stack = nullptr;
    BetStatUI* stat = nullptr;

    StackScene() {
        // The clips are registered first, since the sound object below looks them up by name.
        AudioClipCatalog::Register(*tp);
        tp.Load([this](platform::Player& p) {
            p.CreateObject("Loom")->AddComponent<Loom>();
            p.CreateObject("Config")->AddComponent<VORN_ConfigController>();
            p.CreateObject("Sounds")->AddComponent<VORN_SoundBase>()->AssignClipsByName();
            platform::GameObject* o = p.CreateObject("Stack");
            stack = o->AddComponent<BetChipsUI>();
            stack->AmountText = o->CreateChild("Amount")->AddComponent<platform::Text>();
            // At this size a glyph counts as 20 units wide, and the widths expected in the amount
            // test rest on that.
            stack->AmountText->fontSize = 40;
            stack->AmountUnitText = o->CreateChild("Unit")->AddComponent<platform::Text>();
            stack->NetWinText = o->CreateChild("NetWin")->AddComponent<platform::Text>();
            // Eight images are the most chips the stack can show, which the largest amount in the
            // tests runs into.
            for (int i = 0; i < 8; ++i)
                stack->ChipImages.push_back(
                    o->CreateChild("Chip" + std::to_string(i))->AddComponent<platform::Image>());
            platform::GameObject* row = p.CreateObject("Stat");
            stat = row->AddComponent<BetStatUI>();
            stat->PatternText = row->CreateChild("Pattern")->AddComponent<platform::Text>();
            stat->BetText = row->CreateChild("Bet")->AddComponent<platform::Text>();
            stat->Slider = row->CreateChild("Slider")->AddComponent<platform::Slider>();
        });
        tp.Frames(1, kDt);
        // Forgets any sound made while the scene started.
        tp->Audio().ClearLog();
    }
    int ChipsShown() const {
        int n = 0;
        for (platform::Image* i : stack->ChipImages) n += i->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
    // Returns the clips played since the last call and empties the log, so a second call gives
    // only what is new.
    std::vector<std::string> Played() {
        std::vector<std::string> out;
        for (const auto& e : tp->Audio().Played()) out.push_back(e.clip);
        tp->Audio().ClearLog();
        return out;
    }
};

TEST(BetChips, TheStackShowsTheAmountItsChipsAndItsWidth) {
    StackScene s;
    struct Case {
        int64_t amount;
        const char* text;
        int chips;
        float width;
    };
    // A positive amount shows one chip for each digit that is not 0: 10,500 has a 1 and a 5, so 2.
    // Zero and negative amounts show none. The width is 350 plus whatever the text needs beyond
    // 186: "1,234,567,890" has 13 glyphs, 260 units, which is 74 over and gives 424.
    const Case cases[] = {
        {10500, "10,500", 2, 350},
        {0, "0", 0, 350},
        {-300, "-300", 0, 350},
        {123456, "123,456", 6, 350},
        {1000000, "1,000,000", 1, 350},         // 9 glyphs of 20 units: 180, within 186
        {10000000, "10,000,000", 1, 364},       // 200: the stack grows by the 14 units beyond
        {1234567890, "1,234,567,890", 8, 424},  // every digit but the 0, capped at the images there are
    };
    // One stack serves all the cases, so SetAmount must also hide chips left from the amount
    // before: 1,000,000 shows 1 right after 123,456 showed 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        s.stack->SetAmount(c.amount);
        EXPECT_EQ(s.stack->Amount(), c.amount);
        EXPECT_EQ(s.stack->AmountText->text, c.text);
        EXPECT_EQ(s.ChipsShown(), c.chips);
        EXPECT_FLOAT_EQ(s.stack->gameObject()->transform().sizeDelta.x, c.width);
        EXPECT_FALSE(s.stack->NetWinText->gameObject()->activeSelf());
    }
    // ShowBet shows a hidden stack with the amount and the unit's text.
    s.stack->Show("test", false);
    EXPECT_FALSE(s.stack->gameObject()->activeSelf());
    s.stack->ShowBet(2500, 1);
    EXPECT_TRUE(s.stack->gameObject()->activeSelf());
    EXPECT_EQ(s.stack->AmountText->text, "2,500");
    // Compared with the helper's own result, so the test does not depend on the wording of the
    // unit.
    EXPECT_EQ(s.stack->AmountUnitText->text, GameUtils::GetUnitString(1));
    EXPECT_EQ(s.stack->Unit(), GameUtils::GetUnitString(1));
}

TEST(BetChips, AWinCountsTheAmountUpAndOnlyAWinDoes) {
    struct Case {
        int64_t net;
        bool shown;
        const char* text;
    };
    const Case cases[] = {{600, true, "+600"}, {0, false, ""}, {-50, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net);
        StackScene s;
        s.stack->SetAmount(1000);
        // Throws away anything SetAmount may have played, leaving only the sound of ShowWinning to
        // be compared.
        s.Played();
        s.stack->ShowWinning(c.net);
        EXPECT_EQ(s.stack->NetWinText->gameObject()->activeSelf(), c.shown);
        EXPECT_EQ(s.stack->showRunningAmount, c.shown);
        if (c.shown) {
            EXPECT_EQ(s.stack->NetWinText->text, c.text);
            EXPECT_EQ(s.Played(), std::vector<std::string>{"Win"});
        } else {
            EXPECT_TRUE(s.Played().empty());
        }
        // ShowWinning itself leaves the text alone; the number moves only as frames run.
        EXPECT_EQ(s.stack->AmountText->text, "1,000");
        // 0.75 seconds are exactly 24 frames of 1/32, with no rounding. Half of the 600 is then
        // added, 1,300, so at an even pace the count takes 1.5 seconds.
        s.tp.Run(0.75f, kDt);
        EXPECT_EQ(s.stack->AmountText->text, c.shown ? "1,300" : "1,000");
        // 1.75 seconds in all, past the end of the count, so the full 1,600 must stand and the
        // running flag must be off.
        s.tp.Run(1, kDt);
        EXPECT_EQ(s.stack->AmountText->text, c.shown ? "1,600" : "1,000");
        EXPECT_FALSE(s.stack->showRunningAmount);
        // The count changes only the text shown; the stored amount stays what SetAmount gave.
        EXPECT_EQ(s.stack->Amount(), 1000);
    }
}

TEST(BetChips, AResetHidesTheWinAndStopsTheCount) {
    StackScene s;
    s.stack->SetAmount(9000000000LL);
    s.stack->ShowWinning(1);
    // Stops in the middle of the count, so that Reset has a running one to end.
    s.tp.Run(0.5f, kDt);
    s.stack->Reset(200);
    EXPECT_FALSE(s.stack->NetWinText->gameObject()->activeSelf());
    // Longer than a whole count, so one that was still running would have overwritten the 200 by
    // now.
    s.tp.Run(2, kDt);
    EXPECT_EQ(s.stack->AmountText->text, "200");
    // A count's end is the exact sum, whatever float steps came before.
    s.stack->SetAmount(9000000000LL);
    // Near nine billion, neighbouring float values lie 1024 apart, so a win of 1 would vanish if
    // the final text came from float arithmetic.
    s.stack->ShowWinning(1);
    s.tp.Run(2, kDt);
    EXPECT_EQ(s.stack->AmountText->text, "9,000,000,001");
}

TEST(BetStat, ClearEmptiesAndHidesTheRow) {
    StackScene s;
    // The row is filled with other values first, so that each check below proves a change made by
    // Clear.
    s.stat->PatternText->text = "Niu 9";
    s.stat->BetText->text = "$1,200";
    s.stat->Slider->minValue = 0;
    s.stat->Slider->maxValue = 5000;
    // The value is set after the range, so 1200 already lies between the limits of 0 and 5000.
    s.stat->Slider->SetValueWithoutNotify(1200);
    s.stat->Clear();
    EXPECT_EQ(s.stat->PatternText->text, "");
    // An empty bet reads "$0", while the pattern text is left blank.
    EXPECT_EQ(s.stat->BetText->text, "$0");
    EXPECT_EQ(s.stat->Slider->minValue, 0);
    // The cleared range is 0 to 1 and not 0 to 0, so the slider keeps a span that is not zero.
    EXPECT_EQ(s.stat->Slider->maxValue, 1);
    EXPECT_EQ(s.stat->Slider->value(), 0);
    EXPECT_FALSE(s.stat->gameObject()->activeSelf());
}

}  // namespace
