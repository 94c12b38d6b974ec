/*
 * Tests the database controller against the fixture's backend: users, chip balances, VIP time,
 * missions, purchases and game logs. A test issues an operation, runs the phone until its callback
 * has set an optional, then reads the stored JSON directly, where "null" means nothing is stored.
 * The clock moves only through Advance, so log keys, which are local-time stamps, can be written
 * out in full. Faults injected into the client hold, refuse or fail chosen requests, which lets
 * the tests look between the steps of one operation.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/core/DateTimeHelper.h"
#include "tests/account/AccountFixture.h"

namespace accounttest {
namespace {

using platform::DateTime;
using platform::TimeSpan;
using Json = nlohmann::json;

class RealtimeDbControllerTest : public AccountTest {
protected:
    // The first number is the change and the second the balance after it; the controller stores
    // both as given. The log id names the purchase behind the change and is stored as "buy".
    bool SaveChips(int64_t add, int64_t balance, std::optional<std::string> logId = std::nullopt) {
        std::optional<bool> ok;
        db().SaveUserChips("u1", add, balance, logId, Into(ok));
        return phone().Wait(ok);
    }
    // Here the end time is the new end after the hours are added, worked out by the caller.
    bool SaveVip(int32_t hours, const DateTime& end, std::optional<std::string> logId = std::nullopt) {
        std::optional<bool> ok;
        db().SaveUserVipHours("u1", hours, end, logId, Into(ok));
        return phone().Wait(ok);
    }
    Json StoredJson(const std::string& path) { return Json::parse(Stored(path)); }
};

TEST_F(RealtimeDbControllerTest, BalanceAndVipChangesLeaveTheirLogsAndCurrentNodes) {
    ASSERT_TRUE(SaveChips(3000, 3000));
    // A new second for each change gives each log entry its own plain stamp as key, from 100000 to
    // 100003.
    Advance(TimeSpan(0, 0, 0, 1));
    ASSERT_TRUE(SaveChips(-500, 2500, "20240305095959"));
    Advance(TimeSpan(0, 0, 0, 1));
    ASSERT_TRUE(SaveVip(24, DateTime(2024, 3, 6, 10, 5, 2)));
    Advance(TimeSpan(0, 0, 0, 1));
    ASSERT_TRUE(SaveVip(24, DateTime(2024, 3, 7, 10, 10, 3), "20240305100002"));

    // "buy" of a change that is no purchase is null, which the database does not keep. The current node
    // carries its own log entry.
    EXPECT_EQ(StoredJson("/chip/u1"), Json::parse(R"({
        "current": {"chips": 2500, "ca": -500, "ct": "2024/03/05 10:00:01.0000", "log": "20240305100001",
                    "c1": 3000, "buy": "20240305095959", "sts": 1700000000000},
        "logs": {
            "20240305100000": {"c1": 0, "ca": 3000, "cs": 3000, "ct": "2024/03/05 10:00:00.0000",
                               "sts": 1700000000000},
            "20240305100001": {"c1": 3000, "ca": -500, "cs": 2500, "buy": "20240305095959",
                               "ct": "2024/03/05 10:00:01.0000", "sts": 1700000000000}}})"));
    // In a log entry t1 is the end before the change and ts the end after it. The first entry has
    // no earlier end, so t1 is the empty date; the second takes t1 from the first one's ts. All
    // entries carry the same sts, because it is the server's time, which Advance does not move.
    Json vip = StoredJson("/vip/u1");
    EXPECT_EQ(vip["logs"], Json::parse(R"({
        "20240305100002": {"t1": "0001/01/01 00:00:00.0000", "ta": 24, "ts": "2024/03/06 10:05:02.0000",
                           "ct": "2024/03/05 10:00:02.0000", "sts": 1700000000000},
        "20240305100003": {"t1": "2024/03/06 10:05:02.0000", "ta": 24, "ts": "2024/03/07 10:10:03.0000",
                           "buy": "20240305100002", "ct": "2024/03/05 10:00:03.0000", "sts": 1700000000000}})"));
    // Unlike the chip node, this one has neither the earlier value nor "buy" nor sts. It keeps the
    // end time twice, as an epoch number and as text.
    EXPECT_EQ(vip["current"],
              (Json{{"ets", DateTimeHelper::GetEpochTimestamp(DateTime(2024, 3, 7, 10, 10, 3))},
                    {"et", "2024/03/07 10:10:03.0000"},
                    {"ta", 24},
                    {"ct", "2024/03/05 10:00:03.0000"},
                    {"log", "20240305100003"}}));

    // The two flags are separate: the first says that the read worked, the second that an end time
    // was stored.
    std::optional<std::tuple<bool, bool, DateTime>> end;
    db().LoadUserVipEndTime("u1", [&](bool ok, bool found, const DateTime& dt) { end = {ok, found, dt}; });
    EXPECT_EQ(phone().Wait(end), std::make_tuple(true, true, DateTime(2024, 3, 7, 10, 10, 3)));
}

// The backend stores the log entry before the current node is even asked for: with the current node's
// write held, the entry is there and the node is not.
struct OrderCase {
    const char* name;
    // The path the log entry goes under, and below it the node whose update is held.
    const char* logs;
    const char* current;
    std::function<void(VORN_RealtimeDbController&, VORN_RealtimeDbController::BoolAction)> change;
};

class WriteOrderTest : public RealtimeDbControllerTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(WriteOrderTest, LogEntryIsStoredBeforeTheCurrentNode) {
    const OrderCase& c = GetParam();
    // Only the update of the current node is held. The log entry goes out as a Write on another
    // path, so the rule does not touch it.
    phone().client().InjectFault({RequestKind::Update, c.current, FaultAction::Hold});
    std::optional<bool> ok;
    c.change(db(), Into(ok));
    // One held request means the controller has got as far as the current node, so the log entry
    // must be stored by now.
    ASSERT_TRUE(phone().RunUntil([&] { return phone().client().HeldCount() == 1; }));
    EXPECT_EQ(StoredJson(c.logs).size(), 1u);
    EXPECT_EQ(Stored(c.current), "null");
    // The caller hears nothing until both steps are done.
    EXPECT_FALSE(ok.has_value());

    phone().client().ReleaseHeld();
    EXPECT_TRUE(phone().Wait(ok));
    // The node names the entry written before it, so a reader of the node can find an entry that
    // exists.
    EXPECT_EQ(StoredJson(std::string(c.current) + "/log"), "20240305100000");
}

INSTANTIATE_TEST_SUITE_P(Kinds, WriteOrderTest,
                         ::testing::Values(OrderCase{
                             "Vip", "/vip/u1/logs", "/vip/u1/current",
                             [](VORN_RealtimeDbController& db, VORN_RealtimeDbController::BoolAction done) {
                                 db.SaveUserVipHours("u1", 24, DateTime(2024, 3, 6, 10, 5, 0), std::nullopt,
                                                     done);
                             }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write the database refuses or that fails is reported as a failure.
struct RefusalCase {
    const char* name;
    // An empty path prefix means that no fault is injected and the refusal has to come from the
    // database itself.
    FaultRule fault;
    std::function<void(VORN_RealtimeDbController&, VORN_User&, VORN_RealtimeDbController::BoolAction)> issue;
    const char* unwritten;  // a path that must stay empty
};

class RefusedWriteTest : public RealtimeDbControllerTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedWriteTest, IsReportedAsFailure) {
    const RefusalCase& c = GetParam();
    if (!c.fault.pathPrefix.empty()) phone().client().InjectFault(c.fault);
    std::optional<bool> ok;
    c.issue(db(), *phone().user, Into(ok));
    EXPECT_FALSE(phone().Wait(ok));
    // Cases without a path check the reported result alone.
    if (c.unwritten) {
        EXPECT_EQ(Stored(c.unwritten), "null");
    }
}

// The path is a prefix, so a rule on a node also catches requests for what lies below it, such as
// one log entry under "/vip/u1/logs".
FaultRule Refuse(RequestKind kind, const char* path) {
    return {kind, path, FaultAction::Refuse};
}
FaultRule Fail(RequestKind kind, const char* path) {
    return {kind, path, FaultAction::Fail};
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RefusedWriteTest,
    ::testing::Values(
        RefusalCase{"UserRecord", Refuse(RequestKind::Write, "/users/u1"),
                    [](auto& db, auto&, auto done) { db.SaveUser("u1", R"({"n":"Ann"})", done); },
                    "/users/u1"},
        // No fault injected: the access rules refuse another user's record.
        RefusalCase{"OtherUsersRecord",
                    {},
                    [](auto& db, auto&, auto done) { db.SaveUser("u2", R"({"n":"Ann"})", done); },
                    nullptr},
        RefusalCase{"ChipBalanceRead", Fail(RequestKind::Read, "/chip/u1/current"),
                    [](auto& db, auto&, auto done) { db.SaveUserChips("u1", 5, 5, std::nullopt, done); },
                    "/chip/u1"},
        // The balance and its log entry go in one write: refused, neither is stored.
        RefusalCase{"ChipCurrentNode", Refuse(RequestKind::Write, "/chip/u1/current"),
                    [](auto& db, auto&, auto done) { db.SaveUserChips("u1", 5, 5, std::nullopt, done); },
                    "/chip/u1"},
        RefusalCase{"VipLogEntry", Fail(RequestKind::Write, "/vip/u1/logs"),
                    [](auto& db, auto&, auto done) {
                        // A failed log entry must stop the operation before its second step, so
                        // the current node stays empty.
                        db.SaveUserVipHours("u1", 1, DateTime(2024, 3, 5, 11, 5, 0), std::nullopt, done);
                    },
                    "/vip/u1/current"},
        RefusalCase{"VipCurrentNode", Refuse(RequestKind::Update, "/vip/u1/current"),
                    [](auto& db, auto&, auto done) {
                        // The log entry is already stored when this update is refused, so only the
                        // current node is expected to be empty.
                        db.SaveUserVipHours("u1", 1, DateTime(2024, 3, 5, 11, 5, 0), std::nullopt, done);
                    },
                    "/vip/u1/current"},
        RefusalCase{"Missions", Refuse(RequestKind::Update, "/mission/u1"),
                    [](auto& db, auto&, auto done) {
                        db.SaveUserMissions("u1", platform::Table{{"m1", 2}}, done);
                    },
                    "/mission/u1"},
        RefusalCase{"PurchaseLog", Refuse(RequestKind::Update, "/buy/u1"),
                    [](auto& db, auto&, auto done) {
                        // The two empty texts are the store details, which this purchase does not
                        // have. The key is passed on only for a stored entry, so here it must be
                        // empty.
                        db.SaveBuyLog("u1", "chips_1", 1000, 0, "tx-1", "", "",
                                      [done](bool ok, const std::string& key) {
                                          EXPECT_EQ(key, "");
                                          done(ok);
                                      });
                    },
                    "/buy/u1"},
        RefusalCase{"UserRemoval", Refuse(RequestKind::Remove, "/users/u1"),
                    [](auto& db, VORN_User& user, auto done) {
                        // The callback gets the user before the result; the adapter drops it to
                        // fit the common shape of the cases.
                        db.DeleteUser(&user, [done](VORN_User*, bool ok) { done(ok); });
                    },
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealtimeDbControllerTest, FailedMultiPathUpdateChangesNothing) {
    std::optional<bool> ok;
    db().SaveUserMissions("u1", platform::Table{{"m1", 1}, {"r", 2}}, Into(ok));
    ASSERT_TRUE(phone().Wait(ok));
    // Kept as raw text, so any change to the node, its write time included, shows in the
    // comparison.
    const std::string before = Stored("/mission/u1");

    // A key the database does not take fails the whole update.
    Advance(TimeSpan(0, 0, 0, 5));
    ok.reset();
    // "m1" would be fine by itself, but the dot in "bad.key" is not allowed in a key. The clock
    // has moved five seconds, so even a new write time slipping through would make the node
    // differ.
    db().SaveUserMissions("u1", platform::Table{{"m1", 3}, {"bad.key", 1}}, Into(ok));
    EXPECT_FALSE(phone().Wait(ok));
    EXPECT_EQ(Stored("/mission/u1"), before);

    // The purchase log writes its entry in one update too.
    phone().client().InjectFault(Fail(RequestKind::Update, "/buy/u1"));
    std::optional<std::pair<bool, std::string>> bought;
    db().SaveBuyLog("u1", "chips_1", 1000, 0, "tx-1", R"({"orderId":"o1"})", "",
                    [&](bool isOk, const std::string& key) {
                        bought = {isOk, key};
                    });
    // The pair holds the result and the key; a failed purchase log gives no key that a later
    // change could name in "buy".
    EXPECT_EQ(phone().Wait(bought), std::make_pair(false, std::string()));
    EXPECT_EQ(Stored("/buy/u1"), "null");
}

TEST_F(RealtimeDbControllerTest, MissionNodeStartsWithItsWriteTime) {
    std::optional<bool> ok;
    // The caller's own "ct" is replaced by the write time, while a key that merely ends in "ct"
    // passes through as it is.
    db().SaveUserMissions("u1", platform::Table{{"m1", 2}, {"ct", "old"}, {"m3ct", "20240305090000"}},
                          Into(ok));
    ASSERT_TRUE(phone().Wait(ok));
    std::optional<std::pair<bool, std::string>> loaded;
    db().LoadUserMissions(phone().user, [&](bool isOk, const std::string& json) { loaded = {isOk, json}; });
    auto [isOk, json] = phone().Wait(loaded);
    EXPECT_TRUE(isOk);
    EXPECT_EQ(Json::parse(json),
              Json::parse(R"({"ct": "2024/03/05 10:00:00.0000", "m1": 2, "m3ct": "20240305090000"})"));
}

TEST_F(RealtimeDbControllerTest, PurchaseLogKeepsStoreDetailsThatFitTheDatabase) {
    std::optional<std::pair<bool, std::string>> bought;
    // After the product come the chips and the hours bought. The last two arguments are details
    // from the two stores: the keys of the first fit the database, the "bad.key" of the second
    // does not.
    db().SaveBuyLog("u1", "vip_7", 5000, 168, "tx-9", R"({"orderId":"o1","n":{"k":1}})", R"({"bad.key":1})",
                    [&](bool ok, const std::string& key) {
                        bought = {ok, key};
                    });
    EXPECT_EQ(phone().Wait(bought), std::make_pair(true, std::string("20240305100000")));
    Json entry = StoredJson("/buy/u1/20240305100000");
    EXPECT_EQ(entry["pc"], "vip_7");
    EXPECT_EQ(entry["ac"], 5000);
    EXPECT_EQ(entry["ah"], 168);
    EXPECT_EQ(entry["tx"], "tx-9");
    // The details are kept as text in any case and a second time as a tree when their keys are
    // allowed. So "g" has its "gg", while "a" stands alone: a dotted key in the tree would have
    // made the whole entry fail.
    EXPECT_EQ(entry["g"], R"({"orderId":"o1","n":{"k":1}})");
    EXPECT_EQ(entry["gg"], Json::parse(R"({"orderId":"o1","n":{"k":1}})"));
    EXPECT_EQ(entry["a"], R"({"bad.key":1})");
    EXPECT_FALSE(entry.contains("aa"));
    EXPECT_EQ(entry["sts"], kServerNowMs);
}

TEST_F(RealtimeDbControllerTest, LogEntriesOfTheSameSecondAreAllKept) {
    std::optional<bool> a, b, c;
    // None of the three is waited for before the next is issued, so the controller has to put them
    // in order itself.
    db().SaveUserChips("u1", 100, 100, std::nullopt, Into(a));
    db().SaveUserChips("u1", 50, 150, std::nullopt, Into(b));
    db().SaveUserChips("u1", -20, 130, std::nullopt, Into(c));
    ASSERT_TRUE(phone().RunUntil([&] { return a && b && c; }));
    EXPECT_TRUE(*a && *b && *c);

    // Each change ran after the one before: its c1 is what that one stored.
    Json chip = StoredJson("/chip/u1");
    // The first entry has the plain stamp and later ones get _1 and _2. The earlier balances run
    // 0, 100, 150, while the node ends at 130, which is 150 less 20.
    EXPECT_EQ(chip["logs"]["20240305100000"]["c1"], 0);
    EXPECT_EQ(chip["logs"]["20240305100000_1"]["c1"], 100);
    EXPECT_EQ(chip["logs"]["20240305100000_2"]["c1"], 150);
    EXPECT_EQ(chip["logs"].size(), 3u);
    EXPECT_EQ(chip["current"]["log"], "20240305100000_2");
    EXPECT_EQ(chip["current"]["chips"], 130);

    // Another phone signed in to the same account, in the same second, goes on from the key that the
    // current node names.
    {
        // This phone shares the backend but has its own controller, which has issued no keys yet.
        // Without looking at the stored node it would start at the plain stamp and overwrite the
        // first entry.
        Phone other(m_backend, "phone-b");
        ASSERT_TRUE(other.SignIn("u1").Ok());
        std::optional<bool> d;
        other.db->SaveUserChips("u1", 1, 131, std::nullopt, Into(d));
        EXPECT_TRUE(other.Wait(d));
    }
    EXPECT_EQ(StoredJson("/chip/u1/logs/20240305100000_3/c1"), 130);
    EXPECT_EQ(StoredJson("/chip/u1/current/log"), "20240305100000_3");

    // The next second starts over with the plain stamp.
    Advance(TimeSpan(0, 0, 0, 1));
    // The stamp has changed, so no suffix is needed even though the last key ended in _3.
    ASSERT_TRUE(SaveChips(1, 132));
    EXPECT_EQ(StoredJson("/chip/u1/current/log"), "20240305100001");
}

// A change whose answers were dropped with its connection does not hold up the changes after it.
TEST_F(RealtimeDbControllerTest, ChangesGoOnAfterAReconnection) {
    // Holding the read keeps the change unfinished at its first step, so the connection can be
    // dropped at a known point.
    phone().client().InjectFault({RequestKind::Read, "/chip/u1/current", FaultAction::Hold});
    std::optional<bool> lost;
    db().SaveUserChips("u1", 100, 100, std::nullopt, Into(lost));
    ASSERT_TRUE(phone().RunUntil([&] { return phone().client().HeldCount() == 1; }));
    phone().app().ReconnectCloud();
    // The new connection needs its own sign-in before the next change can be written under the
    // access rules.
    ASSERT_TRUE(phone().SignIn("u1").Ok());

    // The helper waits for its own answer, which can come only if the unanswered change no longer
    // blocks the queue.
    EXPECT_TRUE(SaveChips(100, 200));
    // Its callback is not called at all, not even with a failure.
    EXPECT_FALSE(lost.has_value());
    // The change whose answer was lost was still stored, once; the next one adds to it.
    EXPECT_EQ(StoredJson("/chip/u1/current/chips"), 200);
}

TEST_F(RealtimeDbControllerTest, VipAndPurchaseEntriesOfTheSameSecondAreAllKept) {
    std::optional<bool> a, b;
    // Both are issued in the same second without waiting, like the chip changes above.
    db().SaveUserVipHours("u1", 24, DateTime(2024, 3, 6, 10, 5, 0), std::nullopt, Into(a));
    db().SaveUserVipHours("u1", 24, DateTime(2024, 3, 7, 10, 10, 0), std::nullopt, Into(b));
    ASSERT_TRUE(phone().RunUntil([&] { return a && b; }));
    EXPECT_TRUE(*a && *b);
    Json vip = StoredJson("/vip/u1");
    // The second entry's earlier end is the first one's new end, so the second change read the
    // node only after the first had stored it.
    EXPECT_EQ(vip["logs"]["20240305100000_1"]["t1"], "2024/03/06 10:05:00.0000");
    EXPECT_EQ(vip["current"]["log"], "20240305100000_1");

    std::optional<std::string> k1, k2;
    db().SaveBuyLog("u1", "chips_1", 1000, 0, "tx-1", "", "",
                    [&](bool, const std::string& key) { k1 = key; });
    db().SaveBuyLog("u1", "chips_1", 1000, 0, "tx-2", "", "",
                    [&](bool, const std::string& key) { k2 = key; });
    ASSERT_TRUE(phone().RunUntil([&] { return k1 && k2; }));
    // The callback hands back the key that was really used, suffix included, so a caller must take
    // it from there and not build it from the time.
    EXPECT_EQ(*k1, "20240305100000");
    EXPECT_EQ(*k2, "20240305100000_1");
    Json buy = StoredJson("/buy/u1");
    EXPECT_EQ(buy["20240305100000"]["tx"], "tx-1");
    EXPECT_EQ(buy["20240305100000_1"]["tx"], "tx-2");
}

TEST_F(RealtimeDbControllerTest, AnotherProcessOnTheSameFileSeesTheData) {
    std::optional<bool> saved;
    // These two fields go through ToJson into the stored record and are looked for on the other
    // phone below.
    phone().user->MemberId = "m-1";
    phone().user->DisplayName = "Ann";
    db().SaveUser("u1", phone().user->ToJson(), Into(saved));
    ASSERT_TRUE(phone().Wait(saved));
    ASSERT_TRUE(SaveChips(2500, 2500));
    ASSERT_TRUE(SaveVip(24, DateTime(2024, 3, 6, 10, 5, 0)));

    // A new Backend object on the same folder stands for another process of the app.
    BackendOptions o = testing_support::TestBackendOptions(m_backend->DataDir());
    Phone other(std::make_shared<Backend>(o), "phone-b");
    ASSERT_TRUE(other.SignIn("u1").Ok());
    other.user->AccountType = AUTH_ACCOUNT_TYPE::GUEST;

    std::optional<bool> loaded, chips, vip;
    // No first-sign-in step is given: the record exists, so the load has no use for one.
    other.db->LoadUser(other.user, {}, [&](VORN_User*, bool ok) { loaded = ok; });
    EXPECT_TRUE(other.Wait(loaded));
    // These overloads take the user and put the result in it, as the ChipAmount and VipEndTime
    // checks below rely on; the ones that take an id pass the value to the callback instead.
    other.db->LoadUserChips(other.user, Into(chips));
    EXPECT_TRUE(other.Wait(chips));
    other.db->LoadUserVipEndTime(other.user, Into(vip));
    EXPECT_TRUE(other.Wait(vip));
    EXPECT_TRUE(other.user->IsLoaded);
    EXPECT_EQ(other.user->MemberId, "m-1");
    EXPECT_EQ(other.user->DisplayName, "Ann");
    EXPECT_EQ(other.user->ChipAmount, 2500);
    EXPECT_EQ(other.user->VipEndTime, DateTime(2024, 3, 6, 10, 5, 0));
}

// The account's first sign-in by kind: the member id (a guest's from its id, otherwise a new one),
// the e-mail fields of an e-mail account (the address the shell holds for the sign-in), and the photo
// index (the linked account's photo, the uploaded photo when the conversion gave one, else a random
// built-in avatar).
struct FirstSignInCase {
    const char* name;
    AUTH_ACCOUNT_TYPE type;
    const char* uid;
    const char* memberId;  // null: a new member id
    const char* convertedPhotoUri;
    int32_t photoIndex;  // kRandomAvatar: a built-in avatar other than the default one
    const char* email;   // the stored e-mail fields
};
// A marker for the table only; the test turns it into a range check, since the avatar cannot be
// known beforehand.
constexpr int32_t kRandomAvatar = -100;

class FirstSignInTest : public RealtimeDbControllerTest,
                        public ::testing::WithParamInterface<FirstSignInCase> {};

// The uid is signed in first, then the kind and the e-mail are set by hand as a sign-in would
// leave them. The load finds no record, runs the first-sign-in step and then stores a new one. The
// e-mail is set for all kinds, so the cases also show that only an e-mail account takes it over.
TEST_P(FirstSignInTest, CreatesTheUserRecord) {
    const FirstSignInCase& c = GetParam();
    ASSERT_TRUE(phone().SignIn(c.uid).Ok());
    phone().shell->CurrentLoginEmail = "ann@example.com";
    VORN_User& user = *phone().user;
    user.AccountType = c.type;
    user.PhotoIndex = 0;
    bool askedFirstTime = false;
    std::string memberAsked;
    std::optional<bool> loaded;
    db().LoadUser(
        &user,
        [&](VORN_User* who, const VORN_ActionHelper::Action& next) {
            askedFirstTime = true;
            memberAsked = who->MemberId;
            who->DisplayName = "Converted";
            // The photo index is chosen after this step, so setting an address here decides it:
            // the Apple case ends at 10000 with an address, the Google case at 10001 without one.
            who->PhotoUri = c.convertedPhotoUri;
            // Nothing goes on until this is called: the record is written by the continuation.
            next();
        },
        [&](VORN_User*, bool ok) { loaded = ok; });
    EXPECT_TRUE(phone().Wait(loaded));
    EXPECT_TRUE(askedFirstTime);
    EXPECT_TRUE(user.IsLoaded);
    EXPECT_EQ(memberAsked, user.MemberId);  // set before the first-sign-in step
    if (c.memberId) {
        EXPECT_EQ(user.MemberId, c.memberId);
    } else {
        // A new id is 20 digits: the 14 of the time stamp and 6 more, the same shape as the
        // guest's id.
        ASSERT_EQ(user.MemberId.size(), 20u);
        EXPECT_EQ(user.MemberId.substr(0, 14), "20240305100000");  // the local time of its creation
        EXPECT_EQ(user.MemberId.find_first_not_of("0123456789"), std::string::npos);
    }
    if (c.photoIndex == kRandomAvatar) {
        // Index 0 is the default avatar, which the random choice leaves out; the upper bound
        // itself is no avatar.
        EXPECT_GE(user.PhotoIndex, 1);
        EXPECT_LT(user.PhotoIndex, Phone::kBuiltInAvatars);
    } else {
        EXPECT_EQ(user.PhotoIndex, c.photoIndex);
    }
    EXPECT_EQ(user.Email, c.email);
    // Lets pending requests finish, so that the record is read back only after its write.
    phone().client().Flush();
    // The whole record is compared, so an extra field would fail as well as a missing one. For an
    // e-mail account "sid" holds the address too.
    Json expected = {{"t", VORN_User::AccountTypeToString(c.type)},
                     {"mid", user.MemberId},
                     {"n", "Converted"},
                     {"pi", user.PhotoIndex},
                     {"pu", c.convertedPhotoUri},
                     {"ps", ""},
                     {"puz", 0},
                     {"psz", 0},
                     {"sid", c.email},
                     {"sn", ""},
                     {"e", c.email}};
    EXPECT_EQ(Json::parse(StoredForPhone(std::string("/users/") + c.uid)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FirstSignInTest,
    ::testing::Values(FirstSignInCase{"Guest", AUTH_ACCOUNT_TYPE::GUEST, "vn20240305093000004217",
                                      "20240305093000004217", "", kRandomAvatar, ""},
                      FirstSignInCase{"Email", AUTH_ACCOUNT_TYPE::EMAIL, "u1", nullptr, "", kRandomAvatar,
                                      "ann@example.com"},
                      FirstSignInCase{"Google", AUTH_ACCOUNT_TYPE::GOOGLE, "u1", nullptr, "", 10001, ""},
                      FirstSignInCase{"AppleWithConvertedPhoto", AUTH_ACCOUNT_TYPE::APPLE, "u1", nullptr,
                                      "https://p/u1.png", 10000, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The first-sign-in step may hand on later and from another thread; the load goes on on the main
// thread. One that drops its continuation uncalled ends the load as a failure.
class FirstSignInHandOnTest : public RealtimeDbControllerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstSignInHandOnTest, FromAWorkerOrNotAtAll) {
    const bool handsOn = GetParam();
    // The dropped case must report exactly one error, the other none.
    testing_support::ExpectErrors expected("dropped without an answer", handsOn ? 0 : 1);
    std::thread worker;
    std::thread::id finishedOn;
    std::optional<bool> loaded;
    db().LoadUser(
        phone().user,
        [&](VORN_User*, const VORN_ActionHelper::Action& next) {
            // Taken here, on the thread where the Player is current, because the worker starts
            // without one.
            platform::Player* player = platform::Player::Current();
            // In the dropped case the worker gets an empty action. The last copy of the
            // continuation then goes away when the step returns, and that is what ends the load.
            VORN_ActionHelper::Action kept = handsOn ? next : VORN_ActionHelper::Action();
            worker = std::thread([player, kept] {
                platform::PlayerScope scope(player);
                if (kept) kept();
            });
        },
        [&](VORN_User*, bool ok) {
            finishedOn = std::this_thread::get_id();
            loaded = ok;
        });
    EXPECT_EQ(phone().Wait(loaded), handsOn);
    ASSERT_TRUE(worker.joinable());
    // A std::thread destroyed while still joinable ends the process, so it is joined here in both
    // cases.
    worker.join();
    // Although the continuation was called on the worker, the completion has to arrive on the
    // test's own thread.
    EXPECT_EQ(finishedOn, std::this_thread::get_id());
    EXPECT_EQ(phone().user->IsLoaded, handsOn);
    phone().client().Flush();
    EXPECT_EQ(Stored("/users/u1") != "null", handsOn);
}

INSTANTIATE_TEST_SUITE_P(Continuation, FirstSignInHandOnTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "HandedOn" : "Dropped"); });

// The user record destroyed while its read is on the way: the load reports a failure without a user
// and writes nothing.
TEST_F(RealtimeDbControllerTest, UserRecordDestroyedDuringTheLoadEndsItWithoutAUser) {
    std::optional<bool> loaded;
    // Starts as the real user, so the null found at the end must have come from the callback.
    VORN_User* reported = phone().user;
    bool askedFirstTime = false;
    phone().client().InjectFault({RequestKind::Read, "/users/u1", FaultAction::Hold});
    db().LoadUser(
        phone().user,
        [&](VORN_User*, const VORN_ActionHelper::Action& next) {
            askedFirstTime = true;
            next();
        },
        [&](VORN_User* who, bool ok) {
            reported = who;
            loaded = ok;
        });
    // The read has to be on its way before the user is destroyed; otherwise the test would cover a
    // load that starts without one.
    ASSERT_TRUE(phone().RunUntil([&] { return phone().client().HeldCount() == 1; }));
    phone().player().DestroyImmediate(phone().user->gameObject());
    // The fixture's pointer would dangle after the destruction, so it is cleared before more
    // frames run.
    phone().user = nullptr;
    phone().client().ReleaseHeld();
    EXPECT_FALSE(phone().Wait(loaded));
    EXPECT_EQ(reported, nullptr);
    // With the user gone the first-sign-in step has no one to work on, so it is skipped although
    // no record was found.
    EXPECT_FALSE(askedFirstTime);
    phone().client().Flush();
    EXPECT_EQ(Stored("/users/u1"), "null");
}

// A first-sign-in step that throws ends the load once: as a failure when it had not handed on yet,
// as the continuation's success when it had.
struct FirstTimeThrowCase {
    const char* name;
    bool handsOnFirst;
};

class FirstTimeThrowTest : public RealtimeDbControllerTest,
                           public ::testing::WithParamInterface<FirstTimeThrowCase> {};

TEST_P(FirstTimeThrowTest, EndsTheLoadOnce) {
    const FirstTimeThrowCase& c = GetParam();
    // The failure reaches the failure hook either way; after handing on, the continuation reported.
    testing_support::ExpectErrors expected("conversion failed");
    // A list and not an optional, so that a second report would be seen and not just overwrite the
    // first.
    std::vector<bool> reports;
    db().LoadUser(
        phone().user,
        [&](VORN_User*, const VORN_ActionHelper::Action& next) {
            // The continuation is called before the throw, so by then the load may no longer be
            // turned into a failure.
            if (c.handsOnFirst) next();
            throw std::runtime_error("conversion failed");
        },
        [&](VORN_User*, bool ok) { reports.push_back(ok); });
    ASSERT_TRUE(phone().RunUntil([&] { return !reports.empty(); }));
    // The wait ends at the first report; these frames give a wrong second one the chance to
    // arrive.
    phone().Frames(3);
    phone().client().Flush();
    // One element: false when the throw came first, true when the continuation did.
    EXPECT_EQ(reports, std::vector<bool>{c.handsOnFirst});
    EXPECT_EQ(phone().user->IsLoaded, c.handsOnFirst);
    EXPECT_EQ(Stored("/users/u1") != "null", c.handsOnFirst);
}

INSTANTIATE_TEST_SUITE_P(Steps, FirstTimeThrowTest,
                         ::testing::Values(FirstTimeThrowCase{"BeforeHandingOn", false},
                                           FirstTimeThrowCase{"AfterHandingOn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealtimeDbControllerTest, StoredUserRecordIsCopiedBack) {
    ASSERT_TRUE(Put("/users/u1", R"({"t": "f", "mid": "m-9", "n": "Bob", "pi": 10000,
        "pu": "https://photos.vorn-cards.example/images/u1.png", "ps": "old-sns", "puz": 90, "psz": 180,
        "sid": "old-sid", "sn": "Old", "e": "old@example.com"})")
                    .Ok());
    VORN_User& user = *phone().user;
    // Set before the load to values that differ from the stored "sid" and "ps", so that copying
    // those back would show.
    user.SnsUid = "sid-now";
    user.SnsPhotoUri = "sns-now";
    std::optional<bool> loaded;
    db().LoadUser(&user, {}, [&](VORN_User*, bool ok) { loaded = ok; });
    EXPECT_TRUE(phone().Wait(loaded));
    EXPECT_EQ(user.MemberId, "m-9");
    EXPECT_EQ(user.DisplayName, "Bob");
    EXPECT_EQ(user.PhotoIndex, 10000);
    // The stored address comes back with another host and the same path, "/images/u1.png", so
    // records with the old host still lead to the photo.
    EXPECT_EQ(user.PhotoUri, "https://storage.vorn-games.example/images/u1.png");
    EXPECT_EQ(user.UploadPhotoZ, 90);
    EXPECT_EQ(user.SnsPhotoZ, 180);
    // Fields of the sign-in in progress are not read back.
    EXPECT_EQ(user.SnsUid, "sid-now");
    EXPECT_EQ(user.SnsPhotoUri, "sns-now");
    EXPECT_EQ(user.Email, "");
}

TEST_F(RealtimeDbControllerTest, UnreadableUserRecordEndsTheLoadWithNothingWritten) {
    // A failed read must not look like a missing record. If it did, the load would treat an
    // existing account as new and write a fresh record over it.
    phone().client().InjectFault(Fail(RequestKind::Read, "/users/u1"));
    std::optional<bool> loaded;
    bool askedFirstTime = false;
    // Shared by both loads, so the check at the end covers the failed read and the unusable value
    // together.
    auto first = [&](VORN_User*, const VORN_ActionHelper::Action& next) {
        askedFirstTime = true;
        next();
    };
    db().LoadUser(phone().user, first, [&](VORN_User*, bool ok) { loaded = ok; });
    EXPECT_FALSE(phone().Wait(loaded));
    phone().client().Flush();
    EXPECT_EQ(Stored("/users/u1"), "null");

    // A stored value that is no record is not taken for a first sign-in either.
    ASSERT_TRUE(Put("/users/u1", R"("garbage")").Ok());
    loaded.reset();
    db().LoadUser(phone().user, first, [&](VORN_User*, bool ok) { loaded = ok; });
    EXPECT_FALSE(phone().Wait(loaded));
    phone().client().Flush();
    EXPECT_EQ(Stored("/users/u1"), R"("garbage")");
    EXPECT_FALSE(askedFirstTime);
    EXPECT_FALSE(phone().user->IsLoaded);
}

struct StoredChipsCase {
    const char* name;
    const char* stored;  // JSON at /chip/u1/current/chips, null for nothing
    // Tells whether the value could be read, and the next field whether there was one. Nothing
    // stored is a success with found false; an unusable value is a failure, so it cannot pass for
    // a balance of 0.
    bool ok;
    bool found;
    int64_t value;
};

class StoredChipsTest : public RealtimeDbControllerTest,
                        public ::testing::WithParamInterface<StoredChipsCase> {};

TEST_P(StoredChipsTest, AreReadByType) {
    const StoredChipsCase& c = GetParam();
    if (c.stored) {
        ASSERT_TRUE(Put("/chip/u1/current/chips", c.stored).Ok());
    }
    std::optional<std::tuple<bool, bool, int64_t>> got;
    // This overload takes an id, so no user record is needed.
    db().LoadUserChips("u1", [&](bool ok, bool found, int64_t v) { got = {ok, found, v}; });
    EXPECT_EQ(phone().Wait(got), std::make_tuple(c.ok, c.found, c.value));
}

INSTANTIATE_TEST_SUITE_P(Values, StoredChipsTest,
                         ::testing::Values(StoredChipsCase{"Nothing", nullptr, true, false, 0},
                                           StoredChipsCase{"Number", "2500", true, true, 2500},
                                           StoredChipsCase{"Negative", "-7", true, true, -7},
                                           StoredChipsCase{"DecimalText", R"("42")", true, true, 42},
                                           StoredChipsCase{"OtherText", R"("lots")", false, false, 0},
                                           StoredChipsCase{"Record", R"({"x": 1})", false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An id that is not safe never becomes a database path: "u1/n" would otherwise land inside the user's
// own record.
class UnsafeUidTest : public RealtimeDbControllerTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnsafeUidTest, ReachesNoPath) {
    const std::string uid = GetParam();
    // Three saves and one read, each refusing the id for itself.
    testing_support::ExpectErrors refused("not a safe id", 4);  // each operation reports its refusal
    std::optional<bool> saved, chips, missions;
    db().SaveUser(uid, R"({"n":"x"})", Into(saved));
    db().SaveUserChips(uid, 1, 1, std::nullopt, Into(chips));
    db().SaveUserMissions(uid, platform::Table{{"m1", 1}}, Into(missions));
    std::optional<bool> read;
    db().LoadUserChips(uid, [&](bool ok, bool, int64_t) { read = ok; });
    // A refused id still gets its callback, so a caller that waits is not left hanging.
    EXPECT_FALSE(phone().Wait(saved));
    EXPECT_FALSE(phone().Wait(chips));
    EXPECT_FALSE(phone().Wait(missions));
    EXPECT_FALSE(phone().Wait(read));
    phone().client().Flush();
    // Most of the ids begin with "u1", so a path built from them carelessly would show up in or
    // under these nodes.
    EXPECT_EQ(Stored("/users/u1"), "null");
    EXPECT_EQ(Stored("/chip/u1"), "null");
    EXPECT_EQ(Stored("/mission/u1"), "null");
}

INSTANTIATE_TEST_SUITE_P(Ids, UnsafeUidTest,
                         ::testing::Values("u1/n", "u1/../u1", "..", "", "u1 x", "u1.x",
                                           std::string(129, 'u')));

TEST_F(RealtimeDbControllerTest, GameLogPrimitivesAddressOneRoundNode) {
    // The key joins the game's id and the round number with an underscore. A slash in the id or a
    // round of 0 gives the empty text instead of a key.
    const std::string key = VORN_RealtimeDbController::RoundKey("R20240305093000", 2);
    ASSERT_EQ(key, "R20240305093000_2");
    EXPECT_EQ(VORN_RealtimeDbController::RoundKey("2024/x", 2), "");
    EXPECT_EQ(VORN_RealtimeDbController::RoundKey("20240305093000", 0), "");

    std::optional<bool> saved, marked, removed;
    db().SaveGameLogRecord("u1", key, R"({"d":"R20240305093000","r":2,"c":0})", Into(saved));
    EXPECT_TRUE(phone().Wait(saved));
    db().MarkGameLogCredited("u1", key, Into(marked));
    EXPECT_TRUE(phone().Wait(marked));
    std::optional<std::pair<bool, std::string>> credit;
    db().LoadGameLogCredit("u1", key, [&](bool ok, const Snapshot& s) { credit = {ok, s.RawJson()}; });
    // The mark is stored as the text "1", so its raw JSON includes the quotes.
    EXPECT_EQ(phone().Wait(credit), std::make_pair(true, std::string(R"("1")")));
    db().RemoveGameLog("u1", key, Into(removed));
    EXPECT_TRUE(phone().Wait(removed));
    std::optional<std::pair<bool, size_t>> all;
    db().LoadGameLogs("u1", [&](bool ok, const Snapshot& s) { all = {ok, s.ChildrenCount()}; });
    // After the only log is removed, reading them all still succeeds and gives no children.
    EXPECT_EQ(phone().Wait(all), std::make_pair(true, size_t{0}));
}

}  // namespace
}  // namespace accounttest
