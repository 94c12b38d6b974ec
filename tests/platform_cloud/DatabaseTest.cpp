/*
 * Checks the tree database through real clients: what a write replaces or removes, how updates of
 * several paths succeed or fail as a whole, which paths are valid and who may touch them. Tests
 * write JSON or typed values, then read the node back as compact text or a Snapshot. The client
 * `me`, signed in as u1, is set up before each test; where rights matter, a second client for u2
 * or one with no user joins on the same backend. Most requests are awaited one by one, while the
 * ordering test issues many and flushes.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

using platform::Table;
using platform::Value;

class DatabaseTest : public CloudTest {
protected:
    // Signs in first, because the access rules refuse a client without a user. If the ASSERT fails
    // here, GoogleTest skips the test body.
    void SetUp() override {
        me = NewClient();
        ASSERT_TRUE(SignInCustom(*me, backend(), "u1").first.Ok());
    }
    // A member of the derived class, so it is destroyed before the fixture's backend that it talks
    // to.
    std::unique_ptr<Client> me;
};

// Absence is an answer and not an error: the read succeeds with null, and the snapshot still knows
// its key from the last segment of the path.
TEST_F(DatabaseTest, MissingPathSucceedsWithNoValue) {
    auto [o, s] = Get(*me, "/users/u1/none");
    EXPECT_TRUE(o.Ok());
    EXPECT_FALSE(s.Exists());
    EXPECT_EQ(s.RawJson(), "null");
    EXPECT_TRUE(s.Value().IsNull());
    EXPECT_EQ(s.Key(), "none");
}

TEST_F(DatabaseTest, WholeNodeWritesReplaceAndReadBackTyped) {
    ASSERT_TRUE(
        SetJson(*me, "/users/u1", R"({"t":"t","pi":3,"pu":"","list":[1,"a"],"nest":{"x":{"y":true}}})").Ok());
    ASSERT_TRUE(SetJson(*me, "/users/u1/nest/x/y/z", "5").Ok());  // an object replaces the scalar above it
    // The path works without its leading slash as well.
    auto [o, s] = Get(*me, "users/u1");
    ASSERT_TRUE(o.Ok());
    Value v = s.Value();
    const Table* t = v.AsTable();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetInt64("pi"), 3);
    // An empty text is a value and is kept, unlike an empty object, which removes its node.
    EXPECT_EQ(*t->GetString("pu"), "");
    ASSERT_TRUE(t->GetArray("list"));
    EXPECT_EQ(t->GetArray("list")->size(), 2u);
    // Child takes a relative path of several segments, and an array element is reached by its
    // index, as "list/1" on the next line.
    EXPECT_EQ(s.Child("nest/x/y/z").Value().AsInt64(), 5);
    EXPECT_EQ(s.Child("list/1").Value(), Value("a"));

    // Whole-node write: keys not in the new value are gone; an empty object removes the node.
    ASSERT_TRUE(SetJson(*me, "/users/u1", R"({"n":"Ann"})").Ok());
    EXPECT_EQ(GetJson(*me, "/users/u1"), R"({"n":"Ann"})");
    // The value is the text "1" and not a number, so it reads back with its quotes.
    ASSERT_TRUE(Done([&](auto cb) { me->database().SetValue("/users/u1/n", Value("1"), cb); }).Ok());
    EXPECT_EQ(GetJson(*me, "/users/u1/n"), R"("1")");
    ASSERT_TRUE(SetJson(*me, "/users/u1", "{}").Ok());
    EXPECT_EQ(GetJson(*me, "/users/u1"), "null");
}

// Every value without a leaf is a removal of its path and nothing else: below a stored number or text
// it removes nothing (there is nothing there), and at the stored node it removes that node.
TEST_F(DatabaseTest, ValuesWithoutLeavesAllRemoveAlike) {
    // The last two look as if they had content, but no branch of them ends in a value, so they
    // count as empty too.
    for (const char* empty : {"null", "{}", "[]", R"({"x":null})", R"({"x":{},"y":[null]})"}) {
        ASSERT_TRUE(SetJson(*me, "/users/u1", R"({"pi":3,"n":"Ann"})").Ok());
        EXPECT_TRUE(SetJson(*me, "/users/u1/pi/a", empty).Ok()) << empty;
        EXPECT_TRUE(SetJson(*me, "/users/u1/n/a/b", empty).Ok()) << empty;
        EXPECT_TRUE(Update(*me, "/users/u1", Table{{"pi/b", Value()}}).Ok()) << empty;
        // Nothing was lost by the writes below the number and the text. The keys come back sorted,
        // n before pi, though they were written the other way round.
        EXPECT_EQ(GetJson(*me, "/users/u1"), R"({"n":"Ann","pi":3})") << empty;
        EXPECT_TRUE(SetJson(*me, "/users/u1/pi", empty).Ok()) << empty;
        EXPECT_EQ(GetJson(*me, "/users/u1"), R"({"n":"Ann"})") << empty;
    }
    // A removal is governed as a removal: another's stored round may not be emptied this way either.
    auto other = NewClient();
    ASSERT_TRUE(SignInCustom(*other, backend(), "u2").first.Ok());
    ASSERT_TRUE(SetJson(*other, "/gamelog/u2/20240101_1", R"({"c":0,"w":5})").Ok());
    EXPECT_EQ(SetJson(*me, "/gamelog/u2/20240101_1", R"({"w":null})").code, ErrorCode::PermissionDenied);
    // This round does not exist, yet the removal is refused as well: the right to remove does not
    // depend on whether there is something to remove.
    EXPECT_EQ(SetJson(*me, "/gamelog/u2/20240101_2", R"({"w":null})").code, ErrorCode::PermissionDenied);
    EXPECT_EQ(GetJson(*other, "/gamelog/u2"), R"({"20240101_1":{"c":0,"w":5}})");
}

TEST_F(DatabaseTest, ServerTimestampIsFilledWithTheWriteTime) {
    // The fixture's clock stands still unless advanced, so the stored times can be compared
    // exactly: t0 for the first write and t0 + 5 for the second.
    int64_t t0 = m_now;
    // This is the raw JSON form of the placeholder; ServerTimestamp() below is the form used
    // inside a Table. Both are replaced by the backend's time.
    ASSERT_TRUE(SetJson(*me, "/chip/u1/logs/20240101120000", R"({"c1":0,"sts":{".sv":"timestamp"}})").Ok());
    Advance(5);
    ASSERT_TRUE(
        Update(*me, "/",
               Table{{"/chip/u1/current", Value(Table{{"chips", int64_t{5}}, {"at", ServerTimestamp()}})}})
            .Ok());
    auto [o, s] = Get(*me, "/chip/u1");
    ASSERT_TRUE(o.Ok());
    EXPECT_EQ(s.Child("logs/20240101120000/sts").Value().AsInt64(), t0);
    EXPECT_EQ(s.Child("current/at").Value().AsInt64(), t0 + 5);
    EXPECT_EQ(s.Child("current/chips").Value().AsInt64(), 5);
}

// An update names several nodes by path. Either every named node is replaced or, if one of them is
// refused, none is changed.
TEST_F(DatabaseTest, MultiPathUpdateReplacesEachNodeAllOrNothing) {
    ASSERT_TRUE(SetJson(*me, "/chip/u1/current", R"({"chips":1,"ca":1,"log":"a"})").Ok());
    ASSERT_TRUE(SetJson(*me, "/vip/u1/current", R"({"ets":7})").Ok());

    struct Case {
        const char* name;
        Table update;
        ErrorCode code;
    };
    // The two overlapping paths lie one inside the other, so the result would depend on which is
    // applied first. A bad segment in a path gives InvalidPath, while a bad key inside a value
    // gives InvalidArgument.
    std::vector<Case> cases = {
        {"one refused path",
         Table{{"/chip/u1/current", Value(Table{{"chips", 2}})}, {"/users/u2/n", Value("x")}},
         ErrorCode::PermissionDenied},
        {"overlapping paths",
         Table{{"/chip/u1", Value(Table{{"a", 1}})}, {"/chip/u1/current/chips", Value(3)}},
         ErrorCode::InvalidArgument},
        {"unsafe key", Table{{"/chip/u1/current", Value(Table{{"chips", 2}})}, {"/vip/u1/../x", Value(1)}},
         ErrorCode::InvalidPath},
        {"bad key in a value", Table{{"/chip/u1/current", Value(Table{{"a.b", 2}})}},
         ErrorCode::InvalidArgument},
    };
    for (const auto& c : cases) {
        Outcome o = Update(*me, "/", c.update);
        EXPECT_EQ(o.code, c.code) << c.name << ": " << o.message;
    }
    // The fault matches just the /vip path, but it fails the whole update: chips must still be 1
    // afterwards, not 2.
    me->InjectFault({RequestKind::Update, "/vip", FaultAction::Fail});
    Outcome failed = Update(
        *me, "/", Table{{"/chip/u1/current", Value(Table{{"chips", 2}})}, {"/vip/u1/current", Value(1)}});
    EXPECT_EQ(failed.code, ErrorCode::Network);
    EXPECT_EQ(GetJson(*me, "/chip/u1/current"), R"({"ca":1,"chips":1,"log":"a"})");
    EXPECT_EQ(GetJson(*me, "/vip/u1/current"), R"({"ets":7})");

    // Accepted: each named node is replaced whole, siblings stay.
    ASSERT_TRUE(
        Update(*me, "/",
               Table{{"/chip/u1/current", Value(Table{{"chips", 9}})}, {"vip/u1/current/ta", Value(2)}})
            .Ok());
    // Naming /chip/u1/current drops ca and log along with the old chips. Naming the deeper
    // /vip/u1/current/ta leaves its sibling ets alone.
    EXPECT_EQ(GetJson(*me, "/chip/u1/current"), R"({"chips":9})");
    EXPECT_EQ(GetJson(*me, "/vip/u1/current"), R"({"ets":7,"ta":2})");
}

// Mixes three kinds of write on the same node without waiting, to show that they share one order.
TEST_F(DatabaseTest, UnawaitedWritesApplyInIssueOrder) {
    std::mutex m;
    std::vector<int> completed;
    const int n = 200;
    for (int i = 0; i < n; ++i) {
        // Takes i by value, because the loop has moved on by the time the callback runs.
        auto note = [&, i](const Outcome& o) {
            EXPECT_TRUE(o.Ok()) << o.message;
            std::lock_guard lock(m);
            completed.push_back(i);
        };
        if (i % 3 == 0) {
            me->database().SetValue("/mission/u1/m3c", Value(int64_t{i}), note);
        } else if (i % 3 == 1) {
            me->database().UpdateChildren("/mission/u1",
                                          Table{{"m3c", Value(int64_t{i})}, {"r", Value(int64_t{i})}}, note);
        } else {
            me->database().SetRawJson("/mission/u1/m3c", std::to_string(i), note);
        }
    }
    // Issued while signed in; signing out right after does not refuse them.
    me->auth().SignOut();
    me->Flush();
    ASSERT_EQ(completed.size(), size_t(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(completed[i], i);
    ASSERT_TRUE(SignInCustom(*me, backend(), "u1").first.Ok());
    // The last write is i = 199, and 199 % 3 is 1, so it is an UpdateChildren that sets both m3c
    // and r to 199. An order other than the issue order could leave a smaller number.
    EXPECT_EQ(GetJson(*me, "/mission/u1"), R"({"m3c":199,"r":199})");
}

TEST_F(DatabaseTest, UnsafePathsAreRefused) {
    const char* paths[] = {"a/../b",  "..",       "users/u1/../u2", "users//u1", "users/u1/",    "users/u1.x",
                           "users/#", "users/$x", "users/[0]",      "users/a]",  "users/u1/\x01"};
    // A path is checked alike for reading, writing and removing. The list includes a doubled
    // slash, a trailing slash and a control character.
    for (const char* p : paths) {
        EXPECT_EQ(Get(*me, p).first.code, ErrorCode::InvalidPath) << p;
        EXPECT_EQ(SetJson(*me, p, "1").code, ErrorCode::InvalidPath) << p;
        EXPECT_EQ(Remove(*me, p).code, ErrorCode::InvalidPath) << p;
    }
    // Here the path is fine and the fault lies in the value: a forbidden key, also when nested, or
    // JSON that breaks off. That is why the code is InvalidArgument.
    EXPECT_EQ(SetJson(*me, "/users/u1", R"({"a.b":1})").code, ErrorCode::InvalidArgument);
    EXPECT_EQ(SetJson(*me, "/users/u1", R"({"a":{"$x":1}})").code, ErrorCode::InvalidArgument);
    EXPECT_EQ(SetJson(*me, "/users/u1", R"({"a":)").code, ErrorCode::InvalidArgument);
    EXPECT_EQ(Done([&](auto cb) { me->database().UpdateChildrenRawJson("/", "[1]", cb); }).code,
              ErrorCode::InvalidArgument);
    // A quote in a key is only text: bound parameters keep it out of the SQL.
    EXPECT_TRUE(SetJson(*me, "/users/u1/x' OR '1'='1", "1").Ok());
    EXPECT_EQ(GetJson(*me, "/users/u1"), R"({"x' OR '1'='1":1})");
}

// A user has full rights below their own uid. In another's game log they may read a round's c mark
// and add a new round whose key ends in their own uid, as "20240101_2-u1" does for u1.
TEST_F(DatabaseTest, AccessRules) {
    auto other = NewClient();
    ASSERT_TRUE(SignInCustom(*other, backend(), "u2").first.Ok());
    ASSERT_TRUE(SetJson(*other, "/users/u2", R"({"n":"Bo"})").Ok());
    auto anon = NewClient();

    for (const char* own : {"/users/u1", "/chip/u1/current", "/vip/u1/logs/1", "/mission/u1", "/buy/u1/1",
                            "/gamelog/u1/20240101_1"}) {
        EXPECT_TRUE(SetJson(*me, own, R"({"a":1})").Ok()) << own;
        EXPECT_EQ(GetJson(*me, own), R"({"a":1})") << own;
        EXPECT_TRUE(Remove(*me, own).Ok()) << own;
    }
    struct Case {
        const char* what;
        Outcome outcome;
        ErrorCode code;
    };
    ASSERT_TRUE(SetJson(*other, "/gamelog/u2/20240101_1", R"({"c":0,"w":5})").Ok());
    // The requests run while this list is being built, from top to bottom, and the loop afterwards
    // only compares stored outcomes. A new entry therefore sees the data that earlier entries
    // left.
    std::vector<Case> cases = {
        {"read another's user record", Get(*me, "/users/u2").first, ErrorCode::PermissionDenied},
        {"write another's balance", SetJson(*me, "/chip/u2/current", "{\"chips\":1}"),
         ErrorCode::PermissionDenied},
        {"read another's whole game-log node", Get(*me, "/gamelog/u2").first, ErrorCode::PermissionDenied},
        {"read another's round mark", Get(*me, "/gamelog/u2/20240101_1/c").first, ErrorCode::None},
        {"upload another's new round", SetJson(*me, "/gamelog/u2/20240101_2-u1", R"({"c":0,"w":9})"),
         ErrorCode::None},
        {"upload another's round without the writer", SetJson(*me, "/gamelog/u2/20240101_3", R"({"c":0})"),
         ErrorCode::PermissionDenied},
        {"upload in another writer's name", SetJson(*me, "/gamelog/u2/20240101_3-u3", R"({"c":0})"),
         ErrorCode::PermissionDenied},
        {"overwrite another's stored round", SetJson(*me, "/gamelog/u2/20240101_1", R"({"c":0,"w":99})"),
         ErrorCode::PermissionDenied},
        {"mark another's round", SetJson(*me, "/gamelog/u2/20240101_1/c", R"("1")"),
         ErrorCode::PermissionDenied},
        {"remove another's round", Remove(*me, "/gamelog/u2/20240101_1"), ErrorCode::PermissionDenied},
        {"read the root", Get(*me, "/").first, ErrorCode::PermissionDenied},
        {"write outside the layout", SetJson(*me, "/config/x", "1"), ErrorCode::PermissionDenied},
        {"read a whole folder", Get(*me, "/users").first, ErrorCode::PermissionDenied},
        {"signed out read", Get(*anon, "/users/u1").first, ErrorCode::PermissionDenied},
        {"signed out write", SetJson(*anon, "/users/u1", "1"), ErrorCode::PermissionDenied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.outcome.code, c.code) << c.what << ": " << c.outcome.message;
        if (c.code == ErrorCode::PermissionDenied) {
            // Asking rfind to look at position 0 alone makes this a test for the start of the
            // message.
            EXPECT_EQ(c.outcome.message.rfind("Permission denied", 0), 0u);
        }
    }
    // Of the attempts on this log, the one accepted upload is all that was added, and the first
    // round still has w = 5.
    EXPECT_EQ(GetJson(*other, "/gamelog/u2"),
              R"({"20240101_1":{"c":0,"w":5},"20240101_2-u1":{"c":0,"w":9}})");
    EXPECT_EQ(GetJson(*other, "/users/u2"), R"({"n":"Bo"})");
}

// Callbacks do not run on the thread that issued the request, so whatever they share with it needs
// a lock or a promise.
TEST_F(DatabaseTest, CompletionsArriveOnTheWorkerThread) {
    std::promise<std::thread::id> p;
    me->database().GetValue(
        "/users/u1", [&](const Outcome&, const Snapshot&) { p.set_value(std::this_thread::get_id()); });
    EXPECT_NE(Await(p.get_future()), std::this_thread::get_id());
}

}  // namespace
}  // namespace cloudtest
