/*
 * Checks how a VORN_Player travels as a keyed table and how it moves chips, places bets and plays
 * cards. Records are written by Serialize, altered key by key and read back, either into a new
 * object or into an existing one that must stay unchanged on failure. Betting and playing run
 * against a RecordingGame whose settings the tests change and whose call list they compare, while
 * ExtraGame carries a BJ21Hand inside the record. Every test constructs a TestPlayer before it
 * touches a player, and the tests that depend on random draws install a scripted source through
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/GameServerBase.h"
#include "games/blackjack/BJ21Hand.h"
#include "platform/core/Random.h"
#include "platform/core/Value.h"
#include "platform/realtime/RoomMember.h"
#include "rooms/VORN_Player.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::Table;
using platform::Value;
using platform::ValueType;

// The table game as the record sees it: it writes down every bet and play it is told of.
class RecordingGame : public platform::Cloneable<RecordingGame, GameServerBase> {
public:
    std::vector<std::string> calls;
    // The tests lean on these defaults: seat 7 is refused because there are 6 seats, an automatic
    // bet is raised to minBet, and the time-out tests probe just below and exactly at 10 and 15.
    int32_t seats = 6;
    int64_t minBet = 100;
    int64_t maxBet = 100000;
    int32_t betTimeout = 10;
    // Stands for the chips of the richest other player, whoever asks. The bot bet test changes it
    // between cases to move the ceiling on the bet.
    int64_t richest = 0;
    int32_t playTimeout = 15;
    int32_t GetTimeoutForPlayCard() const override { return playTimeout; }
    GameletType kind = GameletType::NIU_NIU;
    GameletType GetGameletType() const override { return kind; }
    int32_t SeatCount() const override { return seats; }
    int64_t GetMinBet() const override { return minBet; }
    int64_t GetMaxBet() const override { return maxBet; }
    int32_t GetTimeoutForBet() const override { return betTimeout; }
    int64_t GetOtherPlayerMaxChips(const VORN_Player&) const override { return richest; }
    // Logs the arguments in order as one line: seat, bet amount, unit amount, target. A bet of 5
    // units of 10 from seat 2 becomes "PlaceBet 2 5 10 0", so amount and unit stay separate here
    // and are not multiplied.
    void PlaceBet(int32_t seatNo, int64_t betAmount, int64_t unitAmount, int32_t betTarget) override {
        calls.push_back("PlaceBet " + std::to_string(seatNo) + " " + std::to_string(betAmount) + " " +
                        std::to_string(unitAmount) + " " + std::to_string(betTarget));
    }
    // Logs the seat and the size of the full hand. The other two card lists are left out of the
    // log, so a test that cares about the chosen cards must look at the player's own groups.
    void PlayCards(int32_t seatNo, const CardList& cards, const CardList&, const CardList&) override {
        calls.push_back("PlayCards " + std::to_string(seatNo) + " " + std::to_string(cards.size()));
    }
};

// A table game that keeps a blackjack record on each player.
class ExtraGame : public platform::Cloneable<ExtraGame, GameServerBase> {
public:
    std::optional<Value> Serialize(const VORN_Player& player) override {
        return Value(player.SerializeExtData());
    }
    // Tells absent data from damaged data. Null data, or a table without the blackjack key, is
    // accepted and leaves the player without a hand; any other non-table, or a key whose value is
    // not a table, returns false, which makes the whole player record fail.
    bool Deserialize(const Value& data, VORN_Player& player) override {
        const Table* t = data.AsTable();
        if (!t) return data.IsNull();
        const Table* hand = t->GetTable(BJ21Hand::KEY);
        if (!hand) return !t->Has(BJ21Hand::KEY);
        // The hand starts with a bet of 0 as a blank to be filled from the table, so values found
        // after reading must come from the record and not from the constructor.
        return player.DeserializeExtData(*hand, BJ21Hand::KEY, std::make_shared<BJ21Hand>(0));
    }
};

// Builds cards from their numeric form. The last two digits are the rank, so 113, 212 and 311 are
// a king, a queen and a jack of different suits.
CardList Hand(std::vector<int32_t> values) {
    return Card::FromValues(values);
}

// A record with a distinct value in every transmitted field.
VORN_Player FullRecord() {
    VORN_Player p;
    p.Id = "u1";
    p.Nickname = "Ann";
    p.CreditedRoundId = "20240305100000_3";
    // Larger than 32 bits can hold, so a round trip that narrows the balance anywhere would be
    // noticed.
    p.m_AccountChipAmount = 5'000'000'000;
    p.PictureIndex = 3;
    p.PictureUrl = "https://example.invalid/a.png";
    p.UseBuiltInPicture = true;
    p.IsNpc = true;
    p.PlayRoundCount = 7;
    p.LockSeatNo = 2;
    p.BringInChipAmount = 1000;
    p.BringInSeatNo = 3;
    p.AutoRefillEachRound = true;
    p.AutoRefillOnZero = true;
    p.RefillFromAmount = 10;
    p.RefillToAmount = 20;
    p.RefillAccuAmount = 30;
    p.ChipAmount = 900;
    p.IsReadyToPlay = true;
    p.IsPlaying = true;
    p.IsLeaving = true;
    p.IsChipCompensated = true;
    p.SeatNo = 3;
    p.FirstHandCards = Hand({114, 213});
    // A count of 2 makes index 1 valid and gives the second hand a meaning. The spoiled records
    // later rely on this pair, for example when index 2 must be refused.
    p.HandCount = 2;
    p.HandIndex = 1;
    p.SecondHandCards = Hand({310});
    p.IsCloseCards = true;
    p.SelectedCards = Hand({114});
    p.NonSelectedCards = Hand({213});
    p.betThinkingTime = 1.5f;
    p.DoneBet = true;
    p.playThinkingTime = 2.5f;
    p.DonePlay = true;
    p.DoneCheckPlay = true;
    p.LastWinAmount = -40;
    p.LastBet = 50;
    p.LastBetAmount = 5;
    p.LastBetUnitAmount = 10;
    // Puts 200 on target 2. Without an entry here the book would be written as null, and the
    // expected Table type for "tb" would not match.
    p.m_PlayerTargetBets.PlaceBet(2, 200);
    p.DoneSplitCard = true;
    p.DoneShowCard = true;
    p.NetWinAmount = 60;
    p.RealBetAmount = 70;
    return p;
}

struct KeyType {
    const char* key;
    ValueType type;
};

// The 44 keys in writing order with their exact wire types, and the round the chips hold the results
// of last.
const std::vector<KeyType> kRecordKeys = {
    {"d", ValueType::String},  {"m", ValueType::String},   {"ac", ValueType::Int64},
    {"p", ValueType::Int32},   {"r", ValueType::String},   {"u", ValueType::Bool},
    {"n", ValueType::Bool},    {"rc", ValueType::Int32},   {"ls", ValueType::Int32},
    {"bc", ValueType::Int64},  {"bs", ValueType::Int32},   {"br1", ValueType::Bool},
    {"br2", ValueType::Bool},  {"rf", ValueType::Int64},   {"rt", ValueType::Int64},
    {"ra", ValueType::Int64},  {"c", ValueType::Int64},    {"rp", ValueType::Bool},
    {"pl", ValueType::Bool},   {"v", ValueType::Bool},     {"cc", ValueType::Bool},
    {"sn", ValueType::Int32},  {"hd", ValueType::Array},   {"hc", ValueType::Int32},
    {"hi", ValueType::Int32},  {"hd2", ValueType::Array},  {"ccs", ValueType::Bool},
    {"hds", ValueType::Array}, {"hdns", ValueType::Array}, {"bt", ValueType::Float32},
    {"db", ValueType::Bool},   {"pt", ValueType::Float32}, {"dp", ValueType::Bool},
    {"dcp", ValueType::Bool},  {"lw", ValueType::Int64},   {"lb", ValueType::Int64},
    {"lba", ValueType::Int64}, {"lbu", ValueType::Int64},  {"tb", ValueType::Table},
    {"dsp", ValueType::Bool},  {"dsh", ValueType::Bool},   {"nwa", ValueType::Int64},
    {"rba", ValueType::Int64}, {"ge", ValueType::Null},    {"crr", ValueType::String},
};

// Uses no game object, which is why "ge" is expected to be Null. Position and type are both
// compared, so a reordered key or an int32 in place of an int64 fails even when the values would
// still read correctly.
TEST(PlayerRecordTest, RoundTripsAllKeysInOrderWithExactTypes) {
    testing_support::TestPlayer tp;
    VORN_Player src = FullRecord();
    Table rec = VORN_Player::Serialize(nullptr, src);

    // Must be an ASSERT: the loop below indexes the entries by the expected count and would run
    // past the end of a shorter record.
    ASSERT_EQ(rec.Size(), kRecordKeys.size());
    for (size_t i = 0; i < kRecordKeys.size(); ++i) {
        SCOPED_TRACE(kRecordKeys[i].key);
        EXPECT_EQ(rec.Entries()[i].key, platform::Key(kRecordKeys[i].key));
        EXPECT_EQ(rec.Entries()[i].value.Type(), kRecordKeys[i].type);
    }

    auto back = VORN_Player::Deserialize(nullptr, rec, nullptr);
    ASSERT_TRUE(back);
    // Writing the copy again and comparing tables covers every transmitted field at once. The
    // checks that follow pin down a few values directly, because a mistake made the same way in
    // writing and reading would cancel out here.
    EXPECT_EQ(VORN_Player::Serialize(nullptr, *back), rec);
    EXPECT_EQ(back->m_AccountChipAmount, 5'000'000'000);
    EXPECT_EQ(back->GetPlayerTargetBets().GetBet(2), 200);
    EXPECT_EQ(Card::ToValues(back->SecondHandCards), (std::vector<int32_t>{310}));
    EXPECT_EQ(*back->PictureUrl, "https://example.invalid/a.png");
}

TEST(PlayerRecordTest, EmptyBookIsWrittenAsNoneAndReadsEmpty) {
    testing_support::TestPlayer tp;
    VORN_Player src;
    Table rec = VORN_Player::Serialize(nullptr, src);
    EXPECT_TRUE(rec.Get("tb").IsNull());
    EXPECT_TRUE(rec.Get("r").IsNull());
    auto back = VORN_Player::Deserialize(nullptr, rec, nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->GetPlayerTargetBets().TargetBets().empty());
    EXPECT_FALSE(back->PictureUrl);
}

// Without "hc" the reader leaves the count, index and second hand of the target as they were, so
// index 1 and card 405 survive. "hi" and "hd2" may be missing here, yet in a record that does have
// "hc" the next test expects their absence to be refused.
TEST(PlayerRecordTest, MissingHandCountKeepsTheSecondHand) {
    testing_support::TestPlayer tp;
    Table rec = VORN_Player::Serialize(nullptr, FullRecord());
    rec.Remove("hc");
    rec.Remove("hi");
    rec.Remove("hd2");
    auto target = std::make_shared<VORN_Player>();
    target->HandCount = 2;
    target->HandIndex = 1;
    target->SecondHandCards = Hand({405});
    ASSERT_TRUE(VORN_Player::Deserialize(nullptr, rec, target));
    EXPECT_EQ(target->HandIndex, 1);
    EXPECT_EQ(Card::ToValues(target->SecondHandCards), (std::vector<int32_t>{405}));
}

// Each case spoils one key of a good record; the record must be dropped whole.
TEST(PlayerRecordTest, BadRecordIsDroppedWhole) {
    testing_support::TestPlayer tp;
    struct Case {
        const char* key;
        bool remove;
        Value value;
    };
    std::vector<Case> cases;
    // Each of these 36 keys yields two cases, one with the key removed and one with the string "x"
    // in its place. "hi" and "hd2" belong here because the good record contains "hc".
    const char* required[] = {"ac", "p",   "u",  "n",  "rc",  "ls",  "bc",  "bs",  "br1", "br2", "rf", "rt",
                              "ra", "c",   "rp", "pl", "v",   "cc",  "sn",  "hd",  "hds", "bt",  "db", "pt",
                              "dp", "dcp", "lw", "lb", "lba", "lbu", "dsp", "dsh", "nwa", "rba", "hi", "hd2"};
    for (const char* k : required) {
        cases.push_back({k, true, Value()});
        cases.push_back({k, false, Value(std::string("x"))});
    }
    // Wrong types of optional keys, and values that would become a bad seat, index or size.
    std::vector<std::pair<const char*, Value>> spoiled = {
        {"d", Value(int32_t{5})},
        {"r", Value(int32_t{5})},
        {"hc", Value(std::string("2"))},
        {"ccs", Value(int32_t{1})},
        {"hdns", Value(std::string("x"))},
        {"tb", Value(int32_t{1})},
        {"tb", Value(Table{{"x", int64_t{5}}})},
        {"ge", Value(int32_t{1})},
        {"ac", Value(int32_t{5})},  // int32 where int64 is written
        {"bt", Value(double{1.5})},
        {"bt", Value(-1.0f)},
        {"p", Value(int32_t{-2})},
        {"p", Value(int32_t{10002})},
        {"sn", Value(int32_t{-1})},
        {"sn", Value(int32_t{7})},  // above the table's seat count
        {"ls", Value(int32_t{99})},
        {"bs", Value(int32_t{-3})},
        {"hc", Value(int32_t{3})},
        {"hc", Value(int32_t{0})},
        {"hi", Value(int32_t{2})},
        {"hi", Value(int32_t{-1})},
        {"hd", Value::FromInt32s({114, 1515})},
        {"hds", Value(platform::Array{Value(int64_t{114})})},
        {"hd2", Value::FromInt32s(std::vector<int32_t>(65, 114))},
    };
    for (auto& [k, v] : spoiled) cases.push_back({k, false, v});

    RecordingGame game;
    const Table good = VORN_Player::Serialize(nullptr, FullRecord());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.remove ? " missing" : " spoiled"));
        // A fresh copy for each case keeps one spoiled key from leaking into the next case and
        // hiding a check that no longer works.
        Table rec = good;
        if (c.remove)
            rec.Remove(c.key);
        else
            rec.Set(c.key, c.value);
        // The target holds values that differ from the incoming record, so a reader that assigns
        // fields before it has checked them all would show up in the comparison with the earlier
        // state.
        auto target = std::make_shared<VORN_Player>();
        target->Id = "old";
        target->ChipAmount = 12;
        target->FirstHandCards = Hand({402});
        const Table before = VORN_Player::Serialize(nullptr, *target);
        EXPECT_FALSE(VORN_Player::Deserialize(&game, rec, target));
        EXPECT_EQ(VORN_Player::Serialize(nullptr, *target), before);
    }
    // The good record itself reads.
    EXPECT_TRUE(VORN_Player::Deserialize(&game, good, nullptr));
}

// The member's own id "u9" and name "Nick" win over "d" and "m" in the profile, while balance,
// picture index and picture flag are taken from the profile. Reading "d" instead would let a
// client appear as another user.
TEST(PlayerRecordTest, ProfileTrustsOnlyTheVerifiedId) {
    testing_support::TestPlayer tp;
    Table profile{{"d", "victim"},
                  {"m", "ignored"},
                  {"ac", int64_t{77}},
                  {"p", int32_t{4}},
                  {"r", "https://example.invalid/p.png"},
                  {"u", true},
                  {"n", false}};
    auto member = std::make_shared<platform::realtime::RoomMember>(3, "Nick", "u9", profile, false, false);
    VORN_Player p(member);
    EXPECT_EQ(p.Id, "u9");
    EXPECT_EQ(p.Nickname, "Nick");
    EXPECT_EQ(p.m_AccountChipAmount, 77);
    EXPECT_EQ(p.PictureIndex, 4);
    EXPECT_TRUE(p.UseBuiltInPicture);
    EXPECT_EQ(VORN_Player::GetPlayerId(member), "u9");

    // A record bound to this member that claims another user is not taken.
    auto bound = std::make_shared<VORN_Player>(member);
    VORN_Player other;
    other.Id = "victim";
    EXPECT_FALSE(VORN_Player::Deserialize(nullptr, VORN_Player::Serialize(nullptr, other), bound));
    EXPECT_EQ(bound->Id, "u9");
    // The same kind of record is accepted once its id matches the bound member, which shows that
    // the mismatch caused the refusal above.
    other.Id = "u9";
    other.ChipAmount = 500;
    EXPECT_TRUE(VORN_Player::Deserialize(nullptr, VORN_Player::Serialize(nullptr, other), bound));
    EXPECT_EQ(bound->ChipAmount, 500);

    // Wrongly typed profile values read as neutral values.
    auto odd = std::make_shared<platform::realtime::RoomMember>(
        4, "Odd", "u8", Table{{"ac", "x"}, {"p", true}, {"r", int32_t{1}}}, false, false);
    VORN_Player q(odd);
    EXPECT_EQ(q.m_AccountChipAmount, 0);
    EXPECT_EQ(q.PictureIndex, 0);
    EXPECT_FALSE(q.PictureUrl);
    // An index of the right type but out of range also falls back to 0. In a transmitted record a
    // negative index such as -2 is refused instead.
    auto farIndex = std::make_shared<platform::realtime::RoomMember>(
        5, "Far", "u7", Table{{"p", int32_t{-50}}}, false, false);
    EXPECT_EQ(VORN_Player(farIndex).PictureIndex, 0);
}

// The cost of a main bet is amount times unit. 20 x 10 = 200 exceeds the 100 chips, so nothing
// changes and the game hears nothing; 5 x 10 = 50 fits, leaves 50 and sets LastBet to 50.
TEST(PlayerRecordTest, UncoveredMainBetIsRefusedAndNotAnnounced) {
    testing_support::TestPlayer tp;
    RecordingGame game;
    VORN_Player p;
    p.GameServer = &game;
    p.SeatNo = 2;
    p.ChipAmount = 100;
    EXPECT_FALSE(p.PlaceBet(20, 10, 0, false));
    EXPECT_FALSE(p.DoneBet);
    EXPECT_EQ(p.ChipAmount, 100);
    EXPECT_TRUE(game.calls.empty());

    EXPECT_TRUE(p.PlaceBet(5, 10, 0, false));
    EXPECT_TRUE(p.DoneBet);
    EXPECT_EQ(p.ChipAmount, 50);
    EXPECT_EQ(p.LastBet, 50);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"PlaceBet 2 5 10 0"}));

    // After the bet is done a second one changes and sends nothing.
    EXPECT_FALSE(p.PlaceBet(1, 10, 0, false));
    EXPECT_EQ(p.ChipAmount, 50);
    EXPECT_EQ(game.calls.size(), 1u);
}

// A target bet states the new total for the target, and the chips pay the difference. With 200
// already placed, going to 400 costs 200 and fails with 100 chips, while going to 300 costs 100
// and leaves 0. Passing true as the last argument leaves DoneBet unset, so more bets can follow.
TEST(PlayerRecordTest, TargetBetIsTakenOnlyWhenTheChipsCoverTheRaise) {
    testing_support::TestPlayer tp;
    VORN_Player p;
    p.m_PlayerTargetBets.PlaceBet(1, 200);
    p.ChipAmount = 100;
    EXPECT_FALSE(p.PlaceBet(400, 1, 1, true));
    EXPECT_EQ(p.ChipAmount, 100);
    EXPECT_EQ(p.m_PlayerTargetBets.GetBet(1), 200);
    EXPECT_TRUE(p.PlaceBet(300, 1, 1, true));
    EXPECT_EQ(p.ChipAmount, 0);
    EXPECT_EQ(p.m_PlayerTargetBets.GetTotalBet(), 300);
    EXPECT_EQ(p.LastBet, 300);
    EXPECT_FALSE(p.DoneBet);
}

TEST(PlayerRecordTest, ChipMovementsOfTheOtherBets) {
    testing_support::TestPlayer tp;
    VORN_Player p;
    p.ChipAmount = 100;
    ASSERT_TRUE(p.PlaceBet(3, 10, 0, true));  // 70 left, 30 staked
    // Doubling takes another 30, giving 40 chips and a stake of 60.
    EXPECT_TRUE(p.DoubleBet());
    EXPECT_EQ(p.ChipAmount, 40);
    EXPECT_EQ(p.LastBet, 60);
    // Insurance costs 15, half of the 30 staked before doubling.
    EXPECT_TRUE(p.InsureBet());
    EXPECT_EQ(p.ChipAmount, 25);
    // Surrender brings 15 chips back, and the rollback after it returns the 60 in LastBet: 40 + 60
    // = 100.
    p.SurrenderBet();
    EXPECT_EQ(p.ChipAmount, 40);
    p.RollbackBet();
    EXPECT_EQ(p.ChipAmount, 100);
    EXPECT_EQ(p.LastBet, 0);
    // The chips grow by the sum of both arguments, -10 + 30 = 20, but the first alone is kept as
    // LastWinAmount.
    p.WinLoseBet(-10, 30);
    EXPECT_EQ(p.ChipAmount, 120);
    EXPECT_EQ(p.LastWinAmount, -10);
    EXPECT_FALSE(p.PlaceSideBet(200, 1));
    // A side bet also costs amount times unit: 20 x 5 = 100 out of 120.
    EXPECT_TRUE(p.PlaceSideBet(20, 5));
    EXPECT_EQ(p.ChipAmount, 20);
}

// The selection may hold either group. With two cards selected the remaining three form the other
// group; with three selected TwoCards returns the rest.
TEST(PlayerRecordTest, GroupsAndPlayOnce) {
    testing_support::TestPlayer tp;
    RecordingGame game;
    VORN_Player p;
    p.GameServer = &game;
    p.SeatNo = 1;
    p.FirstHandCards = Hand({114, 213, 312, 411, 110});
    p.SelectedCards = Hand({114, 213});
    EXPECT_EQ(Card::ToValues(p.TwoCards()), (std::vector<int32_t>{114, 213}));
    EXPECT_EQ(Card::ToValues(p.ThreeCards()), (std::vector<int32_t>{312, 411, 110}));
    p.SelectedCards = Hand({114, 213, 312});
    EXPECT_EQ(Card::ToValues(p.TwoCards()), (std::vector<int32_t>{411, 110}));

    p.PlayCards(p.FirstHandCards, Hand({411, 110}), Hand({114, 213, 312}), false);
    // The first play has set DonePlay, so this one must neither replace the selection nor reach
    // the game; the log still holds a single entry.
    p.PlayCards(p.FirstHandCards, Hand({114}), {}, false);
    EXPECT_TRUE(p.DonePlay);
    EXPECT_TRUE(p.DoneCheckPlay);
    EXPECT_EQ(Card::ToValues(p.SelectedCards), (std::vector<int32_t>{411, 110}));
    EXPECT_EQ(game.calls, (std::vector<std::string>{"PlayCards 1 5"}));
}

TEST(PlayerRecordTest, BotBetBuildsOnTheLastGame) {
    testing_support::TestPlayer tp;
    // Every draw picks the fourth choice: the default built from the last game.
    tp->SetRandom(std::make_unique<platform::ScriptedRandom>(std::vector<double>{3}, true));
    struct Case {
        int64_t lastBet;
        int64_t lastWin;
        int64_t richest;
        int64_t expected;
    };
    // A loss halves the last bet and a win doubles it: 3000 gives 1500, 600 gives 1200. Half of
    // 2002 is 1001 and is trimmed to 1000. With no last bet the minimum of 100 applies. A nonzero
    // richest caps the bet slightly above that player's chips, 950 giving 960 and 1050 giving
    // 1100, while a bet of 500 below the cap stays as it is.
    const std::vector<Case> cases = {
        {2001, -1, 0, 1000},   {2002, -1, 0, 1000}, {3000, -1, 0, 1500}, {600, 1, 0, 1200},
        {500, 1, 0, 1000},     {700, 0, 0, 700},    {0, 0, 0, 100},      {5000, 0, 950, 960},
        {5000, 0, 1050, 1100}, {500, 0, 950, 500},
    };
    RecordingGame game;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lastBet) + "/" + std::to_string(c.lastWin) + "/" +
                     std::to_string(c.richest));
        game.richest = c.richest;
        VORN_Player bot;
        bot.GameServer = &game;
        bot.IsNpc = true;
        // Far more than any expected bet, so the bot's own chips do not limit the result.
        bot.ChipAmount = 100000;
        bot.LastBet = c.lastBet;
        bot.LastWinAmount = c.lastWin;
        EXPECT_EQ(bot.GetNpcBetAmount(), c.expected);
    }
}

TEST(PlayerRecordTest, UserAutoBetAtTheTimeOut) {
    testing_support::TestPlayer tp;
    struct Case {
        int64_t chips;
        int64_t lastBet;
        int64_t expected;
    };
    // With 80 chips the player goes all in although the minimum is 100. A last bet of 50 is raised
    // to that minimum, and 300 is repeated because the chips cover it.
    for (const auto& c : std::vector<Case>{{80, 0, 80}, {150, 50, 100}, {1000, 300, 300}}) {
        SCOPED_TRACE(c.chips);
        RecordingGame game;
        VORN_Player p;
        p.GameServer = &game;
        p.SeatNo = 1;
        p.ChipAmount = c.chips;
        p.LastBet = c.lastBet;
        p.CheckBet(9.0f);
        EXPECT_FALSE(p.DoneBet);
        p.CheckBet(10.0f);
        EXPECT_TRUE(p.DoneBet);
        EXPECT_EQ(p.LastBet, c.expected);
        EXPECT_EQ(p.ChipAmount, c.chips - c.expected);
    }
}

TEST(PlayerRecordTest, BlackjackRecordTravelsInTheGameExtra) {
    testing_support::TestPlayer tp;
    auto hand = std::make_shared<BJ21Hand>(25);
    hand->firstCards = Hand({108, 208});
    // The split gives the second hand its own bet of 25, and the double then raises the first from
    // 25 to 50. Insurance is still half of the initial 25, cut down to 12, so doubling beforehand
    // does not make it dearer.
    hand->DoSplit();
    hand->splitCards = Hand({308});
    hand->DoDouble();
    hand->DoInsure(true);
    hand->DoInsure(false);  // only the first decision counts
    hand->DoneCheckInsure = true;
    EXPECT_EQ(hand->m_betAmount, 50);
    EXPECT_EQ(hand->m_betAmount2, 25);
    EXPECT_EQ(hand->m_insuAmount, 12);

    auto keys = hand->Serialize();
    ASSERT_TRUE(keys);
    const std::vector<std::string> order = {"iba", "hc",  "hi",  "ba",  "ba2",  "wa", "wa2", "ia", "iwa",
                                            "id1", "id2", "is1", "is2", "isur", "di", "fc",  "sc"};
    ASSERT_EQ(keys->Size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(keys->Entries()[i].key, platform::Key(order[i]));

    ExtraGame game;
    VORN_Player src;
    src.SetExtData(BJ21Hand::KEY, hand);
    Table rec = VORN_Player::Serialize(&game, src);
    auto back = VORN_Player::Deserialize(&game, rec, nullptr);
    ASSERT_TRUE(back);
    auto read = std::dynamic_pointer_cast<BJ21Hand>(back->GetExtData(BJ21Hand::KEY));
    ASSERT_TRUE(read);
    EXPECT_NE(read, hand);
    EXPECT_EQ(read->Serialize(), hand->Serialize());
    // The flag was set on the source but is not among the written keys, so it comes back unset.
    EXPECT_FALSE(read->DoneCheckInsure);

    // A spoiled blackjack record drops the whole player record, and a bad hand index is refused.
    for (const char* k : {"wa2", "fc", "hi"}) {
        SCOPED_TRACE(k);
        Table bad = rec;
        // The tables are copied out level by level, so the changed inner table has to be set back
        // into "ge", and that into the record, for the change to count.
        Table extra = *bad.GetTable("ge");
        Table inner = *extra.GetTable(BJ21Hand::KEY);
        if (std::string(k) == "hi")
            inner.Set(k, int32_t{3});
        else
            inner.Remove(k);
        extra.Set(BJ21Hand::KEY, inner);
        bad.Set("ge", extra);
        auto target = std::make_shared<VORN_Player>();
        target->ChipAmount = 5;
        EXPECT_FALSE(VORN_Player::Deserialize(&game, bad, target));
        EXPECT_EQ(target->ChipAmount, 5);
        EXPECT_FALSE(target->GetExtData(BJ21Hand::KEY));
        // Reads the same damaged table directly to show that the hand itself is left untouched on
        // failure, with its initial bet still 7.
        BJ21Hand h(7);
        EXPECT_FALSE(h.Deserialize(inner));
        EXPECT_EQ(h.m_initBetAmount, 7);
    }
}

// The game's limit of 15 decides for a user: nothing happens at 14, and at 15 the five cards are
// split into groups of two and three and played once. After that no elapsed time allows another
// check.
TEST(PlayerRecordTest, AutomaticPlayAtTheTimeOut) {
    testing_support::TestPlayer tp;
    RecordingGame game;
    VORN_Player p;
    p.GameServer = &game;
    p.SeatNo = 2;
    p.FirstHandCards = Hand({113, 212, 311, 405, 104});  // K Q J: niu 9 with 5 + 4
    EXPECT_FALSE(p.AllowCheckPlay(14.0f));
    p.CheckPlay(14.0f);
    EXPECT_FALSE(p.DonePlay);
    p.CheckPlay(15.0f);
    EXPECT_TRUE(p.DonePlay);
    EXPECT_EQ(p.SelectedCards.size(), 2u);
    EXPECT_EQ(p.NonSelectedCards.size(), 3u);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"PlayCards 2 5"}));
    EXPECT_FALSE(p.AllowCheckPlay(100.0f));

    VORN_Player bot;
    bot.IsNpc = true;
    // A bot goes by its own thinking time, which works here without a game. A leaving player may
    // be played at once, and a user with no game has no limit to reach, so even 1000 is not
    // enough.
    bot.PlayThinkingTime(2.0f);
    EXPECT_FALSE(bot.AllowCheckPlay(1.0f));
    EXPECT_TRUE(bot.AllowCheckPlay(2.0f));
    VORN_Player leaving;
    leaving.IsLeaving = true;
    EXPECT_TRUE(leaving.AllowCheckPlay(0.0f));
    VORN_Player unbound;
    EXPECT_FALSE(unbound.AllowCheckPlay(1000.0f));
}

// Starts from a fully filled record so that each cleared field had something to lose. The draw of
// 0.5 scales the game's limits, giving 0.5 x 10 = 5 for betting and 0.5 x 15 = 7.5 for playing;
// baccarat uses a fixed range for betting instead.
TEST(PlayerRecordTest, NewGameResetsTheRoundAndDrawsBotTimes) {
    testing_support::TestPlayer tp;
    tp->SetRandom(std::make_unique<platform::ScriptedRandom>(std::vector<double>{0.5}, true));
    RecordingGame game;
    VORN_Player bot = FullRecord();
    bot.SetExtData(BJ21Hand::KEY, std::make_shared<BJ21Hand>(10));
    bot.NewGame(&game);
    EXPECT_EQ(bot.GameServer, &game);
    EXPECT_TRUE(bot.FirstHandCards.empty());
    EXPECT_TRUE(bot.SecondHandCards.empty());
    EXPECT_TRUE(bot.SelectedCards.empty());
    EXPECT_EQ(bot.HandCount, 1);
    EXPECT_EQ(bot.HandIndex, 0);
    EXPECT_FALSE(bot.DoneBet || bot.DonePlay || bot.DoneCheckPlay || bot.DoneSplitCard || bot.DoneShowCard ||
                 bot.IsCloseCards);
    EXPECT_TRUE(bot.extData.empty());
    EXPECT_TRUE(bot.GetPlayerTargetBets().TargetBets().empty());
    EXPECT_EQ(bot.NetWinAmount, 0);
    EXPECT_EQ(bot.RealBetAmount, 0);
    EXPECT_EQ(bot.LastBet, 50);  // the bots' next bet builds on it
    EXPECT_FLOAT_EQ(bot.BetThinkingTime(), 0.5f * 10);
    EXPECT_FLOAT_EQ(bot.PlayThinkingTime(), 0.5f * 15);
    game.kind = GameletType::BACCARAT;
    bot.NewGame(&game);
    EXPECT_FLOAT_EQ(bot.BetThinkingTime(), 1.5f);  // the scripted draw, clamped into 1.5..4.5
}

TEST(PlayerRecordTest, LocalPlayerIsCachedUntilCleared) {
    testing_support::TestPlayer tp;
    // Holding this pointer keeps the first player alive after the clear, so the new one cannot
    // land at the same address and the inequality below is reliable.
    auto a = VORN_Player::LocalPlayer();
    EXPECT_EQ(VORN_Player::LocalPlayer(), a);
    VORN_Player::ClearLocalPlayer();
    EXPECT_NE(VORN_Player::LocalPlayer(), a);
    EXPECT_FALSE(VORN_Player::LocalPlayer()->IsNpc);
}

}  // namespace
