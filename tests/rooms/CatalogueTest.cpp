/*
 * Checks how catalogue text becomes table rows, and how a row becomes the config whose names,
 * timeouts and JSON text the game uses. Small CSV texts go through the reader one at a time, with
 * the rows and the problem text compared together. The authored assets go through the full load,
 * which fills one list per table kind and gathers the problems of all four files. The config tests
 * then set fields by hand or convert a row, and compare the text or number that comes out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/core/TextAsset.h"
#include "platform/core/Random.h"
#include "platform/runtime/SystemInfo.h"
#include "rooms/DefaultGameTables.h"
#include "rooms/GameTableConfig.h"
#include "rooms/GameTableInfo.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

namespace {

// The root comes from a compile-time macro that has to expand to a string literal, so the build
// must define it for this test.
const std::filesystem::path kAssets = std::filesystem::path(VORN_SOURCE_DIR) / "assets";

// Sixteen column names without a line end, so a test can append the five rounds columns before it
// adds the "\n".
const char* kHeader =
    "room_en,room_cn,room_tw,minbet,maxbet,minbring,maxbring,seconds,vip,idprefix,open,used,npc,visible,"
    "minplayer,maxplayer";

// A valid row, with the cells after "maxbring" given.
std::string Row(const std::string& tail = "15,NO,X1,40,12,YES,YES,2,4") {
    // Seven cells are fixed here, so a tail needs nine more to fill the sixteen columns. No line
    // end is added, which lets the rounds tests append further cells to the same row.
    return "Hall,厅,廳,100,1000,2000,20000," + tail;
}

// Loads the four texts but parses none of them. The row lists are filled by LoadCsv, so a test can
// swap one text in between.
DefaultGameTables Authored() {
    DefaultGameTables tables;
    tables.OneOnOneTableCsv = TextAsset::Load(DefaultGameTables::kOneOnOneFile, kAssets);
    tables.MultiplayerTableCsv = TextAsset::Load(DefaultGameTables::kMultiplayerFile, kAssets);
    tables.SideBetTableCsv = TextAsset::Load(DefaultGameTables::kSideBetFile, kAssets);
    tables.RoundsTableCsv = TextAsset::Load(DefaultGameTables::kRoundsFile, kAssets);
    return tables;
}

// Reads one catalogue text of the given kind; the problem, if any, goes to `problem`.
std::vector<GameTableInfo> Read(const std::string& text, GAME_TABLE_TYPE type,
                                std::string* problem = nullptr) {
    std::vector<GameTableInfo> rows;
    // The rows are returned even when there is a problem, so a test can see what was kept before
    // the bad row. "t.csv" is the file name that the expected messages begin with.
    std::string p = DefaultGameTables::ReadTables(TextAsset("t.csv", text), type, rows);
    if (problem) *problem = p;
    return rows;
}

// Records the ranges asked of it and answers with the lowest or the highest value.
class EdgeRandom : public platform::RandomSource {
public:
    bool high = false;
    std::vector<std::pair<int, int>> asked;
    int Range(int min, int maxExclusive) override {
        asked.emplace_back(min, maxExclusive);
        // The upper bound is exclusive, so the highest answer is one below it: for the range 1 to
        // 10000 this gives 1 or 9999.
        return high ? maxExclusive - 1 : min;
    }
};

}  // namespace

TEST(Catalogue, TheAuthoredFilesLoadWithTheirSeatsSpeedsAndVipTables) {
    testing_support::TestPlayer tp;
    DefaultGameTables tables = Authored();
    DefaultGameTables::LoadResult result = tables.LoadCsv();
    // front() would be undefined on an empty list, but gtest evaluates the streamed part only when
    // the expectation has failed, and then the list has an entry.
    EXPECT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_EQ(tables.OneOnOneTables.size(), 10u);
    EXPECT_EQ(tables.MultiplayerTables.size(), 10u);
    EXPECT_EQ(tables.SideBetTables.size(), 6u);
    EXPECT_EQ(tables.RoundsTables.size(), 7u);
    // The sum over the four files: 10 + 10 + 6 + 7. Adding or removing an authored row means
    // changing its file's count and this total.
    EXPECT_EQ(result.loaded, 33);

    const struct {
        GAME_TABLE_TYPE type;
        int seats;
    } kinds[] = {{GAME_TABLE_TYPE::ONE_ON_ONE, 2},
                 {GAME_TABLE_TYPE::MULTIPLAYERS, 4},
                 {GAME_TABLE_TYPE::SIDE_BET, 2},
                 {GAME_TABLE_TYPE::ROUNDS, 4}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind.type));
        const std::vector<GameTableInfo>& rows = *tables.TablesOf(kind.type);
        // The counters and the last bet start afresh for each kind, so a fast table of one kind
        // can't stand in for a missing one in another.
        int vip = 0, fast = 0, slow = 0;
        int64_t lastMinBet = 0;
        for (const GameTableInfo& r : rows) {
            SCOPED_TRACE(r.TableNameEN);
            EXPECT_EQ(r.GameTableType, kind.type);
            EXPECT_EQ(r.MaxGamePlayerCount, kind.seats);
            EXPECT_GE(r.MinGamePlayerCount, 2);
            EXPECT_LE(r.MinGamePlayerCount, r.MaxGamePlayerCount);
            EXPECT_FALSE(r.TableNameEN.empty() || r.TableNameCN.empty() || r.TableNameTW.empty());
            // bets and bring-ins grow table by table, and a bring-in covers the largest bet twice
            EXPECT_GT(r.MinBet, 0);
            EXPECT_LE(r.MinBet, r.MaxBet);
            EXPECT_GE(r.MinBringInChips, 2 * r.MaxBet);
            EXPECT_LE(r.MinBringInChips, r.MaxBringInChips);
            // Compares neighbours in file order. Two tables with the same smallest bet pass; a
            // drop from one row to the next fails.
            EXPECT_GE(r.MinBet, lastMinBet);
            lastMinBet = r.MinBet;
            EXPECT_GT(r.CountDownSeconds, 0);
            EXPECT_GE(r.RoomCount, r.RoomUsedCount);
            EXPECT_GT(r.RoomUsedCount, 0);
            EXPECT_EQ(r.MaxRandomUsedCount, r.RoomUsedCount);
            if (kind.type == GAME_TABLE_TYPE::ROUNDS) {
                EXPECT_GT(r.EntryFee, 0);
                EXPECT_GT(r.Rounds, 0);
                EXPECT_GT(r.RoundChips, r.MaxBet);
                EXPECT_GT(r.PrizeRatio, 0);
                EXPECT_LE(r.PrizeRatio, 100);
                // Multiplying before dividing matters in whole numbers: 5000 * 4 * 90 / 100 is
                // 18000, while 90 / 100 taken first would be 0. The prize cell in the file has to
                // agree with the fee, seats and ratio beside it.
                EXPECT_EQ(r.Prize, r.EntryFee * r.MaxGamePlayerCount * r.PrizeRatio / 100);
            } else {
                EXPECT_EQ(r.EntryFee, 0);
                EXPECT_EQ(r.RoundChips, 0);
            }
            // Hidden rows must pass the checks above but don't count below, so this line has to
            // stay after those checks.
            if (!r.IsVisible) continue;
            vip += r.IsVipOnly;
            fast += r.IsFastSpeed();
            slow += !r.IsFastSpeed();
        }
        // Among its visible tables, each kind needs at least one VIP, one fast and one slow table.
        EXPECT_GE(vip, 1);
        EXPECT_GE(fast, 1);
        EXPECT_GE(slow, 1);
    }
}

TEST(Catalogue, FlagsAreTrueOnlyForTheTextYes) {
    // The match is exact and case-sensitive. CSV quotes come off first, so a quoted YES is true,
    // and an empty cell is simply false.
    const struct {
        const char* cell;
        bool value;
    } cases[] = {{"YES", true}, {"yes", false}, {"Yes", false}, {"Y", false},
                 {"1", false},  {"NO", false},  {"", false},    {"\"YES\"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::string cell = c.cell;
        auto rows =
            Read(std::string(kHeader) + "\n" + Row("15," + cell + ",X1,40,12," + cell + "," + cell + ",2,4"),
                 GAME_TABLE_TYPE::MULTIPLAYERS);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].IsVipOnly, c.value);
        EXPECT_EQ(rows[0].IsNpc, c.value);
        EXPECT_EQ(rows[0].IsVisible, c.value);
    }
}

TEST(Catalogue, ACountDownBelowTenMakesTheTableFast) {
    testing_support::TestPlayer tp;
    // 9 and 10 sit on either side of the limit. Zero counts as fast too; it is not treated as "no
    // limit given".
    const struct {
        const char* seconds;
        bool fast;
    } cases[] = {{"9", true}, {"10", false}, {"1", true}, {"30", false}, {"0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto rows =
            Read(std::string(kHeader) + "\n" + Row(std::string(c.seconds) + ",NO,X1,40,12,YES,YES,2,4"),
                 GAME_TABLE_TYPE::ONE_ON_ONE);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].IsFastSpeed(), c.fast);
        // The speed has to survive the step from row to config, because the room type name is
        // built from the config's own flag.
        GameTableConfig config = GameTableConfig::FromTableInfo(rows[0]);
        EXPECT_EQ(config.IsFastSpeed, c.fast);
        config.NetworkRoomName = "NN_Hall";
        // The name joins the network name, the letter of the table type and the speed. "B" comes
        // from the row having been read as ONE_ON_ONE.
        EXPECT_EQ(config.RoomTypeName(), std::string("NN_Hall_B_") + (c.fast ? "Fast" : "Slow"));
    }
}

TEST(Catalogue, RoundsColumnsAreReadOnlyWithAnEntryFee) {
    std::string problem;
    // The header has no entry_fee column here, so a ROUNDS table without the rounds data is valid
    // and its five rounds fields stay 0.
    auto without = Read(std::string(kHeader) + "\n" + Row(), GAME_TABLE_TYPE::ROUNDS, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without[0].GameTableType, GAME_TABLE_TYPE::ROUNDS);
    EXPECT_EQ(without[0].EntryFee, 0);
    EXPECT_EQ(without[0].Prize, 0);
    EXPECT_EQ(without[0].PrizeRatio, 0);
    EXPECT_EQ(without[0].Rounds, 0);
    EXPECT_EQ(without[0].RoundChips, 0);

    // The five names extend the header line and the five values extend the row, in the same order.
    // The figures agree with each other: a fee of 5000 from 4 seats at 90 percent gives 18000.
    auto with = Read(std::string(kHeader) + ",entry_fee,prize,prize_ratio,rounds,chips\n" + Row() +
                         ",5000,18000,90,12,3000000000",
                     GAME_TABLE_TYPE::ROUNDS, &problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(with.size(), 1u);
    EXPECT_EQ(with[0].EntryFee, 5000);
    EXPECT_EQ(with[0].Prize, 18000);
    EXPECT_EQ(with[0].PrizeRatio, 90);
    EXPECT_EQ(with[0].Rounds, 12);
    EXPECT_EQ(with[0].RoundChips, 3000000000);  // a 64-bit field takes it whole
}

// Reading stops at the first bad cell: earlier rows are kept, the bad row is dropped and later
// ones are not read. A bad row between two good ones therefore leaves 1. Row numbers count data
// rows from 1, without the header, so even a column missing from the header is reported at row 1.
TEST(Catalogue, AMalformedRowStopsItsFileThereWithFileRowAndColumn) {
    const std::string good = Row();
    // Unlike kHeader this ends with a line end, so the rows follow it directly.
    const std::string rounds = std::string(kHeader) + ",entry_fee,prize,prize_ratio,rounds,chips\n";
    const struct {
        std::string text;
        size_t kept;
        std::string message;  // "" when the file reads through
    } cases[] = {
        {std::string(kHeader) + "\n" + good + "\n" + good, 2, ""},
        // a column missing from the header
        {"room_en,room_cn,room_tw,minbet,maxbet,minbring,maxbring,vip\n" + good, 0,
         "t.csv row 1: column \"seconds\" is missing"},
        // a short line lacks its last columns
        {std::string(kHeader) + "\n" + good + "\nHall,厅,廳,100,1000,2000,20000,15,NO,X1,40,12,YES,YES,2", 1,
         "t.csv row 2: column \"maxplayer\" is missing"},
        {std::string(kHeader) + "\n" + good +
             "\nHall,厅,廳,2.5,1000,2000,20000,15,NO,X1,40,12,YES,YES,2,4\n" + good,
         1, "t.csv row 2: column \"minbet\" value 2.5 is not a whole number"},
        {std::string(kHeader) + "\nHall,厅,廳,100,lots,2000,20000,15,NO,X1,40,12,YES,YES,2,4", 0,
         "t.csv row 1: column \"maxbet\" value \"lots\" is not a whole number"},
        // 2^32 + 10 would have kept its low 32 bits: a 10-second table
        {std::string(kHeader) + "\n" + Row("4294967306,NO,X1,40,12,YES,YES,2,4"), 0,
         "t.csv row 1: column \"seconds\" value 4294967306 does not fit a 32-bit number"},
        {std::string(kHeader) + "\n" + Row("15,NO,X1,-3000000000,12,YES,YES,2,4"), 0,
         "t.csv row 1: column \"open\" value -3000000000 does not fit a 32-bit number"},
        {std::string(kHeader) + "\n" + Row("15,NO,X1,40,12,YES,YES,2,2147483648"), 0,
         "t.csv row 1: column \"maxplayer\" value 2147483648 does not fit a 32-bit number"},
        {std::string(kHeader) + "\nHall,3.5,廳,100,1000,2000,20000,15,NO,X1,40,12,YES,YES,2,4", 0,
         "t.csv row 1: column \"room_cn\" value 3.5 is not a text"},
        // with "entry_fee" all five rounds columns must be there and whole
        {rounds + good + ",100,360,90,10,10000\n" + good + ",100,360,90,10", 1,
         "t.csv row 2: column \"chips\" is missing"},
        {rounds + good + ",100,360,90,1.5,10000", 0,
         "t.csv row 1: column \"rounds\" value 1.5 is not a whole number"},
        {rounds + good + ",100,360,9999999999,10,10000", 0,
         "t.csv row 1: column \"prize_ratio\" value 9999999999 does not fit a 32-bit number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        // Every case is read as ROUNDS. The header alone decides whether the five extra columns
        // are required, so the cases with the plain header never ask for them.
        auto rows = Read(c.text, GAME_TABLE_TYPE::ROUNDS, &problem);
        EXPECT_EQ(rows.size(), c.kept);
        EXPECT_EQ(problem, c.message);
    }
}

TEST(Catalogue, ATableNamedWithDigitsKeepsTheDigitsAsItsName) {
    // Name and prefix cells that look like whole numbers are taken as text, while the same digits
    // under minbet are a number. A fraction such as 3.5 in a name column is refused, as the
    // malformed rows above show.
    auto rows = Read(std::string(kHeader) + "\n2024,2024,2024,100,1000,2000,20000,15,NO,7,40,12,YES,YES,2,4",
                     GAME_TABLE_TYPE::MULTIPLAYERS);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].TableNameEN, "2024");
    EXPECT_EQ(rows[0].RoomIdPrefix, "7");
}

TEST(Catalogue, ABrokenFileIsReportedAndTheOtherFilesAreStillRead) {
    testing_support::TestPlayer tp;
    DefaultGameTables tables = Authored();
    // The first row is good and the second has "x" for its seconds, so one row survives. The name
    // given here is what the problem text starts with.
    tables.OneOnOneTableCsv = TextAsset("tables/one_on_one.csv", std::string(kHeader) + "\n" + Row() + "\n" +
                                                                     Row("x,NO,X1,40,12,YES,YES,2,2"));
    tables.SideBetTableCsv = TextAsset("tables/side_bet.csv", "");  // a missing asset: no rows
    testing_support::ExpectErrors expected("tables/one_on_one.csv row 2: column \"seconds\"");
    DefaultGameTables::LoadResult result = tables.LoadCsv();
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0],
              "tables/one_on_one.csv row 2: column \"seconds\" value \"x\" is not a whole number");
    EXPECT_EQ(tables.OneOnOneTables.size(), 1u);
    EXPECT_EQ(tables.MultiplayerTables.size(), 10u);
    EXPECT_TRUE(tables.SideBetTables.empty());
    EXPECT_EQ(tables.RoundsTables.size(), 7u);
    // 1 row kept from the broken file, 10 multiplayer, 0 side bet and 7 rounds. Rows read before a
    // problem count as loaded.
    EXPECT_EQ(result.loaded, 18);

    // a later call reads the assets again, replacing the rows
    tables.OneOnOneTableCsv = TextAsset::Load(DefaultGameTables::kOneOnOneFile, kAssets);
    // The side bet text is still empty and still raises no problem. The counts below would be 11
    // and 20 if a second load appended to the old rows.
    EXPECT_TRUE(tables.LoadCsv().problems.empty());
    EXPECT_EQ(tables.OneOnOneTables.size(), 10u);
    EXPECT_EQ(tables.MultiplayerTables.size(), 10u);
}

TEST(Catalogue, TheTableNameFollowsTheSystemLanguageZone) {
    testing_support::TestPlayer tp;
    GameTableInfo row;
    row.TableNameEN = "Gold";
    row.TableNameCN = "黄金场";
    row.TableNameTW = "黃金場";
    // Chinese without a stated script takes the traditional name, and languages other than the
    // Chinese ones fall back to English.
    const struct {
        platform::SystemLanguage language;
        const char* name;
    } cases[] = {{platform::SystemLanguage::Chinese, "黃金場"},
                 {platform::SystemLanguage::ChineseTraditional, "黃金場"},
                 {platform::SystemLanguage::ChineseSimplified, "黄金场"},
                 {platform::SystemLanguage::English, "Gold"},
                 {platform::SystemLanguage::Japanese, "Gold"},
                 {platform::SystemLanguage::Unknown, "Gold"}};
    for (const auto& c : cases) {
        tp->System().SetLanguage(c.language);
        EXPECT_EQ(row.TableName(), c.name) << platform::SystemLanguageName(c.language);
        // RoomName is a plain field filled at conversion, so a config is built anew after each
        // language change.
        EXPECT_EQ(GameTableConfig::FromTableInfo(row).RoomName, c.name);
    }
}

TEST(Catalogue, TableTypeNames) {
    const struct {
        int type;
        const char* name;
    } cases[] = {{0, "U"}, {1, "B"}, {2, "M"}, {3, "S"}, {4, "R"}, {5, "U"}, {-1, "U"}, {99, "U"}};
    for (const auto& c : cases) {
        GameTableConfig config;
        // The cast lets through numbers that name no table type. Those, like 0, have to give "U"
        // and not fail.
        config.TableType = static_cast<GAME_TABLE_TYPE>(c.type);
        EXPECT_EQ(config.TableTypeName(), c.name) << c.type;
    }
}

TEST(Catalogue, RoomNamesEndInANumberFromOneTo9999) {
    GameTableConfig config;
    config.NetworkRoomName = "BA_Gold";
    config.TableType = GAME_TABLE_TYPE::MULTIPLAYERS;
    config.IsFastSpeed = true;
    EXPECT_EQ(config.RoomTypeName(), "BA_Gold_M_Fast");

    EdgeRandom edges;
    EXPECT_EQ(config.RoomNameWithSpeedRandom(edges), "BA_Gold_M_Fast_1");
    edges.high = true;
    EXPECT_EQ(config.RoomNameWithSpeedRandom(edges), "BA_Gold_M_Fast_9999");
    // Two names made two requests, so each name costs exactly one draw. A second draw per name
    // would shift the sequence that a seed produces.
    ASSERT_EQ(edges.asked.size(), 2u);
    EXPECT_EQ(edges.asked[0], std::make_pair(1, 10000));

    // from the current Player's source: a fixed seed gives the same names, each a new draw
    auto names = [&](uint64_t seed) {
        platform::PlayerOptions o;
        o.randomSeed = seed;
        // The player is built inside the lambda, so each call starts its random sequence from the
        // seed again. That is why two runs with 42 can be compared.
        testing_support::TestPlayer tp(o);
        std::vector<std::string> out;
        for (int i = 0; i < 2000; ++i) out.push_back(config.RoomNameWithSpeedRandom());
        return out;
    };
    const std::vector<std::string> a = names(42);
    EXPECT_EQ(a, names(42));
    // The lists are compared whole: two seeds may well share a single name, but hardly 2000 in a
    // row.
    EXPECT_NE(a, names(43));
    for (const std::string& name : a) {
        // This must stop the test on a mismatch, because the next line cuts off 15 characters, the
        // length of "BA_Gold_M_Fast_", and std::stoi throws when no number follows.
        ASSERT_EQ(name.rfind("BA_Gold_M_Fast_", 0), 0u) << name;
        const int n = std::stoi(name.substr(15));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 9999);
    }
}

TEST(Catalogue, MaxTimeoutLeavesOutTheRecycleTime) {
    // Each of the four counted timeouts is the largest in at least one case. The recycle time
    // exceeds the others in several, such as 99 against 35, and must not win even when the rest
    // are 0.
    const struct {
        int bringIn, bet, play, sideBet, recycle, max;
    } cases[] = {{30, 15, 20, 20, 15, 30}, {15, 10, 10, 10, 40, 15}, {10, 20, 5, 10, 15, 20},
                 {10, 10, 25, 10, 15, 25}, {10, 10, 10, 35, 99, 35}, {0, 0, 0, 0, 7, 0}};
    for (const auto& c : cases) {
        GameTableConfig config;
        config.TimeoutForBringInChips = c.bringIn;
        config.TimeoutForBet = c.bet;
        config.TimeoutForPlayCard = c.play;
        config.TimeoutForSideBet = c.sideBet;
        config.TimeoutForRecycleCards = c.recycle;
        EXPECT_EQ(config.MaxTimeout(), c.max);
    }
}

TEST(Catalogue, AConfigsTextIsItsFieldsAsJsonInOrder) {
    GameTableConfig config;
    config.GameletType = GameletType::BACCARAT;
    config.TableType = GAME_TABLE_TYPE::ROUNDS;
    config.No = 3;
    // The quotes inside the name have to be escaped in the text, or the parse below would throw.
    config.RoomName = "Gold \"Cup\"";
    config.NetworkRoomName = "BA_Gold";
    // Too large for 32 bits, so a narrowed value would show up in the comparison at the end.
    config.MinBet = 10000000000;
    config.IsVipOnly = true;
    config.EntryFee = 5000;
    config.TimeoutForRecycleCards = 10;
    // ordered_json keeps the keys as they stand in the text. The default json type sorts them by
    // name, which would hide the order under test.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(config.ToString());
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    const std::vector<std::string> expected = {"GameletType",
                                               "TableType",
                                               "No",
                                               "RoomName",
                                               "NetworkRoomName",
                                               "MinBet",
                                               "MaxBet",
                                               "MinBringInChips",
                                               "MaxBringInChips",
                                               "IsVipOnly",
                                               "RoomCount",
                                               "RoomUsedCount",
                                               "RoomRandomUsedCount",
                                               "IsFastSpeed",
                                               "IsNpc",
                                               "MinGamePlayerCount",
                                               "MaxGamePlayerCount",
                                               "EntryFee",
                                               "Prize",
                                               "PrizeRatio",
                                               "Rounds",
                                               "RoundChips",
                                               "TimeoutForBringInChips",
                                               "TimeoutForBet",
                                               "TimeoutForPlayCard",
                                               "TimeoutForSideBet",
                                               "TimeoutForRecycleCards"};
    // Compares the whole list, so a field that is added, dropped, renamed or moved fails here and
    // the list above has to change with it.
    EXPECT_EQ(keys, expected);
    // Enums are written as their numbers, so renumbering either enum changes the text.
    EXPECT_EQ(j["GameletType"], 5);
    EXPECT_EQ(j["TableType"], 4);
    EXPECT_EQ(j["No"], 3);
    EXPECT_EQ(j["RoomName"], "Gold \"Cup\"");
    EXPECT_EQ(j["MinBet"], 10000000000);
    EXPECT_EQ(j["IsVipOnly"], true);
    EXPECT_EQ(j["EntryFee"], 5000);
    EXPECT_EQ(j["TimeoutForRecycleCards"], 10);
}
