/*
 * Drives one user object through missions, scores, sign-in and sign-out, the old version's id,
 * photo upload and VIP time, and checks both what it holds in memory and what it leaves behind.
 * State lives in the object's fields, in local files and in cloud nodes such as /users/u1. Mission
 * files go by MemberId while the nodes go by the signed-in user id, so tests that expect a mission
 * file set MemberId first. Changes are sent by queued work, so a test calls Settle before it reads
 * a node.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "account/Ranking100.h"
#include "account/VORN_UserFile.h"
#include "foundation/core/ScriptLocalization.h"
#include "lobby/MissionDbRecord.h"
#include "tests/account/AccountFixture.h"

namespace accounttest {
namespace {

using platform::DateTime;
using platform::TimeSpan;
using Json = nlohmann::json;

class UserRecordTest : public AccountTest {
protected:
    VORN_User& user() { return *phone().user; }
    // Lets the queued work and the cloud's answers run.
    void Settle() {
        // The order matters: the first frames let queued work send its requests, Flush lets the
        // cloud finish them, and the last frames run the answers that come back to the main
        // thread.
        phone().Frames(2);
        phone().client().Flush();
        phone().Frames(2);
    }
};

// ---- missions ----

struct MergeCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* stored;  // the mission node, "" for none
    const char* local;   // mission.json, "" for none
    const char* expected;
    bool saved = true;  // the merge or the day's normalisation changed something
};

class MissionMergeTest : public UserRecordTest, public ::testing::WithParamInterface<MergeCase> {};

// Today is 2024-03-05 10:00.
TEST_P(MissionMergeTest, MergesTheNodeWithTheLocalFile) {
    const MergeCase& c = GetParam();
    user().MemberId = "m77";
    if (*c.local) VORN_UserFile("m77").WriteMissionFile(c.local);
    // The node's text is handed over directly and the cloud itself holds nothing yet, so a value
    // found at /mission/u1 afterwards can come only from the save.
    user().LoadMissions(c.stored);
    ASSERT_TRUE(user().IsMissionLoaded);
    ASSERT_TRUE(user().missionRecord.has_value());
    const Json expected = Json::parse(c.expected);
    EXPECT_EQ(Json::parse(user().missionRecord->ToJson()), expected);
    Settle();
    if (!c.saved) {
        EXPECT_EQ(Stored("/mission/u1"), "null");
        return;
    }
    // A merged or normalised record is saved to the file and the node.
    EXPECT_EQ(Json::parse(*VORN_UserFile("m77").ReadMissionFile()), expected);
    Json node = Json::parse(Stored("/mission/u1"));
    // The saved node carries a ct field that the record's own JSON does not have; it is dropped
    // before the comparison.
    node.erase("ct");
    EXPECT_EQ(node, expected);
}

// In LaterLocalCount the file counted at 09:30 and the node at 09:00, so m3 = 2 and m3c = 100 come
// from the file; m1 is the higher of 1 and 2, and bt stays the node's empty text although the file
// has one. In SameTimeHigherCount 60 beats 50, and as 60 is below 100 the status drops from 2 to
// 1. NodeWithoutFile expects the node's values unchanged but still a save, because the device had
// no file.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissionMergeTest,
    ::testing::Values(
        // The later count wins with its status; the reward fields are the node's; statuses take the higher.
        MergeCase{
            "LaterLocalCount",
            R"({"ct":"x","m1":1,"m2":3,"m3":1,"m3c":10,"m3ct":"20240305090000","r":4,"rt":"20240305080000","bt":""})",
            R"({"m1":2,"m2":0,"m3":2,"m3c":100,"m3ct":"20240305093000","r":1,"rt":"","bt":"20240301000000"})",
            R"({"m1":2,"m2":3,"m3":2,"m3c":100,"m3ct":"20240305093000","r":4,"rt":"20240305080000","bt":""})"},
        MergeCase{"LaterNodeCount",
                  R"({"m1":0,"m2":0,"m3":1,"m3c":5,"m3ct":"20240305095000","r":2,"rt":"","bt":""})",
                  R"({"m1":0,"m2":0,"m3":2,"m3c":100,"m3ct":"20240305090000","r":1,"rt":"","bt":""})",
                  R"({"m1":0,"m2":0,"m3":1,"m3c":5,"m3ct":"20240305095000","r":2,"rt":"","bt":""})"},
        // Same count time and status: the higher count; below 100 the status is NOT_READY.
        MergeCase{"SameTimeHigherCount",
                  R"({"m1":0,"m2":0,"m3":2,"m3c":50,"m3ct":"20240305090000","r":0,"rt":"","bt":""})",
                  R"({"m1":0,"m2":0,"m3":2,"m3c":60,"m3ct":"20240305090000","r":0,"rt":"","bt":""})",
                  R"({"m1":0,"m2":0,"m3":1,"m3c":60,"m3ct":"20240305090000","r":0,"rt":"","bt":""})"},
        // Counted yesterday: today starts over.
        MergeCase{"YesterdaysCount",
                  R"({"m1":3,"m2":0,"m3":3,"m3c":140,"m3ct":"20240304230000","r":5,"rt":"","bt":""})", "",
                  R"({"m1":3,"m2":0,"m3":1,"m3c":0,"m3ct":"20240305100000","r":5,"rt":"","bt":""})"},
        // A node on a device without the file keeps its missions and reward fields.
        MergeCase{
            "NodeWithoutFile",
            R"({"m1":2,"m2":3,"m3":3,"m3c":100,"m3ct":"20240305080000","r":3,"rt":"20240304080000","bt":"20240305080000"})",
            "",
            R"({"m1":2,"m2":3,"m3":3,"m3c":100,"m3ct":"20240305080000","r":3,"rt":"20240304080000","bt":"20240305080000"})"},
        // No node: the file is the record.
        MergeCase{"FileOnly", "",
                  R"({"m1":1,"m2":2,"m3":2,"m3c":120,"m3ct":"20240305070000","r":6,"rt":"","bt":""})",
                  R"({"m1":1,"m2":2,"m3":2,"m3c":120,"m3ct":"20240305070000","r":6,"rt":"","bt":""})",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The wait starts before the load, so the test shows that a failed load ends it too, not only a
// good one. The text is valid JSON but an array, which is no mission record.
TEST_F(UserRecordTest, FailedMissionLoadEndsTheDailyRewardWait) {
    user().PrepareDailyReward();
    {
        testing_support::ExpectErrors expected("mission record");
        user().LoadMissions("[1, 2]");
    }
    EXPECT_FALSE(user().IsMissionLoaded);
    EXPECT_TRUE(user().IsMissionLoadFailed());
    phone().Frames(2);
    EXPECT_FALSE(user().IsPreparingDailyReward());
    // Nothing is saved from a record that did not load.
    user().SaveMissions(false);
    Settle();
    EXPECT_EQ(Stored("/mission/u1"), "null");
}

TEST_F(UserRecordTest, DailyReward_WaitsForTheMissions) {
    // Once the missions are in, the waiting routine goes on to a controller this scene does not
    // have, hence the expected error. Three frames without missions leave it waiting; two frames
    // after the load it has ended.
    testing_support::ExpectErrors expected("no daily-reward controller");
    user().PrepareDailyReward();
    phone().Frames(3);
    EXPECT_TRUE(user().IsPreparingDailyReward());
    user().MemberId = "m77";
    user().LoadMissions("");
    phone().Frames(2);
    EXPECT_FALSE(user().IsPreparingDailyReward());
}

TEST_F(UserRecordTest, DailyPlayCountsToReadyKeepsCompletedAndStartsOverNextDay) {
    user().MemberId = "m77";
    user().LoadMissions("");
    // MissionCountDailyPlay gives the plays still missing, not those made: after 99 of 100 it is
    // 1. The plays made are in m3c. Past the goal the rest stays at 0, as the 101st play shows
    // below.
    for (int i = 0; i < 99; ++i) user().IncDailyPlay();
    EXPECT_EQ(user().MissionStatusDailyPlay(), MISSION_STATUS::NOT_READY);
    EXPECT_EQ(user().MissionCountDailyPlay(), 1);
    user().IncDailyPlay();
    EXPECT_EQ(user().MissionStatusDailyPlay(), MISSION_STATUS::READY);
    user().MissionStatusDailyPlay(MISSION_STATUS::COMPLETED);
    user().IncDailyPlay();
    EXPECT_EQ(user().MissionStatusDailyPlay(), MISSION_STATUS::COMPLETED);
    EXPECT_EQ(user().MissionCountDailyPlay(), 0);

    Advance(TimeSpan(1, 0, 0, 0));
    // The first play of a new day clears even a COMPLETED status and starts the count again, so
    // m3c is 1 and not 102.
    user().IncDailyPlay();
    EXPECT_EQ(user().MissionStatusDailyPlay(), MISSION_STATUS::NOT_READY);
    EXPECT_EQ(user().missionRecord->m3c, 1);
    // Counting saves the file only.
    phone().Frames(2);
    EXPECT_EQ(Json::parse(*VORN_UserFile("m77").ReadMissionFile())["m3c"], 1);

    user().MissionStatusEditNickname(MISSION_STATUS::READY);
    user().MissionStatusEditNickname(MISSION_STATUS::NOT_READY);
    EXPECT_EQ(user().MissionStatusEditNickname(), MISSION_STATUS::READY);
}

// ---- scores ----

TEST_F(UserRecordTest, AddScoreRestartsTheDayAtMidnightAndTheWeekOnSunday) {
    testing_support::ExpectErrors noRanking("no ranking controller", 0);
    user().scoreRankRecord = ScoreRankRecord("u1");
    // Tuesday 2024-03-05 10:00.
    user().AddScore(100, true, true);
    EXPECT_EQ(user().ScoreDaily(), 100);
    EXPECT_EQ(user().ScoreWeekly(), 100);
    // The start times are the midnight that began the day and the Sunday that began the week, so
    // Tuesday the 5th belongs to the week of the 3rd.
    EXPECT_EQ(user().scoreRankRecord.DailyStartTime, DateTime(2024, 3, 5));
    EXPECT_EQ(user().scoreRankRecord.WeeklyStartTime, DateTime(2024, 3, 3));

    Advance(TimeSpan(0, 14, 30, 0));  // Wednesday 00:30
    user().AddScore(50, true, true);
    EXPECT_EQ(user().ScoreDaily(), 50);
    EXPECT_EQ(user().ScoreWeekly(), 150);
    EXPECT_EQ(user().scoreRankRecord.DailyStartTime, DateTime(2024, 3, 6));

    Advance(TimeSpan(3, 23, 0, 0));  // Saturday 23:30: the same week
    user().AddScore(5, true, true);
    EXPECT_EQ(user().ScoreWeekly(), 155);

    Advance(TimeSpan(0, 1, 0, 0));  // Sunday 00:30: a new week
    // Day and week start over together here, and the week's start moves on by seven days.
    user().AddScore(10, true, true);
    EXPECT_EQ(user().ScoreDaily(), 10);
    EXPECT_EQ(user().ScoreWeekly(), 10);
    EXPECT_EQ(user().scoreRankRecord.WeeklyStartTime, DateTime(2024, 3, 10));
    // With both flags false the day's score stays at 10 while the total still grows: 100 + 50 + 5
    // + 10 + 7 = 172.
    user().AddScore(7, false, false);
    EXPECT_EQ(user().Score(), 172);
    EXPECT_EQ(user().ScoreDaily(), 10);
}

TEST_F(UserRecordTest, ScoresOfAPastDayAndWeekReadAsZeroAtSignIn) {
    ScoreRankRecord old("u1");
    old.Score = 900;
    old.ScoreDaily = 40;
    // Today is the 5th, so this day is over and its 40 reads as 0. The week that began on Sunday
    // the 3rd still runs, so its 300 is kept.
    old.DailyStartTime = DateTime(2024, 3, 4);
    old.ScoreWeekly = 300;
    old.WeeklyStartTime = DateTime(2024, 3, 3);
    old.Save();
    phone().Frames(1);
    user().BeforeLoadDb();
    ASSERT_TRUE(phone().RunUntil([&] { return user().IsScoreRankFileLoaded(); }));
    EXPECT_EQ(user().Score(), 900);
    EXPECT_EQ(user().ScoreDaily(), 0);
    EXPECT_EQ(user().ScoreWeekly(), 300);
}

// ---- sign-in and sign-out ----

TEST_F(UserRecordTest, OnLoginStepsFailOnTheirOwn) {
    user().MemberId = "m77";
    user().DisplayName = "Ann";
    int changes = 0;
    user().OnUserChange().AddListener([&] { ++changes; });
    phone().player().DestroyImmediate(phone().shell);
    {
        // This scene has no preferences store and now no shell: loading the settings and resetting
        // the lobby fail; the change event and the cloud save still happen.
        testing_support::ExpectErrors noPrefs("no preferences store");
        testing_support::ExpectErrors noShell("no shell");
        user().OnLogin();
    }
    EXPECT_GE(changes, 1);
    Settle();
    const Json stored = Json::parse(Stored("/users/u1"));
    EXPECT_EQ(stored["n"], "Ann");
    EXPECT_EQ(stored["mid"], "m77");
}

TEST_F(UserRecordTest, SignOutThenAnotherSignInLeavesNothingOfTheFirstUser) {
    testing_support::ExpectErrors noPrefs("no preferences store", 0);
    testing_support::ExpectErrors noRanking("no ranking controller", 0);
    VORN_User& u = user();
    u.MemberId = "m77";
    u.SnsUid = "sns-1";
    u.Email = "ann@example.com";
    u.DisplayName = "Ann";
    u.SnsDisplayName = "Ann S";
    u.PhotoUri = "https://x/p.png";
    u.SnsPhotoUri = "https://x/s.png";
    u.PhotoIndex = 10000;
    u.UploadPhotoZ = 90;
    u.SnsPhotoZ = 180;
    u.ChipAmount = 5000;
    // Later than the test's clock, so IsVip holds before the sign-out and its later false comes
    // from the reset.
    u.VipEndTime = DateTime(2024, 3, 9);
    u.IsLoaded = true;
    u.LoadMissions("");
    u.BeforeLoadDb();
    ASSERT_TRUE(phone().RunUntil([&] { return u.IsScoreRankFileLoaded(); }));
    u.AddScore(300, true, true);
    ASSERT_TRUE(u.IsVip());

    u.OnLogout();
    EXPECT_EQ(u.AccountType, AUTH_ACCOUNT_TYPE::NONE);
    for (const std::string* text :
         {&u.SnsUid, &u.Email, &u.DisplayName, &u.SnsDisplayName, &u.PhotoUri, &u.SnsPhotoUri})
        EXPECT_EQ(*text, "");
    EXPECT_EQ(u.ChipAmount, 0);
    EXPECT_EQ(u.PhotoIndex, 0);
    EXPECT_EQ(u.UploadPhotoZ, 0);
    EXPECT_EQ(u.SnsPhotoZ, 0);
    EXPECT_TRUE(u.VipEndTime.IsEmpty());
    EXPECT_FALSE(u.IsVip());
    EXPECT_FALSE(u.IsLoaded);
    EXPECT_FALSE(u.IsMissionLoaded);
    EXPECT_FALSE(u.missionRecord.has_value());
    EXPECT_EQ(u.GetLoginBonusTime(), DateTime());
    EXPECT_FALSE(u.IsScoreRankFileLoaded());
    EXPECT_EQ(u.scoreRankRecord.UserId, "");
    EXPECT_EQ(u.Score(), 0);
    EXPECT_EQ(u.CachedRanking(), nullptr);
    // The missions were saved for the first user before they went.
    Settle();
    EXPECT_TRUE(VORN_UserFile("m77").ReadMissionFile().has_value());

    // The next user starts from his own records.
    ASSERT_TRUE(phone().SignIn("u2").Ok());
    u.AccountType = AUTH_ACCOUNT_TYPE::GUEST;
    u.MemberId = "m88";
    u.BeforeLoadDb();
    ASSERT_TRUE(phone().RunUntil([&] { return u.IsScoreRankFileLoaded(); }));
    EXPECT_EQ(u.scoreRankRecord.UserId, "u2");
    EXPECT_EQ(u.Score(), 0);
    u.LoadMissions("");
    EXPECT_EQ(u.missionRecord->m3c, 0);
}

// ---- the previous app version ----

TEST_F(UserRecordTest, OldVersionUserIdComesFromItsPreferencesFile) {
    EXPECT_EQ(VORN_User::LoadOldVersionUserId(false), std::nullopt);
    const std::filesystem::path prefs = VORN_User::OldVersionPrefsPath();
    std::filesystem::create_directories(prefs.parent_path());
    std::filesystem::copy_file(
        std::filesystem::path(VORN_SOURCE_DIR) / "tests/account/fixtures/DefaultUser.xml", prefs);
    user().MemberId = "m77";
    EXPECT_EQ(user().ServiceTicket().substr(user().ServiceTicket().rfind(';')), ";old-0077");
    EXPECT_EQ(VORN_User::LoadOldVersionUserId(false), "old-0077");
    EXPECT_TRUE(std::filesystem::exists(prefs));
    // The flag asks for the file to be removed once the id is read, so the id can be taken over
    // once; the call after it finds nothing.
    EXPECT_EQ(VORN_User::LoadOldVersionUserId(true), "old-0077");
    EXPECT_FALSE(std::filesystem::exists(prefs));
    EXPECT_EQ(VORN_User::LoadOldVersionUserId(false), std::nullopt);

    // A file that cannot be read gives none.
    std::ofstream(prefs) << "<map><string name=\"UserId\">x";
    // The file just written breaks off inside an element; the read reports an error and gives
    // nullopt instead of throwing.
    testing_support::ExpectErrors unreadable("LoadOldVersionUserId");
    EXPECT_EQ(VORN_User::LoadOldVersionUserId(false), std::nullopt);
}

// ---- photos ----

TEST_F(UserRecordTest, UploadedPhotoAddressIsStoredWithTheRecord) {
    user().MemberId = "m77";
    std::vector<float> progress;
    std::optional<bool> done;
    user().UploadPhoto(
        std::vector<uint8_t>(3000, 0x5a), [&](float f) { progress.push_back(f); },
        [&](bool ok) { done = ok; });
    ASSERT_TRUE(phone().Wait(done));
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    EXPECT_FALSE(user().PhotoUri.empty());
    Settle();
    EXPECT_EQ(Json::parse(Stored("/users/u1"))["pu"], user().PhotoUri);

    // A cancelled upload fails and keeps the address.
    const std::string before = user().PhotoUri;
    // Cleared so that Wait does not return at once with the first upload's answer.
    done.reset();
    phone().client().InjectFault({RequestKind::Upload, "/images", FaultAction::Hold});
    user().UploadPhoto(std::vector<uint8_t>(3000, 0x11), {}, [&](bool ok) { done = ok; });
    // The upload is still held at this point, so the cancel reaches it under way. Releasing it
    // afterwards lets the request end, and that late end must not turn into a success or change
    // the address.
    user().CancelUploadPhoto();
    phone().client().ReleaseHeld();
    EXPECT_FALSE(phone().Wait(done));
    EXPECT_EQ(user().PhotoUri, before);
}

// ---- names and VIP ----

TEST_F(UserRecordTest, VipPassExtendsFromItsEndOrFromNow) {
    user().VipEndTime = DateTime(2024, 3, 6, 10, 0, 0);
    // The end moves by the 24 hours plus 5 minutes, from 10:00 on the 6th to 10:05 on the 7th.
    // When the end is already past, the base is the clock's now, the 5th at 10:00, so the second
    // grant gives 10:05 on the 6th.
    user().AddOnItems(0, 24, std::nullopt);
    EXPECT_EQ(user().VipEndTime, DateTime(2024, 3, 7, 10, 5, 0));
    user().VipEndTime = DateTime(2024, 3, 1);
    user().AddOnItems(0, 24, std::nullopt);
    EXPECT_EQ(user().VipEndTime, DateTime(2024, 3, 6, 10, 5, 0));
    int changes = 0;
    user().OnUserChange().AddListener([&] { ++changes; });
    // A grant of nothing raises no change event; the listener is added after the real grants, so
    // they are not counted.
    user().AddOnItems(0, 0, std::nullopt);
    EXPECT_EQ(changes, 0);
    Settle();
}

TEST_F(UserRecordTest, BlankNicknameShowsTheProviderName) {
    user().DisplayName = "   ";
    user().SnsDisplayName = "Ann S";
    EXPECT_EQ(user().GetDisplayName(), "Ann S");
    user().SnsDisplayName = "";
    EXPECT_EQ(user().GetPlayerName(), ScriptLocalization::NO_NAME());
}

}  // namespace
}  // namespace accounttest
