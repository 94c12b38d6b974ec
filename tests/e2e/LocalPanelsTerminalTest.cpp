/*
 * Drives a bet panel and a card panel on a table screen through the terminal player's typed
 * commands, then checks the printed screen against what reached the table. Each test builds its
 * own TerminalTable, sets the player's chips or cards, and only then shows the panel. Commands
 * expected to work go through Run; those expected to be refused go straight to the terminal. Bets
 * and plays that got through are read back from the table's own lists.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/ScreenPrinter.h"
#include "app/TerminalPlayer.h"
#include "cards/NiuNiuScore.h"
#include "foundation/core/ScriptLocalization.h"
#include "scene/MainScene.h"
#include "tests/cards/CardNotation.h"
#include "tests/engine/LocalPanelScene.h"

namespace {

using engine_test::TestTable;

// The user's panels on a table screen, as the terminal player shows them and acts on them.
struct TerminalTable {
    testing_support::TestPlayer tp;
    // The constructor's load callback fills in these three pointers; they do not own the
    // components.
    TestTable* table = nullptr;
    LocalBetUI* bet = nullptr;
    LocalPlayerUI* cards = nullptr;
    std::shared_ptr<VORN_Player> me = std::make_shared<VORN_Player>();
    std::ostringstream out, err;
    // Built from tp, out and err, so it must stay declared after them: members are initialised in
    // declaration order.
    TerminalPlayer terminal{*tp, out, err};

    TerminalTable() {
        AppCardsHost::InstallForProcess();
        tp.Load([&](platform::Player& p) {
            platform::GameObject* services = p.CreateObject("Services");
            services->AddComponent<Loom>();
            services->AddComponent<VORN_ConfigController>();
            p.CreateObject("Cards")->AddComponent<PokerCardManager>();
            platform::GameObject* canvas = p.CreateObject(MainScene::kCanvas);
            canvas->SetTag(MainScene::kCanvas);
            platform::GameObject* screen =
                canvas->CreateChild(MainScene::kScreens)->CreateChild("TableScreen");
            table = screen->AddComponent<TestTable>();
            // The table's kind is BJ21 while the card panel below is built for NIU_NIU, so one
            // scene serves both the betting and the card tests. The table has to exist first,
            // because both builders are given it.
            table->kind = GameletType::BJ21;
            bet = BuildLocalBetUI(screen, "BetPanel", table);
            cards = BuildLocalPlayerUI(screen, "CardPanel", GameletType::NIU_NIU, table);
        });
        tp.Frames(1);
        me->SeatNo = 1;
        me->GameServer = table;
        // The link goes both ways: the player names its table, and the table names its local
        // player.
        table->local = me;
    }
    std::string Screen() { return ScreenPrinter::Describe(*tp); }
    bool Run(const std::string& line) {
        const bool ok = terminal.Execute(line);
        // A refusal is recorded without ending the test; callers wrap the result in ASSERT_TRUE to
        // stop there. err is not cleared between commands, so the message can include earlier
        // errors.
        EXPECT_TRUE(ok) << line << ": " << err.str();
        return ok;
    }
};

// A plain substring search: leading spaces and a closing newline in the wanted text also pin the
// indentation and the end of the line.
bool Has(const std::string& screen, const std::string& line) {
    return screen.find(line) != std::string::npos;
}

TEST(LocalPanelsTerminal, ABetIsChosenTypedAndPlacedByName) {
    TerminalTable t;
    t.me->ChipAmount = 3'000'000'000;  // above 2^31
    t.me->LastBet = 400;
    t.table->minBet = 100;
    // The table allows more than the player has, so the upper limit shown is the smaller figure,
    // the 3,000,000,000 chips. The last bet of 400 gives the slider its start and the double
    // button its 800.
    t.table->maxBet = 5'000'000'000;
    t.bet->Show(true);
    std::string screen = t.Screen();
    EXPECT_TRUE(Has(screen, "  BetPanel: chips 3,000,000,000, bet 100 to 3,000,000,000, 15 s to bet\n"))
        << screen;
    EXPECT_TRUE(Has(screen, "[BetMin \"" + ScriptLocalization::UI_BET_MIN() + " 100\"]")) << screen;
    EXPECT_TRUE(Has(screen, "[BetAll \"" + ScriptLocalization::ALL_IN() + " 3,000,000,000\"]")) << screen;
    EXPECT_TRUE(Has(screen, "[BetDouble \"" + ScriptLocalization::UI_BET_DOUBLE() + " 800\"]")) << screen;
    // The slider prints its range without thousands separators, unlike the buttons.
    EXPECT_TRUE(Has(screen, "    BetSlider: 400 (100 to 3000000000)\n")) << screen;
    EXPECT_TRUE(Has(screen, "    BetAmount: \"400\"\n")) << screen;

    ASSERT_TRUE(t.Run("type BetAmount 2,500,000,001"));
    screen = t.Screen();
    EXPECT_TRUE(Has(screen, "[BetCurrent \"" + ScriptLocalization::UI_BET() + " 2,500,000,001\"]")) << screen;
    ASSERT_TRUE(t.Run("tap BetCurrent"));
    ASSERT_EQ(t.table->bets.size(), 1u);
    EXPECT_EQ(t.table->bets[0].amount, 2'500'000'001);
    // 3,000,000,000 - 2,500,000,001 = 499,999,999: the stake has left the player's chips.
    EXPECT_EQ(t.me->ChipAmount, 499'999'999);
    EXPECT_FALSE(Has(t.Screen(), "BetPanel")) << t.Screen();
}

TEST(LocalPanelsTerminal, ADisabledChoiceCannotBeTapped) {
    TerminalTable t;
    t.me->ChipAmount = 90;  // below the minimum
    t.bet->Show(true);
    const std::string screen = t.Screen();
    EXPECT_TRUE(Has(screen, "BetPanel: chips 90, no bet possible")) << screen;
    EXPECT_TRUE(Has(screen, "[BetMin \"" + ScriptLocalization::UI_BET_MIN() + " 100\"] (disabled)"))
        << screen;
    // Not through Run, which would record the expected refusal as a failure.
    EXPECT_FALSE(t.terminal.Execute("tap BetMin"));
    EXPECT_TRUE(t.table->bets.empty());
}

TEST(LocalPanelsTerminal, UntilRunsTheAppUntilTheScreenShowsTheText) {
    TerminalTable t;
    t.me->ChipAmount = 1000;
    t.table->minBet = 100;
    t.table->maxBet = 500;
    t.bet->Show(true);
    // The first number is the time limit in seconds and the rest is the text to wait for, here "14
    // s to bet". The count-down starts at 15, so five seconds are ample.
    ASSERT_TRUE(t.Run("until 5 14 s to bet"));  // the panel's count-down moved on
    EXPECT_TRUE(Has(t.Screen(), "14 s to bet")) << t.Screen();
    EXPECT_FALSE(t.terminal.Execute("until 0.1 CardPanel"));
    EXPECT_TRUE(Has(t.err.str(), "until: no 'CardPanel' on the screen within 0.1 s")) << t.err.str();
    // In turn: no arguments, no text, a negative time, and a time that is not a number.
    for (const char* bad : {"until", "until 5", "until -1 BetPanel", "until soon BetPanel"})
        EXPECT_FALSE(t.terminal.Execute(bad)) << bad;
}

TEST(LocalPanelsTerminal, CardsAreSelectedByTapAndPlayed) {
    TerminalTable t;
    t.cards->ShowCards(H("10S KH QD 5C 4S"));
    std::string screen = t.Screen();
    EXPECT_TRUE(Has(screen, "  CardPanel:\n    [Card1 \"10\u2660\"]\n")) << screen;
    EXPECT_TRUE(Has(screen, "[Play \"" + ScriptLocalization::UI_PLAY_CARDS() + "\"] (disabled)")) << screen;
    ASSERT_TRUE(t.Run("tap Card4"));
    ASSERT_TRUE(t.Run("tap Card5"));
    screen = t.Screen();
    EXPECT_TRUE(Has(screen, "[Card4 \"5\u2663\"] selected\n")) << screen;
    // The selected 5 and 4 make the 9 points of the pattern text.
    EXPECT_TRUE(
        Has(screen, "  CardPanel: \"" + NiuNiuScore::GetPatternString(NIU_PATTERN_BIGPOINT, 9) + "\"\n"))
        << screen;
    ASSERT_TRUE(t.Run("tap Hint"));
    // The hint marks a card that was already selected by hand, so the selection that Play sends is
    // still the same two cards.
    EXPECT_TRUE(Has(t.Screen(), "[Card5 \"4\u2660\"] selected (hint)\n")) << t.Screen();
    ASSERT_TRUE(t.Run("tap Play"));
    ASSERT_EQ(t.table->plays.size(), 1u);
    EXPECT_EQ(N(t.table->plays[0].selected), N(H("4S 5C")));
    EXPECT_FALSE(Has(t.Screen(), "CardPanel")) << t.Screen();
}

}  // namespace
