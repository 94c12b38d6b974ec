/*
 * Compares card, pattern, result and chip texts with the localization and unit functions they are
 * built on, and checks that an empty shoe reports to the Player's log.
 */
#include <gtest/gtest.h>

#include "engine/BetChip.h"
#include "engine/Card.h"
#include "engine/CardDeck.h"
#include "engine/CardPattern.h"
#include "engine/NiuNiuScore.h"
#include "foundation/GameUtils.h"
#include "foundation/ScriptLocalization.h"
#include "tests/support/TestPlayer.h"

// With a Player current, the texts come from the localization terms and the chip units.
TEST(EngineTexts, TermsAndUnitsOfTheCurrentPlayer) {
    // Has to exist before the first text is asked for and stay alive to the end, as the log is
    // read last.
    testing_support::TestPlayer tp;
    EXPECT_EQ(Card::GetSuitName(CS_HEART), ScriptLocalization::CS_HEART());
    EXPECT_EQ(Card(CS_CLUB, CR_QUEEN).ToString(), ScriptLocalization::CS_CLUB() + " Q");
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_SMALLPOINT, 4),
              ScriptLocalization::SMALL_POINT() + " 4");
    // The small-point text appends its point; this pattern ignores the 100.
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_ULTIMATE_NIUNIU, 100),
              ScriptLocalization::ULTIMATE_NIU_NIU());
    EXPECT_EQ(NiuNiuScore::GetGameResultString(NN_GAME_RESULT_DEALER_WIN), ScriptLocalization::LOST());
    EXPECT_EQ(CardPattern::GetPatternName(CARD_PATTERN_FOUR_OF_A_KIND),
              ScriptLocalization::CARD_PATTERN_FOUR_OF__KIND());
    BetChip chip;
    chip.UnitAmount = 10000;
    EXPECT_EQ(chip.Unit(), GameUtils::GetAmountWithUnit(10000));

    // the exhausted shoe's line goes to the Player's log
    CardDeck deck;
    // A deck without cards still returns a card, a back, so callers have to check IsBack.
    EXPECT_TRUE(deck.DealCard()->IsBack());
    EXPECT_TRUE(tp.player().Log().Contains("DealCard ERROR"));
}
