// The hand view's rules: its cards, the score of each game kind, and the result, ratio and signs that
// settlement multiplies the stake with.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/HandScoreFactory.h"
#include "engine/IBJ21Score.h"
#include "engine/IPaigowScore.h"
#include "tests/cards/CardNotation.h"
#include "tests/engine/PlayerHandScene.h"

namespace {

using engine_test::HandScene;

// Scores whose decisions a test scripts: the result comes from the dealer's score (its `dealerSays`),
// the ratio from the score itself, so the table below can pair any result with any two ratios.
struct ScriptedBj21 final : IBJ21Score {
    CardList cards;
    NiuNiuGameResult result = NN_GAME_RESULT_NONE;
    // Set on the dealer's score, not the player's: DecideResult copies it from the dealer into the
    // player's own result.
    NiuNiuGameResult dealerSays = NN_GAME_RESULT_NONE;
    float ratio = 1;
    void SetCards(const CardList& c) override { cards = c; }
    void DecideResult(const IBJ21Score& dealer) override {
        // The cast is unchecked, so both hands must have got their scores from the scripted
        // factory.
        result = static_cast<const ScriptedBj21&>(dealer).dealerSays;
    }
    NiuNiuGameResult GameResult() const override { return result; }
    float PayoutRatio() const override { return ratio; }
    // Reports how many cards the score was last given, which lets a test see whether it followed a
    // change of hand.
    std::string PatternString() const override { return std::to_string(cards.size()) + " cards"; }
};

struct ScriptedPaigow final : IPaigowScore {
    CardList five, two;
    // Counts calls to BuildHand and is not lowered anywhere, so an unchanged count shows that the
    // set was left alone.
    int builds = 0;
    NiuNiuGameResult result = NN_GAME_RESULT_NONE;
    NiuNiuGameResult dealerSays = NN_GAME_RESULT_NONE;
    float ratio = 1;
    void BuildHand(const CardList& f, const CardList& t) override {
        five = f;
        two = t;
        ++builds;
    }
    void DecideResult(const IPaigowScore& dealer) override {
        result = static_cast<const ScriptedPaigow&>(dealer).dealerSays;
    }
    NiuNiuGameResult GameResult() const override { return result; }
    float PayoutRatio() const override { return ratio; }
    std::string PatternString() const override { return "back " + N(five); }
    std::string TwoCardPatternString() const override { return "front " + N(two); }
};

// Each call makes a new score that the caller owns, so two hands do not share a script.
struct ScriptedFactory final : HandScoreFactory {
    std::unique_ptr<IBJ21Score> MakeBj21Score() const override { return std::make_unique<ScriptedBj21>(); }
    std::unique_ptr<IPaigowScore> MakePaigowScore() const override {
        return std::make_unique<ScriptedPaigow>();
    }
};

// Keeps the scripted factory installed for the length of a scope. Declare it before the scene, so
// the factory is in place when hands are made and is still there while the scene is torn down.
class ScriptedRules {
public:
    ScriptedRules() { HandScoreFactory::Install(&m_factory); }
    // Runs before m_factory is destroyed, so the installed pointer does not outlive the object it
    // points to.
    ~ScriptedRules() { HandScoreFactory::Install(nullptr); }

private:
    ScriptedFactory m_factory;
};

struct Decision {
    NiuNiuGameResult result;
    float ratio;
    // The signs give the direction of payment for each side: 1 receives, -1 pays and 0 is a tie. A
    // dealer win at ratio 5 therefore has -1 for the player and 1 for the dealer.
    int64_t playerSign, dealerSign;
};

Decision Decide(PlayerHand& player, PlayerHand& dealer) {
    // Starts from zeros, so a ratio that the decision failed to write would show up as 0 instead
    // of passing for the neutral 1.
    Decision d{};
    d.result = player.DecideResult(dealer, d.ratio, d.playerSign, d.dealerSign);
    return d;
}

// Deals the cards, shows the player's split when one is given, and scores both hands as settlement
// does (or leaves the scoring to the decision).
Decision Settle(HandScene& s, const std::string& playerCards, const std::string& selected,
                const std::string& dealerCards, bool scoreFirst = true) {
    PlayerHand* player = s.MakeHand("Player");
    PlayerHand* dealer = s.MakeHand("Dealer");
    player->SetCards(H(playerCards));
    dealer->SetCards(H(dealerCards));
    // The shown split is scored first. The CheckScore below must then keep that score and not
    // replace it with the best split of the same cards.
    if (!selected.empty()) {
        player->SplitShowCards("test", H(selected), nullptr);
        player->DecideScore();
    }
    // When this is skipped, a hand without a score has to be scored inside DecideResult itself.
    if (scoreFirst) {
        dealer->CheckScore();
        player->CheckScore();
    }
    return Decide(*player, *dealer);
}

TEST(PlayerHandRules, CardsKeepWhatFitsAndABadValueShowsTheBack) {
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand");
    // Seven cards for a five-card hand: the first five stay in order, and the last two are
    // dropped.
    hand->SetCards(H("AS 2H 3D 4C 5S 6H 7D"));
    EXPECT_EQ(hand->CardCount(), 5);
    EXPECT_EQ(N(hand->Cards()), "AS 2H 3D 4C 5S");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(hand->anchorCards[i]->IndexOnHand, i);

    // Values from a peer that name no card: suit 15 rank 15 (wire 1515), rank 1, suit 0 with a rank.
    CardList bad = H("KS KH");
    bad.push_back(Card::FromServerValue(1515));
    bad.push_back(Card::FromServerValue(101));
    // A null entry is treated like an unknown value.
    bad.push_back(nullptr);
    hand->SetCards(bad);
    // Cards that cannot be read keep their places as unknowns and are not removed, so the count
    // still matches what was dealt.
    EXPECT_EQ(N(hand->Cards()), "KS KH XX XX XX");
    for (int i = 2; i < 5; ++i) EXPECT_EQ(hand->anchorCards[i]->FaceText(), "back") << i;
}

TEST(PlayerHandRules, NiuNiuResultsRatiosAndSigns) {
    struct Case {
        const char* name;
        const char* player;
        const char* selected;  // the split the player showed; "" for none
        const char* dealer;
        // The ratio comes from the winning hand: a 2 pays once, a 7 twice, niu-niu (10 + K + Q and
        // 5 + 5) three times and five pictures five times. A tie is always 1 with both signs 0.
        Decision expected;
    };
    const Case cases[] = {
        {"same pattern and point tie",
         "10S 5H 5D 3C 4S",
         "",
         "10H 5C 5S 3D 4H",
         {NN_GAME_RESULT_TIE, 1, 0, 0}},
        {"ultimate niu-niu dealer takes five times",
         "10S 5H 5D 3C 4S",
         "",
         "KS KH QD JC JS",
         {NN_GAME_RESULT_DEALER_WIN, 5, -1, 1}},
        {"niu-niu player is paid three times",
         "10S KH QD 5C 5S",
         "",
         "2S 3H 4D 6C 9S",
         {NN_GAME_RESULT_PLAYER_WIN, 3, 1, -1}},
        {"big point dealer takes twice",
         "10S 5H 5D 2C 3S",
         "",
         "10H 5C 5S 3D 4H",
         {NN_GAME_RESULT_DEALER_WIN, 2, -1, 1}},
        // K-Q-J / 2-5 would be a big point 7; the player chose 2, 5 and K as the three cards.
        {"the split as shown, not the best one",
         "KS QH JD 2C 5S",
         "2C 5S KS",
         "10H 5C 5S AD AH",
         {NN_GAME_RESULT_DEALER_WIN, 1, -1, 1}},
        {"without a shown split the best one",
         "KS QH JD 2C 5S",
         "",
         "10H 5C 5S 3D 3H",
         {NN_GAME_RESULT_PLAYER_WIN, 2, 1, -1}},
        {"two selected cards are the two-card group",
         "KS QH JD 2C 5S",
         "2C 5S",
         "10H 5C 5S 3D 3H",
         {NN_GAME_RESULT_PLAYER_WIN, 2, 1, -1}},
    };
    for (const Case& c : cases) {
        // Every case runs with the scores made beforehand and again with them left to the
        // decision; both ways must agree.
        for (bool scoreFirst : {true, false}) {
            const std::string name = std::string(c.name) + (scoreFirst ? "" : ", scored by the decision");
            HandScene s;
            const Decision d = Settle(s, c.player, c.selected, c.dealer, scoreFirst);
            EXPECT_EQ(d.result, c.expected.result) << name;
            EXPECT_FLOAT_EQ(d.ratio, c.expected.ratio) << name;
            EXPECT_EQ(d.playerSign, c.expected.playerSign) << name;
            EXPECT_EQ(d.dealerSign, c.expected.dealerSign) << name;
        }
    }
}

TEST(PlayerHandRules, KindsWithoutARuleDecideNothing) {
    // Baccarat, the Texas kind and no kind never score here; blackjack and pai gow decide nothing
    // until the games install their rules.
    for (GameletType kind : {GameletType::BACCARAT, GameletType::TEXAS_HOLDEM, GameletType::NONE,
                             GameletType::BJ21, GameletType::PAIGOW}) {
        // No scripted rules are installed in this test, so blackjack and pai gow run with whatever
        // the hand uses by default.
        HandScene s;
        PlayerHand* player = s.MakeHand("Player", 5, 5, kind);
        PlayerHand* dealer = s.MakeHand("Dealer", 5, 5, kind);
        player->SetCards(H("10S KH QD 5C 5S"));
        dealer->SetCards(H("2S 3H 4D 6C 9S"));
        // Even a shown split must not make these kinds produce a score.
        player->SplitShowCards("test", H("5C 5S"), nullptr);
        player->CheckScore();
        dealer->CheckScore();
        const Decision d = Decide(*player, *dealer);
        EXPECT_EQ(d.result, NN_GAME_RESULT_NONE) << GameletTypeName(kind);
        EXPECT_FLOAT_EQ(d.ratio, 1) << GameletTypeName(kind);
        // An undecided hand leaves both signs at 1, unlike a tie, which sets them to 0. The signs
        // alone therefore do not say that someone won; the result has to be looked at as well.
        EXPECT_EQ(d.playerSign, 1) << GameletTypeName(kind);
        EXPECT_EQ(d.dealerSign, 1) << GameletTypeName(kind);
        EXPECT_EQ(player->PatternString(), "") << GameletTypeName(kind);
        EXPECT_FLOAT_EQ(player->PayoutRatio(), 1) << GameletTypeName(kind);
    }
}

TEST(PlayerHandRules, BlackjackAndPaigowRatiosAndSignsPerResult) {
    struct Case {
        GameletType kind;
        NiuNiuGameResult result;
        // The two differ wherever it matters which one is used. In the SP21 loss the dealer's 1.5
        // must be ignored and the bet lost once, while in pai gow the dealer's 7 replaces the
        // player's 3.
        float playerRatio, dealerRatio;
        Decision expected;
    };
    const Case cases[] = {
        // blackjack: a win pays the player's ratio, a loss costs the bet once
        {GameletType::BJ21, NN_GAME_RESULT_PLAYER_WIN, 1.5f, 1, {NN_GAME_RESULT_PLAYER_WIN, 1.5f, 1, -1}},
        {GameletType::SP21, NN_GAME_RESULT_DEALER_WIN, 1, 1.5f, {NN_GAME_RESULT_DEALER_WIN, 1, -1, 1}},
        {GameletType::PT21, NN_GAME_RESULT_TIE, 1.5f, 1.5f, {NN_GAME_RESULT_TIE, 1, 0, 0}},
        {GameletType::BJ21, NN_GAME_RESULT_NONE, 1.5f, 1, {NN_GAME_RESULT_NONE, 1, 1, 1}},
        // pai gow: the winner's back hand sets the ratio
        {GameletType::PAIGOW, NN_GAME_RESULT_PLAYER_WIN, 3, 7, {NN_GAME_RESULT_PLAYER_WIN, 3, 1, -1}},
        {GameletType::PAIGOW, NN_GAME_RESULT_DEALER_WIN, 3, 7, {NN_GAME_RESULT_DEALER_WIN, 7, -1, 1}},
        {GameletType::PAIGOW, NN_GAME_RESULT_TIE, 3, 7, {NN_GAME_RESULT_TIE, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(GameletTypeName(c.kind)) + " result " + std::to_string(c.result);
        // Must come before the hands are made and their scores fetched, because the casts below
        // rely on scripted scores.
        ScriptedRules rules;
        HandScene s;
        PlayerHand* player = s.MakeHand("Player", 7, 7, c.kind);
        PlayerHand* dealer = s.MakeHand("Dealer", 7, 7, c.kind);
        if (c.kind == GameletType::PAIGOW) {
            auto& mine = static_cast<ScriptedPaigow&>(player->PaigowScore());
            auto& theirs = static_cast<ScriptedPaigow&>(dealer->PaigowScore());
            mine.ratio = c.playerRatio;
            theirs.ratio = c.dealerRatio;
            // The player's hand asks the dealer's score for the outcome, so the script goes on
            // this side.
            theirs.dealerSays = c.result;
        } else {
            auto& mine = static_cast<ScriptedBj21&>(player->Bj21Score());
            auto& theirs = static_cast<ScriptedBj21&>(dealer->Bj21Score());
            mine.ratio = c.playerRatio;
            theirs.ratio = c.dealerRatio;
            theirs.dealerSays = c.result;
        }
        // No cards are dealt: ratio and signs follow from the scripted result alone.
        const Decision d = Decide(*player, *dealer);
        EXPECT_EQ(d.result, c.expected.result) << name;
        EXPECT_FLOAT_EQ(d.ratio, c.expected.ratio) << name;
        EXPECT_EQ(d.playerSign, c.expected.playerSign) << name;
        EXPECT_EQ(d.dealerSign, c.expected.dealerSign) << name;
    }
}

TEST(PlayerHandRules, BlackjackScoreFollowsTheCurrentCards) {
    ScriptedRules rules;
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand", 6, 0, GameletType::BJ21);
    hand->SetCards(H("AS KH"));
    // Nobody calls CheckScore here, so asking for the pattern must itself reflect the cards just
    // set, both now and after the third card.
    EXPECT_EQ(hand->PatternString(), "2 cards");
    hand->SetCards(H("AS KH 5D"));  // a hit
    EXPECT_EQ(hand->PatternString(), "3 cards");
    EXPECT_EQ(N(static_cast<ScriptedBj21&>(hand->Bj21Score()).cards), "AS KH 5D");
}

TEST(PlayerHandRules, PaigowSetIsBuiltFromAFiveAndTwoSplitOnly) {
    ScriptedRules rules;
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand", 7, 7, GameletType::PAIGOW);
    hand->TwoCardStartIndex = 5;
    hand->SetCards(H("2S 5H 8D JC QS KH AD"));
    // Held across both splits below, so the count and the groups are read from the same score
    // object each time.
    auto& set = static_cast<ScriptedPaigow&>(hand->PaigowScore());

    // Naming the two-card group leaves the other five, in dealt order, as the back hand; the named
    // pair keeps the order it was given in.
    hand->SplitShowCards("test", H("KH QS"), nullptr);  // the front hand selected
    hand->DecideScore();
    EXPECT_EQ(set.builds, 1);
    EXPECT_EQ(N(set.five), "2S 5H 8D JC AD");
    EXPECT_EQ(N(set.two), "KH QS");

    hand->SplitShowCards("test", H("2S 5H 8D JC"), nullptr);  // 4 + 3: the set stays
    hand->DecideScore();
    // Neither scoring call may rebuild from a 4 + 3 split, so the set from the valid split is
    // still the one in place.
    hand->CheckScore();
    EXPECT_EQ(set.builds, 1);
    EXPECT_EQ(N(set.two), "KH QS");
}

// A seat's score and set belong to its own round: a hand whose split was not shown in this round is
// scored on its own cards, never on what the seat (possibly another player) held before.
TEST(PlayerHandRules, AResetHandIsNeverSettledWithTheLastRoundsScore) {
    HandScene s;
    PlayerHand* player = s.MakeHand("Player");
    PlayerHand* dealer = s.MakeHand("Dealer");

    player->SetCards(H("10S KH QD 5C 5S"));
    player->SplitShowCards("round 1", H("10S KH QD"), nullptr);
    // 10 + K + Q makes 30, and the two fives make ten, so this round ends with a niu-niu that
    // would be tempting to carry over.
    ASSERT_EQ(player->DecideScore()->Pattern(), NIU_PATTERN_NIUNIU);
    player->PlaceBet(10, 100);

    // Clears the score, the bet and the shown split together. If the split stayed, the next round
    // would be grouped by cards this hand no longer holds.
    player->Reset();
    EXPECT_FALSE(player->Score().has_value());
    EXPECT_EQ(player->GetBetChip().RealBetAmount(), 0);
    EXPECT_TRUE(player->SelectedCards().empty());

    player->SetCards(H("2S 3H 4D 6C 9S"));   // no niu in any split; no split shown this round
    dealer->SetCards(H("10H 5D 5H AC AD"));  // small point 2
    dealer->CheckScore();
    player->CheckScore();
    ASSERT_TRUE(player->Score().has_value());
    EXPECT_EQ(player->Score()->Pattern(), NIU_PATTERN_HIGHCARD);
    const Decision d = Decide(*player, *dealer);
    // The dealer's 10 + 5 + 5 with two aces is only a 2, so the old niu-niu would have won here;
    // losing proves that the new cards were scored.
    EXPECT_EQ(d.result, NN_GAME_RESULT_DEALER_WIN);
    EXPECT_EQ(d.playerSign, -1);
}

TEST(PlayerHandRules, AResetPaigowHandBuildsNoSetFromTheLastRoundsSplit) {
    ScriptedRules rules;
    HandScene s;
    PlayerHand* hand = s.MakeHand("Hand", 7, 7, GameletType::PAIGOW);
    hand->SetCards(H("2S 5H 8D JC QS KH AD"));
    hand->SplitShowCards("round 1", H("KH QS"), nullptr);
    hand->DecideScore();
    // Shows that the first round really built a set, without which the zero below would prove
    // nothing.
    ASSERT_EQ(static_cast<ScriptedPaigow&>(hand->PaigowScore()).builds, 1);

    hand->Reset();
    hand->SetCards(H("3S 4H 9D 10C JS QH KD"));
    // No split has been shown since the reset, so there is no five and two to build from.
    hand->CheckScore();
    // Fetched again after the reset. The count is back to 0 although nothing lowers it, so this is
    // a new score object, and a reference taken before Reset must not be used.
    auto& set = static_cast<ScriptedPaigow&>(hand->PaigowScore());
    EXPECT_EQ(set.builds, 0);
    EXPECT_TRUE(set.five.empty());
}

}  // namespace
