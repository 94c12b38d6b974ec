#include <gtest/gtest.h>

#include "cards/BetChip.h"
#include "cards/Card.h"
#include "cards/CardDeck.h"
#include "cards/CardPattern.h"
#include "cards/NiuNiuScore.h"
#include "foundation/core/AppCardsHost.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "platform/runtime/Log.h"
#include "tests/support/TestPlayer.h"

// With the app's host and a Player current, the texts come from the localization terms and the chip units.
TEST(CardTexts, TermsAndUnitsOfTheCurrentPlayer) {
    AppCardsHost::InstallForProcess();
    testing_support::TestPlayer tp;
    EXPECT_EQ(Card::GetSuitName(CS_HEART), ScriptLocalization::CS_HEART());
    EXPECT_EQ(Card(CS_CLUB, CR_QUEEN).ToString(), ScriptLocalization::CS_CLUB() + " Q");
    EXPECT_EQ(NiuNiuScore::GetPatternString(NIU_PATTERN_SMALLPOINT, 4),
              ScriptLocalization::SMALL_POINT() + " 4");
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
    EXPECT_TRUE(deck.DealCard()->IsBack());
    EXPECT_TRUE(tp.player().Log().Contains("DealCard ERROR"));
}
