#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "account/VORN_GameLogList.h"
#include "account/VORN_GameLogManager.h"
#include "account/VORN_GamePlayerLog.h"
#include "account/VORN_UserFile.h"
#include "foundation/core/DateTimeHelper.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "tests/account/AccountFixture.h"

namespace accounttest {
namespace {

using platform::DateTime;
using platform::TimeSpan;
using Json = nlohmann::json;
using LogPtr = VORN_GameLogList::LogPtr;

// The fixture's clock reads Tuesday 2024-03-05 10:00:00.
const DateTime kNow(2024, 3, 5, 10, 0, 0);

class GameLogTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        phone().user->MemberId = "m1";
    }

    static VORN_GameLogManager& Logs(Phone& p) { return *p.logs; }

    // The user's stored balance (what crediting changes) and the phone's copy of it.
    void SetBalance(Phone& p, int64_t amount) {
        ASSERT_TRUE(Put("/chip/u1/current", "{\"chips\":" + std::to_string(amount) + "}").Ok());
        platform::PlayerScope scope(p.player());
        p.user->ChipAmount = amount;
    }

    // Runs the lobby-entry pass of a phone and waits for its end.
    void EnterLobby(Phone& p) {
        platform::PlayerScope scope(p.player());
        std::optional<bool> done;
        p.logs->RefreshFileDb([&] { done = true; });
        ASSERT_TRUE(p.Wait(done));
        p.client().Flush();  // the clean-up writes are not awaited by the pass
    }
    // Saves the file at the end of the frame, as the table does after logging.
    void SaveFile(Phone& p) {
        platform::PlayerScope scope(p.player());
        p.logs->CommitDb(true);
        p.Frames(2);
    }
    std::vector<std::string> FileLines(Phone& p, const std::string& uid, const std::string& memberId) {
        platform::PlayerScope scope(p.player());
        auto lines = VORN_UserFile(memberId).ReadFileLines("gp" + VORN_FormatHelper::GetMd5({uid}) + ".txt");
        return lines.value_or(std::vector<std::string>{});
    }
    // A second device signed in as uid on the same backend.
    std::unique_ptr<Phone> SecondPhone(const std::string& uid, const std::string& memberId) {
        auto p = std::make_unique<Phone>(m_backend, "phone-b");
        EXPECT_TRUE(p->SignIn(uid).Ok());
        p->user->AccountType = AUTH_ACCOUNT_TYPE::GUEST;
        p->user->MemberId = memberId;
        return p;
    }
    // A connection signed in as uid.
    std::unique_ptr<Client> Writer(const std::string& uid) {
        auto c = std::make_unique<Client>(*m_backend);
        std::promise<Outcome> p;
        c->auth().SignInWithCustomToken(
            *m_backend->MintCustomToken(uid),
            [&](const Outcome& o, const platform::cloud::SignInResult&) { p.set_value(o); });
        EXPECT_TRUE(Await(p.get_future()).Ok());
        return c;
    }
    static std::string RecordJson(const std::string& gameId, int round, const std::string& player,
                                  int64_t bet, int64_t won) {
        return VORN_GamePlayerLog(kNow, gameId, round, player, bet, won).AsJsonString();
    }
};

TEST_F(GameLogTest, FileLineRoundTripsAndFailsItsCheckWhenEdited) {
    VORN_GamePlayerLog log(DateTime(2024, 3, 4, 23, 59, 58), "R20240304235000", 3, "u1", 200, -150);
    log.Commited = true;
    const std::string line = log.AsString();
    EXPECT_EQ(line, "20240304235958,R20240304235000,3,u1,200,-150,0,0,0,1,0," +
                        VORN_FormatHelper::GetMd5({"R20240304235000", "3", "u1", "200", "-150"}));
    VORN_GamePlayerLog back = VORN_GamePlayerLog::FromString(line);
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back.AsString(), line);
    EXPECT_EQ(back.LogTime, log.LogTime);
    EXPECT_TRUE(back.Commited);
    EXPECT_FALSE(back.IsDb);

    struct Case {
        const char* what;
        std::string line;
    };
    const std::string md5 = VORN_FormatHelper::GetMd5({"R20240304235000", "3", "u1", "200", "-150"});
    const std::vector<Case> cases = {
        {"net result edited", "20240304235958,R20240304235000,3,u1,200,150,0,0,0,1,0," + md5},
        {"player edited", "20240304235958,R20240304235000,3,u2,200,-150,0,0,0,1,0," + md5},
        {"11 fields", "20240304235958,R20240304235000,3,u1,200,-150,0,0,0,1," + md5},
        {"no round", "20240304235958,R20240304235000,0,u1,200,-150,0,0,0,1,0," +
                         VORN_FormatHelper::GetMd5({"R20240304235000", "0", "u1", "200", "-150"})},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(VORN_GamePlayerLog::FromString(c.line).IsValid()) << c.what;

    // In the file: the edited line is not credited and is gone after the pass.
    const std::string good = VORN_GamePlayerLog(kNow, "20240305090000", 1, "u1", 100, 500).AsString();
    {
        std::filesystem::create_directories(VORN_UserFile("m1").GetFolderPath());
        std::ofstream f(VORN_UserFile("m1").GetFolderPath() + "/gp" + VORN_FormatHelper::GetMd5({"u1"}) +
                        ".txt");
        f << good << "\n" << cases[0].line << "\n" << cases[2].line << "\n";
    }
    SetBalance(phone(), 1000);
    EnterLobby(phone());
    EXPECT_EQ(phone().user->ChipAmount, 1500);
    auto lines = FileLines(phone(), "u1", "m1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(VORN_GamePlayerLog::FromString(lines[0]).RoundKey(), "20240305090000_1");
    EXPECT_TRUE(VORN_GamePlayerLog::FromString(lines[0]).Commited);
}

TEST_F(GameLogTest, ARoundCreditedThroughTheDatabaseIsNotCreditedAgainOnAnotherDevice) {
    // Phone A logs the user's win; a table-mate (t1) uploads the same result into the user's log.
    Logs(phone()).AddLog(kNow, "20240305095000", 2, "u1", 100, 500);
    SaveFile(phone());
    auto t1 = Writer("t1");
    std::promise<Outcome> put;
    t1->database().SetRawJsonIfAbsent("/gamelog/u1/20240305095000_2-t1",
                                      RecordJson("20240305095000", 2, "u1", 100, 500),
                                      [&](const Outcome& o) { put.set_value(o); });
    ASSERT_TRUE(Await(put.get_future()).Ok());

    // The user enters the lobby on phone B first: credited there through the database.
    auto b = SecondPhone("u1", "m1");
    SetBalance(*b, 1000);
    EnterLobby(*b);
    EXPECT_EQ(b->user->ChipAmount, 1500);
    Json stored = Json::parse(Stored("/gamelog/u1"));
    EXPECT_EQ(stored.size(), 1u) << stored.dump();
    EXPECT_EQ(stored["20240305095000_2"]["c"], "1");

    // Then on phone A, whose own file still holds the round uncredited: the tombstone tells.
    {
        platform::PlayerScope scope(phone().player());
        SetBalance(phone(), 1500);
    }
    EnterLobby(phone());
    EXPECT_EQ(phone().user->ChipAmount, 1500);
    EXPECT_EQ(Logs(phone()).LastCredit().Count, 0);
    auto lines = FileLines(phone(), "u1", "m1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(VORN_GamePlayerLog::FromString(lines[0]).Commited);
}

// A record stored under its plain round key (before keys named their writer) is credited once and
// its node becomes the round's tombstone.
TEST_F(GameLogTest, ARecordUnderAPlainRoundKeyIsCreditedOnce) {
    ASSERT_TRUE(Put("/gamelog/u1/20240305090000_4", RecordJson("20240305090000", 4, "u1", 100, 60)).Ok());
    SetBalance(phone(), 1000);
    EnterLobby(phone());
    EnterLobby(phone());
    EXPECT_EQ(phone().user->ChipAmount, 1060);
    Json tomb = Json::parse(Stored("/gamelog/u1"));
    EXPECT_EQ(tomb.size(), 1u);
    EXPECT_EQ(tomb["20240305090000_4"]["c"], "1");
    EXPECT_FALSE(tomb["20240305090000_4"].contains("d"));
}

// Two tables that started in the same second give two results under one round key: both count, and
// each is credited once.
TEST_F(GameLogTest, TwoResultsUnderOneRoundKeyAreBothCreditedOnce) {
    auto b = SecondPhone("u1", "m1");
    {
        platform::PlayerScope scope(b->player());
        b->logs->AddLog(kNow, "20240305095000", 1, "u1", 100, -80);
        SetBalance(*b, 1000);
    }
    {
        platform::PlayerScope scope(phone().player());
        Logs(phone()).AddLog(kNow, "20240305095000", 1, "u1", 100, 300);
        SetBalance(phone(), 1000);
    }
    EnterLobby(phone());
    EnterLobby(*b);
    EnterLobby(phone());
    EnterLobby(*b);
    // One stored balance: the first phone credits +300, the second -80 on top of it.
    EXPECT_EQ(phone().user->ChipAmount, 1300);
    EXPECT_EQ(b->user->ChipAmount, 1220);
    EXPECT_EQ(Stored("/chip/u1/current/chips"), "1220");
    Json tomb = Json::parse(Stored("/gamelog/u1/20240305095000_1"));
    EXPECT_EQ(tomb["c"], "1");
    EXPECT_EQ(tomb["m"].size(), 2u) << tomb.dump();
}

// Another player's record from the same writer under a round key already taken by a different record
// goes under a fresh key; the same record again is simply done.
TEST_F(GameLogTest, AnUploadThatFindsItsKeyTakenTakesAFreshOne) {
    auto first = std::make_shared<VORN_GamePlayerLog>(kNow, "20240305095000", 1, "u2", 100, 50);
    auto second = std::make_shared<VORN_GamePlayerLog>(kNow, "20240305095000", 1, "u2", 100, -100);
    auto again = std::make_shared<VORN_GamePlayerLog>(*first);
    for (const auto& log : {first, second, again}) {
        std::optional<bool> ok;
        db().SaveGameLog(log, Into(ok));
        EXPECT_TRUE(phone().Wait(ok));
        EXPECT_TRUE(log->IsDb);
    }
    Json stored = Json::parse(StoredForPhone("/gamelog/u2/20240305095000_1-u1"));
    EXPECT_EQ(stored["w"], 50);
    stored = Json::parse(StoredForPhone("/gamelog/u2/20240305095000_1x2-u1"));
    EXPECT_EQ(stored["w"], -100);
}

TEST_F(GameLogTest, EachResultCountsForTheDayAndWeekItWasLogged) {
    auto log = [](const DateTime& t, int64_t won) {
        return std::make_shared<VORN_GamePlayerLog>(t, "20240101000000", 1, "u1", 100, won);
    };
    struct Case {
        const char* what;
        DateTime logged;
        DateTime credited;
        int64_t day, week;
    };
    // 2024-03-09 is a Saturday, 2024-03-10 a Sunday (a new week).
    const std::vector<Case> cases = {
        {"same day", DateTime(2024, 3, 5, 9, 0, 0), DateTime(2024, 3, 5, 10, 0, 0), 400, 400},
        {"before midnight, credited after, same week", DateTime(2024, 3, 5, 23, 59, 0),
         DateTime(2024, 3, 6, 0, 1, 0), 0, 400},
        {"before the week's midnight", DateTime(2024, 3, 9, 23, 59, 0), DateTime(2024, 3, 10, 0, 1, 0), 0, 0},
        {"days ago", DateTime(2024, 2, 20, 12, 0, 0), DateTime(2024, 3, 5, 10, 0, 0), 0, 0},
    };
    for (const auto& c : cases) {
        auto credit = VORN_GameLogManager::SumCredit({log(c.logged, 400), log(c.logged, -100)}, c.credited);
        EXPECT_EQ(credit.Count, 2) << c.what;
        EXPECT_EQ(credit.Chips, 300) << c.what;
        EXPECT_EQ(credit.Score, 400) << c.what;
        EXPECT_EQ(credit.DayScore, c.day) << c.what;
        EXPECT_EQ(credit.WeekScore, c.week) << c.what;
    }

    // End to end on the injected clock: logged at 23:59, the lobby entered after midnight.
    Advance(TimeSpan(0, 13, 59, 0));  // Tuesday 23:59
    Logs(phone()).AddLog(DateTime::Now(), "20240305235800", 1, "u1", 100, 250);
    Advance(TimeSpan(0, 0, 2, 0));  // Wednesday 00:01
    Logs(phone()).AddLog(DateTime::Now(), "20240306000000", 1, "u1", 100, 70);
    EnterLobby(phone());
    const auto& credit = Logs(phone()).LastCredit();
    EXPECT_EQ(credit.Count, 2);
    EXPECT_EQ(credit.Score, 320);
    EXPECT_EQ(credit.WeekScore, 320);
    EXPECT_EQ(credit.DayScore, 70);
}

// Records older than the age limit are credited before they are dropped, losses too.
TEST_F(GameLogTest, OldRecordsAreCreditedBeforeTheyArePruned) {
    Logs(phone()).AddLog(kNow.AddDays(-9), "20240225100000", 1, "u1", 100, -100);
    Logs(phone()).AddLog(kNow.AddDays(-1), "20240304100000", 1, "u1", 100, 40);
    // Past the crediting window (its tombstone may be gone elsewhere): dropped, not credited.
    Logs(phone()).AddLog(kNow.AddDays(-(VORN_GameLogList::CREDIT_DAYS + 2)), "20240101100000", 1, "u1", 100,
                         900);
    SetBalance(phone(), 1000);
    EnterLobby(phone());
    EXPECT_EQ(phone().user->ChipAmount, 940);
    auto lines = FileLines(phone(), "u1", "m1");
    ASSERT_EQ(lines.size(), 1u);  // the old one, credited, is pruned
    EXPECT_EQ(VORN_GamePlayerLog::FromString(lines[0]).GameId, "20240304100000");
}

TEST_F(GameLogTest, SignOutKeepsTheFirstUsersLogsOutOfTheNextUsersFile) {
    for (bool signOutCalled : {true, false}) {
        SCOPED_TRACE(signOutCalled ? "with sign-out" : "without sign-out");
        VORN_User& user = *phone().user;
        user.UserId = "u1";
        user.MemberId = "m1";
        Logs(phone()).AddLog(kNow, "20240305090000", 1, "u1", 100, 10);
        Logs(phone()).AddLog(kNow, "20240305090000", 1, "u7", 100, -10);
        if (signOutCalled) Logs(phone()).OnLogout();
        EXPECT_EQ(signOutCalled, Logs(phone()).Logs.Empty());

        ASSERT_TRUE(phone().SignIn("u2").Ok());
        user.MemberId = "m2";
        Logs(phone()).AddLog(kNow, "20240305091000", 1, "u2", 100, 20);
        SaveFile(phone());
        Logs(phone()).IsDirty = true;  // a whole rewrite, not only the appended line
        SaveFile(phone());
        auto second = FileLines(phone(), "u2", "m2");
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(VORN_GamePlayerLog::FromString(second[0]).PlayerId, "u2");
        EXPECT_EQ(FileLines(phone(), "u1", "m1").size(), 2u);

        Logs(phone()).OnLogout();
        std::filesystem::remove_all(VORN_UserFile("m1").GetFolderPath());
        std::filesystem::remove_all(VORN_UserFile("m2").GetFolderPath());
        ASSERT_TRUE(phone().SignIn("u1").Ok());
    }
}

// Another user signed in without the sign-out reaching the log: the lobby entry itself notices, saves
// the first user's file and goes on with the second user's alone.
TEST_F(GameLogTest, ALobbyEntryOfAnotherUserStartsFromThatUsersFile) {
    Logs(phone()).AddLog(kNow, "20240305090000", 1, "u7", 100, -10);
    ASSERT_TRUE(phone().SignIn("u2").Ok());
    phone().user->MemberId = "m2";
    EnterLobby(phone());
    EXPECT_TRUE(Logs(phone()).Logs.Empty());
    EXPECT_EQ(FileLines(phone(), "u1", "m1").size(), 1u);
    EXPECT_TRUE(FileLines(phone(), "u2", "m2").empty());
}

TEST_F(GameLogTest, ARefusedUploadIsAFailureAndTheRecordStays) {
    Logs(phone()).AddLog(kNow, "20240305090000", 1, "u2", 100, -10);
    LogPtr log = Logs(phone()).Logs[0];
    phone().client().InjectFault({RequestKind::Write, "/gamelog/u2", FaultAction::Refuse, -1});
    std::optional<bool> ok;
    db().SaveGameLog(log, Into(ok));
    EXPECT_FALSE(phone().Wait(ok));
    EXPECT_FALSE(log->IsDb);

    EnterLobby(phone());  // the upload is refused again; the record is kept for the next entry
    ASSERT_EQ(Logs(phone()).Logs.Count(), 1u);
    EXPECT_FALSE(Logs(phone()).Logs[0]->IsDb);
    EXPECT_EQ(FileLines(phone(), "u1", "m1").size(), 1u);

    phone().client().ClearFaults();
    EnterLobby(phone());
    EXPECT_TRUE(Logs(phone()).Logs.Empty());
    EXPECT_EQ(Json::parse(StoredForPhone("/gamelog/u2/20240305090000_1-u1"))["w"], -10);
}

// Other players' records wait for their upload, but not without bound: the oldest go first.
TEST_F(GameLogTest, WaitingRecordsOfOtherPlayersAreBounded) {
    const size_t bound = VORN_GameLogManager::MAX_OTHERS_KEPT;
    for (size_t i = 0; i <= bound; ++i)
        Logs(phone()).AddLog(kNow.AddSeconds(-static_cast<double>(bound - i)),
                             "2024030500" + std::to_string(10000 + i), 1, "u2", 10, 5);
    phone().client().InjectFault({RequestKind::Read, "/gamelog/u2", FaultAction::Fail, -1});
    EnterLobby(phone());
    ASSERT_EQ(Logs(phone()).Logs.Count(), bound);
    EXPECT_EQ(Logs(phone()).Logs[0]->GameId, "202403050010001");  // the oldest, ...10000, is gone
    EXPECT_EQ(FileLines(phone(), "u1", "m1").size(), bound);
}

// When the credited round's mark is refused, the credit stands on this device and the mark is written
// at a later entry, so another device of the user does not credit the round again.
TEST_F(GameLogTest, ARefusedCreditMarkIsWrittenLater) {
    Logs(phone()).AddLog(kNow, "20240305095000", 3, "u1", 100, 200);
    auto b = SecondPhone("u1", "m1");
    {
        platform::PlayerScope scope(b->player());
        b->logs->AddLog(kNow, "20240305095000", 3, "u1", 100, 200);  // the same round, on the other device
        SetBalance(*b, 1000);
    }
    {
        platform::PlayerScope scope(phone().player());
        SetBalance(phone(), 1000);
        phone().client().InjectFault({RequestKind::Update, "/gamelog/u1", FaultAction::Refuse, -1});
    }
    EnterLobby(phone());
    EXPECT_EQ(phone().user->ChipAmount, 1200);
    EXPECT_EQ(Stored("/gamelog/u1"), "null");
    ASSERT_EQ(Logs(phone()).Logs.Count(), 1u);
    EXPECT_TRUE(Logs(phone()).Logs[0]->Commited);
    EXPECT_FALSE(Logs(phone()).Logs[0]->IsDb);

    {
        platform::PlayerScope scope(phone().player());
        phone().client().ClearFaults();
    }
    EnterLobby(phone());
    EXPECT_EQ(phone().user->ChipAmount, 1200);
    EXPECT_EQ(Json::parse(Stored("/gamelog/u1/20240305095000_3"))["c"], "1");
    EnterLobby(*b);
    EXPECT_EQ(b->user->ChipAmount, 1000);
}

TEST_F(GameLogTest, JunkFromOtherWritersIsBoundedAndDropped) {
    const size_t perWriter = VORN_RealtimeDbController::MAX_GAME_LOG_PER_WRITER;
    const size_t perRound = VORN_RealtimeDbController::MAX_GAME_LOG_PER_ROUND;
    // One writer floods the user's log with valid-looking losses, more than its bound.
    auto junk = Writer("j1");
    for (size_t i = 0; i < perWriter + 100; ++i) {
        const std::string game = "2024030509" + fmt::format("{:04d}", i);
        junk->database().SetRawJsonIfAbsent("/gamelog/u1/" + game + "_1-j1",
                                            RecordJson(game, 1, "u1", 10, -10));
    }
    // Another puts many results under one round key.
    auto crowd = Writer("j2");
    for (int bet = 1; bet <= static_cast<int>(perRound) + 8; ++bet)
        crowd->database().SetRawJsonIfAbsent("/gamelog/u1/20240305080000_1x" + std::to_string(bet) + "-j2",
                                             RecordJson("20240305080000", 1, "u1", bet, -1));
    // And records that fail the log's checks.
    Json edited = Json::parse(RecordJson("20240305070000", 1, "u1", 10, -10));
    edited["w"] = -5000;
    Json huge = Json::parse(RecordJson("20240305070001", 1, "u1", 10, -10));
    huge["x"] = std::string(2000, 'x');
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"20240305070000_1-j2", edited.dump()},                                     // check value fails
        {"20240305070001_1-j2", huge.dump()},                                       // too big
        {"20240305070002_1-j2", RecordJson("20240305070002", 1, "u1", 10, -5000)},  // loss beyond the bet
        {"20240305070003_1-j2", RecordJson("20240305070003", 1, "u3", 10, -10)},    // another player's
        {"20240305070009_1-j2", RecordJson("20240305070004", 1, "u1", 10, -10)},    // key of another round
    };
    for (const auto& [key, json] : bad) crowd->database().SetRawJsonIfAbsent("/gamelog/u1/" + key, json);
    // A writer may not write in another's name.
    std::promise<Outcome> forged;
    crowd->database().SetRawJsonIfAbsent("/gamelog/u1/20240305070005_1-t1",
                                         RecordJson("20240305070005", 1, "u1", 10, -10),
                                         [&](const Outcome& o) { forged.set_value(o); });
    EXPECT_EQ(Await(forged.get_future()).code, platform::cloud::ErrorCode::PermissionDenied);
    junk->Flush();
    crowd->Flush();

    SetBalance(phone(), 100000);
    EnterLobby(phone());
    EXPECT_EQ(Logs(phone()).LastCredit().Count, static_cast<int32_t>(perWriter + perRound));
    EXPECT_EQ(phone().user->ChipAmount,
              100000 - static_cast<int64_t>(perWriter) * 10 - static_cast<int64_t>(perRound));
    // Every node of the junk is gone; only tombstones stay.
    Json stored = Json::parse(Stored("/gamelog/u1"));
    for (auto it = stored.begin(); it != stored.end(); ++it)
        EXPECT_EQ(it.key().find('-'), std::string::npos) << it.key();
    EXPECT_EQ(stored.size(), perWriter + 1);  // the credited rounds of j1 and the one round of j2
}

}  // namespace
}  // namespace accounttest
