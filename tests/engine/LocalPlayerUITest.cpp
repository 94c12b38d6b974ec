/*
 * Checks how the card panel turns selected cards into a play. Cards are selected by index, by
 * raising them or through the hint; the panel then splits the hand into selected and remaining
 * cards, shows the pattern and enables the play button only for a split the game kind accepts.
 * Playing sends both groups to the recording table and hides the panel. The pai gow tests install
 * a scripted rule through HandScoreFactory, and the last test checks the cues on the virtual
 * clock.
 */
#include "engine/LocalPlayerUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cards/NiuNiuScore.h"
#include "engine/HandScoreFactory.h"
#include "engine/IPaigowScore.h"
#include "engine/PokerCard.h"
#include "tests/cards/CardNotation.h"
#include "tests/engine/LocalPanelScene.h"

namespace {

using engine_test::PanelScene;

std::vector<int> Selected(const LocalPlayerUI& ui) {
    std::vector<int> out;
    for (size_t i = 0; i < ui.CardSelected.size(); ++i)
        if (ui.CardSelected[i]) out.push_back(static_cast<int>(i));
    return out;
}

// A null component counts as hidden, and so does one whose own object is active under an inactive
// parent.
bool Visible(const platform::Component* c) {
    return c && c->gameObject()->activeInHierarchy();
}

// NiuNiu: play is enabled exactly with two or three cards selected, and the pattern is that of the
// split (three selected, or two selected and the rest as the three).
TEST(LocalPlayerUI, NiuNiuPlayNeedsTwoOrThreeCardsSelected) {
    struct Case {
        std::vector<int> select;
        bool playable;
        NiuNiuPattern pattern;  // NONE: no pattern shown
        int32_t score;
    };
    // The hand is 10 K Q 5 4. Ten, king and queen make 30, so the other two score 5 + 4 = 9,
    // whichever group is selected. Selecting 10 and 5 leaves K Q 4, which makes 24 and not a
    // multiple of ten, hence the high card.
    const Case cases[] = {
        {{}, false, NIU_PATTERN_NONE, 0},
        {{0}, false, NIU_PATTERN_NONE, 0},
        {{3, 4}, true, NIU_PATTERN_BIGPOINT, 9},
        {{0, 1, 2}, true, NIU_PATTERN_BIGPOINT, 9},
        {{0, 3}, true, NIU_PATTERN_HIGHCARD, 0},
        {{0, 1, 2, 3}, false, NIU_PATTERN_NONE, 0},
        {{0, 1, 2, 3, 4}, false, NIU_PATTERN_NONE, 0},
    };
    for (const Case& c : cases) {
        PanelScene s;
        LocalPlayerUI& ui = *s.cards;
        ui.ShowCards(H("10S KH QD 5C 4S"));
        for (int i : c.select) ui.ToggleCards(i);
        EXPECT_EQ(Selected(ui), c.select);
        EXPECT_EQ(ui.GetSelectedCardCount(), static_cast<int>(c.select.size()));
        EXPECT_EQ(ui.PlayButton->IsClickable(), c.playable) << c.select.size() << " selected";
        const std::string pattern =
            c.pattern == NIU_PATTERN_NONE ? "" : NiuNiuScore::GetPatternString(c.pattern, c.score);
        EXPECT_EQ(Visible(ui.PatternText) ? ui.PatternText->text : "", pattern) << c.select.size();
        // Called in the unplayable rows too: the call itself must refuse, not just the disabled
        // button.
        ui.PlayCard();
        EXPECT_EQ(s.table->plays.size(), c.playable ? 1u : 0u);
        EXPECT_EQ(ui.isCardsPlayed, c.playable);
        EXPECT_EQ(ui.IsShown(), !c.playable);
    }
}

TEST(LocalPlayerUI, ARaisedCardIsSelectedAndThePlaySendsBothGroupsByRank) {
    PanelScene s;
    LocalPlayerUI& ui = *s.cards;
    ui.ShowCards(H("QD 5C 10S 4S KH"));
    EXPECT_TRUE(ui.IsShown());
    EXPECT_TRUE(Visible(ui.PlayButton));
    EXPECT_TRUE(Visible(ui.HintButton));
    EXPECT_FALSE(ui.PlayButton->IsClickable());
    ui.PokerCards[4]->ToggleMove();  // a tap raises the card
    ui.PokerCards[0]->ToggleMove();
    ui.PokerCards[2]->ToggleMove();
    EXPECT_EQ(Selected(ui), (std::vector<int>{0, 2, 4}));
    ui.PokerCards[2]->ToggleMove();  // and lowers it again
    EXPECT_EQ(Selected(ui), (std::vector<int>{0, 4}));
    // The groups come back in panel order here, while the play further down sends them sorted by
    // rank: 5C 10S 4S without the ten becomes 4S 5C.
    CardList selected, rest;
    ui.GetSelectedCards(selected, rest);
    EXPECT_EQ(N(selected), N(H("QD KH")));
    EXPECT_EQ(N(rest), N(H("5C 10S 4S")));
    ui.PokerCards[2]->ToggleMove();
    ASSERT_TRUE(ui.PlayButton->IsClickable());
    ui.PlayCard();
    ASSERT_EQ(s.table->plays.size(), 1u);
    EXPECT_EQ(s.table->plays[0].seatNo, 1);
    EXPECT_EQ(N(s.table->plays[0].selected), N(H("10S QD KH")));
    EXPECT_EQ(N(s.table->plays[0].nonSelected), N(H("4S 5C")));
    // TestTable doesn't touch the player, so the done flag and the stored cards are the panel's
    // work.
    EXPECT_TRUE(s.me->DonePlay);
    EXPECT_EQ(N(s.me->SelectedCards), N(H("10S QD KH")));
    EXPECT_FALSE(ui.IsShown());
    // Cards shown again (with their own hints) are the cards a later play sends.
    ui.Reset();
    ui.ShowCards(H("2C 3C 5D 9S JH"), {0, 1});
    ui.ToggleCards(0);
    ui.ToggleCards(1);
    // The first play set this flag; it is cleared so that the second play starts as a new turn.
    s.me->DonePlay = false;
    ui.PlayCard();
    ASSERT_EQ(s.table->plays.size(), 2u);
    EXPECT_EQ(N(s.table->plays[1].selected), N(H("2C 3C")));
    EXPECT_EQ(N(s.table->plays[1].nonSelected), N(H("5D 9S JH")));
    // A new game clears the panel.
    ui.Reset();
    EXPECT_EQ(Selected(ui), std::vector<int>{});
    EXPECT_FALSE(ui.PokerCards[0]->isMovingUp);
    EXPECT_FALSE(Visible(ui.PlayButton));
}

TEST(LocalPlayerUI, TheHintRaisesTheBestSplitsTwoCards) {
    PanelScene s;
    LocalPlayerUI& ui = *s.cards;
    ui.ShowCards(H("10S KH QD 5C 4S"));
    // The best split keeps 10 K Q as the three, so the hint marks the 5 and the 4 at positions 3
    // and 4.
    EXPECT_EQ(ui.IsHintCard, (std::vector<bool>{false, false, false, true, true}));
    ui.ToggleHint();
    EXPECT_TRUE(ui.isHintShown);
    EXPECT_EQ(Selected(ui), (std::vector<int>{3, 4}));
    EXPECT_TRUE(ui.PlayButton->IsClickable());
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Visible(ui.HintImages[i]), i >= 3) << i;
    ui.ToggleHint();  // off: only the markers go
    EXPECT_FALSE(ui.isHintShown);
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(Visible(ui.HintImages[i])) << i;
    EXPECT_EQ(Selected(ui), (std::vector<int>{3, 4}));
}

TEST(LocalPlayerUI, CardKindsWithoutGroupsShowNoHintAndKeepPlay) {
    PanelScene s(GameletType::BJ21);
    LocalPlayerUI& ui = *s.cards;
    ui.GameletType = GameletType::BJ21;
    ui.ShowBJ21PlayUI(H("AS KH"));
    // The flags are sized by the panel's five slots, not by the two cards dealt.
    EXPECT_EQ(ui.IsHintCard, std::vector<bool>(5, false));
    ui.ToggleCards(0);
    EXPECT_FALSE(Visible(ui.PatternText));
    EXPECT_TRUE(ui.PlayButton->IsClickable());
    EXPECT_FALSE(Visible(ui.PokerCards[2]));  // slots beyond the cards stay empty
}

// A pai gow set whose rule a test scripts: legal unless the front hand holds an ace; the house way
// puts the last two cards in front, and names a position past the seven cards too.
struct ScriptedPaigow final : IPaigowScore {
    CardList five, two;
    void BuildHand(const CardList& f, const CardList& t) override {
        five = f;
        two = t;
    }
    void DecideResult(const IPaigowScore&) override {}
    NiuNiuGameResult GameResult() const override { return NN_GAME_RESULT_NONE; }
    float PayoutRatio() const override { return 1; }
    std::string PatternString() const override { return "back " + N(five); }
    std::string TwoCardPatternString() const override { return "front " + N(two); }
    void MakeBestHand(const CardList&) override {}
    // 42 and -1 lie outside the hand; the panel must skip them instead of indexing with them,
    // leaving only positions 5 and 6 marked.
    std::vector<int32_t> GetTwoCardIndexes() const override { return {5, 6, 42, -1}; }
    // The sizes are checked before the ace, so a split such as three and four cards is illegal
    // whatever it holds.
    bool IsValid() const override {
        if (five.size() != 5 || two.size() != 2) return false;
        for (const CardPtr& c : two)
            if (c->Rank == CR_ACE) return false;
        return true;
    }
    CardList TwoCards() const override { return two; }
    CardList FiveCards() const override { return five; }
};

struct ScriptedFactory final : HandScoreFactory {
    std::unique_ptr<IPaigowScore> MakePaigowScore() const override {
        return std::make_unique<ScriptedPaigow>();
    }
};

// Installs the scripted factory for its own lifetime. The destructor uninstalls it before
// m_factory is destroyed, so no dangling pointer stays behind and later tests start without a
// rule.
class PaigowRules {
public:
    PaigowRules() { HandScoreFactory::Install(&m_factory); }
    ~PaigowRules() { HandScoreFactory::Install(nullptr); }

private:
    ScriptedFactory m_factory;
};

TEST(LocalPlayerUI, PaigowPlaysOnlyALegalSetAndAlwaysSendsTheFrontHandAsTheTwoCards) {
    // Declared before the scenes so that the rule outlives each panel that may ask for it.
    PaigowRules rules;
    struct Case {
        std::vector<int> select;
        bool playable;
    };
    // Selecting positions 0 to 4 leaves 9H 8D as the front hand, the same set as selecting 5 and
    // 6. Selecting 0 and 6 puts AS in front, which the scripted rule forbids.
    const Case cases[] = {
        {{5, 6}, true},           // the front hand selected
        {{0, 1, 2, 3, 4}, true},  // the back hand selected
        {{0, 6}, false},          // the front hand would hold the ace
        {{1, 2, 3}, false},       // not five and two
    };
    for (const Case& c : cases) {
        PanelScene s(GameletType::PAIGOW);
        LocalPlayerUI& ui = *s.cards;
        ASSERT_EQ(ui.PokerCards.size(), 7u);
        ui.ShowCards(H("AS 2H 3D 4C 5S 9H 8D"));
        EXPECT_EQ(ui.IsHintCard, (std::vector<bool>{false, false, false, false, false, true, true}));
        for (int i : c.select) ui.ToggleCards(i);
        EXPECT_EQ(ui.PlayButton->IsClickable(), c.playable) << c.select.size();
        // The pattern texts depend only on a five and two split, so they also appear for the
        // illegal set with the ace in front.
        if (c.select.size() == 2 || c.select.size() == 5) {
            EXPECT_EQ(ui.PatternText->text.substr(0, 4), "back");
            EXPECT_EQ(ui.TwoCardPatternText->text.substr(0, 5), "front");
        } else {
            EXPECT_FALSE(Visible(ui.PatternText));
        }
        ui.PlayCard();
        ASSERT_EQ(s.table->plays.size(), c.playable ? 1u : 0u);
        if (c.playable) {
            EXPECT_EQ(N(s.table->plays[0].selected), N(H("9H 8D")));
            EXPECT_EQ(N(s.table->plays[0].nonSelected), N(H("AS 2H 3D 4C 5S")));
        }
    }
}

// With no factory installed there is nothing to judge a set, so even a proper five and two split
// stays unplayable and no hint is marked.
TEST(LocalPlayerUI, WithoutAPaigowRuleNoSetCanBePlayed) {
    PanelScene s(GameletType::PAIGOW);
    LocalPlayerUI& ui = *s.cards;
    ui.ShowCards(H("AS 2H 3D 4C 5S 9H 8D"));
    EXPECT_EQ(ui.IsHintCard, std::vector<bool>(7, false));
    ui.ToggleCards(5);
    ui.ToggleCards(6);
    EXPECT_FALSE(ui.PlayButton->IsClickable());
}

// A slow table: the last-seconds vibration and the count-down sound come 3 s before the play-card
// time-out, and not at all once the user has played.
TEST(LocalPlayerUI, TurnCuesFollowThePlayCardTimeOut) {
    for (bool playsEarly : {false, true}) {
        PanelScene s;
        s.config->VibrateLastSeconds = true;
        s.config->PlayGameSound = true;
        s.table->playTimeout = 20;
        s.cards->ShowCards(H("10S KH QD 5C 4S"));
        // The cue is due at 20 - 3 = 17 s; this stops just before it and the next run goes just
        // past it.
        s.Run(16.8f);
        EXPECT_EQ(s.Vibrations(), 0);
        if (playsEarly) {
            s.cards->ToggleCards(0);
            s.cards->ToggleCards(1);
            s.cards->PlayCard();
        }
        s.Run(0.5f);
        EXPECT_EQ(s.Vibrations(), playsEarly ? 0 : 1);
        // The sound is started when the cards are shown, with its delay, so the log holds one
        // start in both runs.
        ASSERT_EQ(s.CountDownDelays().size(), 1u);
        EXPECT_DOUBLE_EQ(s.CountDownDelays()[0], 17);
    }
}

}  // namespace
