/*
 * Tests database transactions and the conditional writes related to them, with two clients of one
 * account acting as competing devices. A transaction reads the node, passes it to a function that
 * makes the new value, and commits only if the node has not changed since; otherwise the function
 * runs again, up to a fixed number of attempts. The tests force such races with plain threads,
 * with held writes and with writes made inside the function itself. Compare-and-set and
 * create-if-absent are checked for the same promise: a value is never replaced unless the caller's
 * condition held.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

using platform::Table;
using platform::Value;

constexpr const char* kBalance = "/chip/u1/current";

// A missing node or a chips value that is not an integer counts as 0, so AddChips also works on an
// empty node.
int64_t ChipsOf(const Snapshot& s) {
    return s.Child("chips").Value().AsInt64().value_or(0);
}

// The balance change two devices make: add n to whatever is stored.
Database::TransactionHandler AddChips(int64_t n, std::atomic<int>* calls = nullptr) {
    // Captures n and the counter pointer by value, as the handler runs after AddChips has
    // returned. The counter itself must outlive the transaction.
    return [n, calls](const Snapshot& current) {
        // Counts runs of the function, not commits: a transaction that is retried adds more than
        // one.
        if (calls) ++*calls;
        // The result replaces the whole node, so other children are dropped:
        // {"chips":100,"log":"a"} with n = -30 becomes {"ca":-30,"chips":70}.
        return TransactionResult::Success(Value(Table{{"chips", ChipsOf(current) + n}, {"ca", n}}));
    };
}

class TransactionTest : public CloudTest {
protected:
    // Both clients sign in as u1, so they have the same rights to the balance and differ only in
    // being separate clients.
    void SetUp() override {
        phone = NewClient();
        tablet = NewClient();
        ASSERT_TRUE(SignInCustom(*phone, backend(), "u1").first.Ok());
        ASSERT_TRUE(SignInCustom(*tablet, backend(), "u1").first.Ok());
    }
    std::unique_ptr<Client> phone;
    std::unique_ptr<Client> tablet;
};

TEST_F(TransactionTest, TheFunctionMakesTheNewValueFromTheStoredOne) {
    struct Case {
        const char* name;
        const char* stored;  // JSON, "null" for nothing
        Database::TransactionHandler update;
        ErrorCode code;
        bool committed;
        const char* reported;  // the completion's value, JSON
        const char* after;     // stored afterwards
    };
    auto throws = [](const Snapshot&) -> TransactionResult { throw std::runtime_error("bad sum"); };
    // An abort is not an error: its code is None, committed is false and the completion carries
    // the stored value. A refused value or a throwing function gives an error code and a null
    // value. In these three cases the stored node stays as it was.
    std::vector<Case> cases = {
        {"creates the node", "null", AddChips(5), ErrorCode::None, true, R"({"ca":5,"chips":5})",
         R"({"ca":5,"chips":5})"},
        {"adds to the stored value", R"({"chips":100,"log":"a"})", AddChips(-30), ErrorCode::None, true,
         R"({"ca":-30,"chips":70})", R"({"ca":-30,"chips":70})"},
        {"aborts", R"({"chips":100})", [](const Snapshot&) { return TransactionResult::Abort(); },
         ErrorCode::None, false, R"({"chips":100})", R"({"chips":100})"},
        {"removes with null", R"({"chips":100})",
         [](const Snapshot&) { return TransactionResult::Success(Value()); }, ErrorCode::None, true, "null",
         "null"},
        {"fills the server timestamp", "null",
         [](const Snapshot&) {
             return TransactionResult::Success(Value(Table{{"at", ServerTimestamp()}}));
         },
         ErrorCode::None, true, R"({"at":1700000000000})", R"({"at":1700000000000})"},
        {"refuses a bad key", R"({"chips":1})",
         [](const Snapshot&) {
             return TransactionResult::Success(Value(Table{{"a.b", 1}}));
         },
         ErrorCode::InvalidArgument, false, "null", R"({"chips":1})"},
        {"reports a throwing function", R"({"chips":1})", throws, ErrorCode::UpdateFunctionFailed, false,
         "null", R"({"chips":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Storing "null" removes what the case before left, so each case starts from exactly its
        // own stored value.
        ASSERT_TRUE(SetJson(*phone, kBalance, c.stored).Ok());
        std::string seen;
        auto update = c.update;
        auto result = Transact(*phone, kBalance, [&](const Snapshot& s) {
            EXPECT_EQ(s.Key(), "current");
            // Keeps the input of the latest run. Nothing else writes the node here, so it must
            // equal the stored JSON, with "null" for an empty node.
            seen = s.RawJson();
            return update(s);
        });
        EXPECT_EQ(seen, c.stored);
        EXPECT_EQ(result.outcome.code, c.code) << result.outcome.message;
        EXPECT_EQ(result.committed, c.committed);
        EXPECT_EQ(result.value.RawJson(), c.reported);
        // Read through the other client, so the check does not rest on anything the writing client
        // might remember.
        EXPECT_EQ(GetJson(*tablet, kBalance), c.after);
    }
    auto failed = Transact(*phone, kBalance, throws);
    // The text of the exception has to reach the caller in the outcome's message.
    EXPECT_NE(failed.outcome.message.find("bad sum"), std::string::npos) << failed.outcome.message;
    EXPECT_EQ(Transact(*phone, "/chip/u1/../x", AddChips(1)).outcome.code, ErrorCode::InvalidPath);
}

// Two phones of one account change the balance at the same time, over and over: every change counts.
TEST_F(TransactionTest, TwoDevicesOfOneAccountLoseNoChange) {
    ASSERT_TRUE(SetJson(*phone, kBalance, R"({"chips":0})").Ok());
    const int perDevice = 150;
    std::atomic<int> committed{0}, calls{0};
    std::mutex m;
    std::vector<Outcome> failures;
    // Completions of both clients come here and may run at the same time, hence the atomic counter
    // and the mutex around the vector.
    auto note = [&](const Outcome& o, bool ok, const Snapshot&) {
        if (ok) ++committed;
        if (!o.Ok()) {
            std::lock_guard lock(m);
            failures.push_back(o);
        }
    };
    auto issue = [&](Client& c, int64_t n) {
        // Only queues the transactions and does not wait for each, so both devices have many under
        // way against the same node.
        for (int i = 0; i < perDevice; ++i) c.database().RunTransaction(kBalance, AddChips(n, &calls), note);
    };
    std::thread a([&] { issue(*phone, 1); });
    std::thread b([&] { issue(*tablet, 1000); });
    a.join();
    b.join();
    // The joins above only show that all transactions were issued. The results below are read
    // without the mutex, so the work has to be finished by then.
    ASSERT_TRUE(backend().WaitUntilIdle());
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(failures.empty()) << failures.front().message;
    EXPECT_EQ(committed.load(), 2 * perDevice);
    // Each committed transaction ran its function at least once; every lost race adds another run,
    // so the exact number is not fixed.
    EXPECT_GE(calls.load(), 2 * perDevice);
    auto [o, s] = Get(*phone, kBalance);
    // 150 additions of 1 and 150 of 1000 give 150150. Because the step sizes differ, a wrong total
    // also hints at whose change was lost.
    EXPECT_EQ(ChipsOf(s), perDevice * 1001);
}

// One phone's commit waits (a slow network) while the other phone changes the balance: the first
// one's function runs again with the value the other stored, and both changes count.
TEST_F(TransactionTest, ACommitHeldWhileTheOtherDeviceWritesRunsAgainWithItsValue) {
    ASSERT_TRUE(SetJson(*phone, kBalance, R"({"chips":100})").Ok());
    // Only the write is held, so the phone's transaction still reads 100 and runs its function
    // once before it stops at the commit.
    phone->InjectFault({RequestKind::Write, kBalance, FaultAction::Hold});
    std::mutex m;
    std::vector<int64_t> phoneSaw;
    std::promise<CloudTest::Transacted> phoneDone;
    phone->database().RunTransaction(
        kBalance,
        [&](const Snapshot& s) {
            std::lock_guard lock(m);
            phoneSaw.push_back(ChipsOf(s));
            return AddChips(10)(s);
        },
        [&](const Outcome& o, bool ok, const Snapshot& s) {
            phoneDone.set_value({o, ok, s});
        });
    while (phone->HeldCount() == 0) std::this_thread::yield();

    // Runs to completion while the phone's commit is parked, so the node goes from 100 to 105
    // underneath it.
    auto other = Transact(*tablet, kBalance, AddChips(5));
    ASSERT_TRUE(other.outcome.Ok()) << other.outcome.message;
    EXPECT_TRUE(other.committed);
    EXPECT_EQ(ChipsOf(other.value), 105);

    phone->ReleaseHeld();
    auto mine = Await(phoneDone.get_future());
    ASSERT_TRUE(mine.outcome.Ok()) << mine.outcome.message;
    EXPECT_TRUE(mine.committed);
    // The second run adds 10 to the tablet's 105; a commit of the first run's result would have
    // left 110.
    EXPECT_EQ(ChipsOf(mine.value), 115);
    EXPECT_EQ(phoneSaw, (std::vector<int64_t>{100, 105}));
    EXPECT_EQ(GetJson(*tablet, kBalance), R"({"ca":10,"chips":115})");

    // The same race with plain writes of a computed balance loses the other device's change: what the
    // transaction is for.
    phone->InjectFault({RequestKind::Write, kBalance, FaultAction::Hold});
    std::promise<Outcome> plain;
    // 125 is worked out from the 115 stored now, plus 10. It is a fixed value, so nothing is
    // worked out again when the write goes through.
    phone->database().SetRawJson(kBalance, R"({"chips":125})", [&](const Outcome& o) { plain.set_value(o); });
    while (phone->HeldCount() == 0) std::this_thread::yield();
    ASSERT_TRUE(SetJson(*tablet, kBalance, R"({"chips":120})").Ok());
    phone->ReleaseHeld();
    EXPECT_TRUE(Await(plain.get_future()).Ok());
    // The tablet had added 5 to reach 120. The late write covers it and leaves 125, where counting
    // both changes would give 130.
    EXPECT_EQ(GetJson(*tablet, kBalance), R"({"chips":125})");
}

// A node that changes under every attempt: the transaction gives up after its bounded attempts.
TEST_F(TransactionTest, ANodeThatKeepsChangingMakesItGiveUp) {
    ASSERT_TRUE(SetJson(*phone, kBalance, R"({"chips":0})").Ok());
    std::atomic<int> calls{0};
    auto result = Transact(*phone, kBalance, [&](const Snapshot& s) {
        // Another device writes between this attempt's read and its commit.
        int n = ++calls;
        // SetJson returns only when the tablet's write is done, so it lands before this attempt
        // can commit. The values 1001, 1002 and so on differ each time, so every attempt finds the
        // node changed.
        EXPECT_TRUE(SetJson(*tablet, kBalance, "{\"chips\":" + std::to_string(1000 + n) + "}").Ok());
        return AddChips(1)(s);
    });
    EXPECT_EQ(result.outcome.code, ErrorCode::MaxRetries) << result.outcome.message;
    EXPECT_FALSE(result.committed);
    EXPECT_FALSE(result.value.Exists());
    // Giving up is bounded by the number of function runs: the first attempt counts towards the
    // limit too.
    EXPECT_EQ(calls.load(), Database::kMaxTransactionAttempts);
    // The last tablet write is what remains, without the phone's extra 1, so no attempt was
    // committed.
    EXPECT_EQ(GetJson(*phone, kBalance), "{\"chips\":" + std::to_string(1000 + calls.load()) + "}");
}

TEST_F(TransactionTest, TheAccessRulesGovernTheReadAndTheWrite) {
    auto other = NewClient();
    ASSERT_TRUE(SignInCustom(*other, backend(), "u2").first.Ok());
    ASSERT_TRUE(SetJson(*other, "/chip/u2/current", R"({"chips":7})").Ok());
    ASSERT_TRUE(SetJson(*other, "/gamelog/u2/20240101_1", R"({"c":0,"w":5})").Ok());
    auto anon = NewClient();
    auto setC = [](const Snapshot&) { return TransactionResult::Success(Value(Table{{"c", "1"}})); };

    struct Case {
        const char* name;
        Client* client;
        const char* path;
        ErrorCode code;
        // Tells the two refusals apart: false means the read was denied and the function was not
        // called, true means that it ran and any refusal came at the write.
        bool functionRuns;
    };
    std::vector<Case> cases = {
        {"another's balance", phone.get(), "/chip/u2/current", ErrorCode::PermissionDenied, false},
        {"signed out", anon.get(), kBalance, ErrorCode::PermissionDenied, false},
        {"outside the layout", phone.get(), "/config/x", ErrorCode::PermissionDenied, false},
        // Readable, and only a create-only grant to write it.
        {"another's stored round", phone.get(), "/gamelog/u2/20240101_1", ErrorCode::PermissionDenied, true},
        {"another's new round", phone.get(), "/gamelog/u2/20240101_2-u1", ErrorCode::None, true},
        {"another's round mark", phone.get(), "/gamelog/u2/20240101_1/c", ErrorCode::PermissionDenied, true},
    };
    for (const auto& c : cases) {
        std::atomic<int> calls{0};
        // Counted outside setC so that every case can share the same function; the transaction
        // itself decides whether it is called.
        auto result = Transact(*c.client, c.path, [&](const Snapshot& s) {
            ++calls;
            return setC(s);
        });
        EXPECT_EQ(result.outcome.code, c.code) << c.name << ": " << result.outcome.message;
        EXPECT_EQ(calls.load() > 0, c.functionRuns) << c.name;
        EXPECT_EQ(result.committed, c.code == ErrorCode::None) << c.name;
    }
    EXPECT_EQ(GetJson(*other, "/chip/u2/current"), R"({"chips":7})");
    // Round 20240101_1 keeps c at 0 after the refused writes to it and to its child, while the new
    // round written by u1 is present.
    EXPECT_EQ(GetJson(*other, "/gamelog/u2"), R"({"20240101_1":{"c":0,"w":5},"20240101_2-u1":{"c":"1"}})");
}

TEST_F(TransactionTest, FaultsFailTheReadOrTheCommit) {
    ASSERT_TRUE(SetJson(*phone, kBalance, R"({"chips":1})").Ok());
    struct Case {
        FaultRule rule;
        ErrorCode code;
        bool functionRuns;
    };
    // The cases share one balance. The first two must leave it at 1, and the third only delays the
    // commit, so it makes it 2. The rule for "/chip" also catches the write to the deeper balance
    // path.
    std::vector<Case> cases = {
        {{RequestKind::Read, kBalance, FaultAction::Fail}, ErrorCode::Network, false},
        {{RequestKind::Write, "/chip", FaultAction::Refuse}, ErrorCode::PermissionDenied, true},
        {{RequestKind::Write, kBalance, FaultAction::Delay, 1, std::chrono::milliseconds(5)},
         ErrorCode::None,
         true},
    };
    for (const auto& c : cases) {
        phone->InjectFault(c.rule);
        std::atomic<int> calls{0};
        auto result = Transact(*phone, kBalance, AddChips(1, &calls));
        EXPECT_EQ(result.outcome.code, c.code) << result.outcome.message;
        EXPECT_EQ(calls.load() > 0, c.functionRuns);
        // Removes the rule before the next case, so that one left unused cannot affect it.
        phone->ClearFaults();
    }
    EXPECT_EQ(GetJson(*phone, kBalance), R"({"ca":1,"chips":2})");
    // With the connection off, the transaction fails with the same Network code as the injected
    // read failure.
    phone->SetConnected(false);
    EXPECT_EQ(Transact(*phone, kBalance, AddChips(1)).outcome.code, ErrorCode::Network);
}

TEST_F(TransactionTest, CompareAndSetWritesOnlyOverTheExpectedValue) {
    struct Case {
        const char* name;
        const char* stored;
        Value expected;
        bool committed;
        const char* after;
    };
    const Value next(Table{{"chips", 9}});
    // The first case names the keys in another order than the stored JSON and still matches.
    // Value() stands for an empty node: it matches where nothing is stored and fails where
    // something is.
    std::vector<Case> cases = {
        {"the same value", R"({"chips":5,"log":"a"})", Value(Table{{"log", "a"}, {"chips", int64_t{5}}}),
         true, R"({"chips":9})"},
        {"another value", R"({"chips":5})", Value(Table{{"chips", 6}}), false, R"({"chips":5})"},
        {"a node expected empty", R"({"chips":5})", Value(), false, R"({"chips":5})"},
        {"an empty node", "null", Value(), true, R"({"chips":9})"},
        {"a value where nothing is", "null", Value(Table{{"chips", 5}}), false, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetJson(*phone, kBalance, c.stored).Ok());
        auto result = CompareAndSet(*phone, kBalance, c.expected, next);
        // A mismatch is not an error: the outcome is Ok in every case, and only committed tells
        // whether the value was written.
        EXPECT_TRUE(result.outcome.Ok()) << result.outcome.message;
        EXPECT_EQ(result.committed, c.committed);
        // Aborted: the value stored instead of the one expected.
        EXPECT_EQ(result.value.RawJson(),
                  c.committed ? std::string(R"({"chips":9})") : GetJson(*tablet, kBalance));
        EXPECT_EQ(GetJson(*tablet, kBalance), c.after);
    }
}

// Log keys written from several devices cannot collide: a create-if-absent write never replaces.
TEST_F(TransactionTest, CreateIfAbsentWritesOnlyANewNode) {
    auto other = NewClient();
    ASSERT_TRUE(SignInCustom(*other, backend(), "u2").first.Ok());
    const std::string key = "/gamelog/u2/20240101_1";
    for (int round = 0; round < 20; ++round) {
        // Each round needs a path of its own, as a node created in an earlier round would make
        // both writes fail.
        const std::string path = key + std::to_string(round) + "-u1";  // written by u1 into u2's log
        std::promise<Outcome> first, second;
        // Two threads issue the writes so that either client can come first; the checks below
        // accept both orders.
        std::thread a([&] {
            phone->database().SetRawJsonIfAbsent(path, R"({"c":0,"w":1})",
                                                 [&](const Outcome& o) { first.set_value(o); });
        });
        std::thread b([&] {
            other->database().SetRawJsonIfAbsent(path, R"({"c":0,"w":2})",
                                                 [&](const Outcome& o) { second.set_value(o); });
        });
        a.join();
        b.join();
        // Joining the threads only means that both calls were made; their outcomes arrive later
        // through the promises.
        Outcome x = Await(first.get_future()), y = Await(second.get_future());
        // Exactly one of the two must succeed: the check fails both when each write lands and when
        // neither does.
        ASSERT_NE(x.Ok(), y.Ok()) << x.message << " / " << y.message;
        const Outcome& lost = x.Ok() ? y : x;
        EXPECT_EQ(lost.code, ErrorCode::AlreadyExists) << lost.message;
        EXPECT_NE(lost.message.find("already exists"), std::string::npos);
        // The stored value has to be the winner's, so the write that was told it lost really left
        // no trace.
        EXPECT_EQ(GetJson(*other, path), x.Ok() ? R"({"c":0,"w":1})" : R"({"c":0,"w":2})");
    }

    // One after the other: the first value stays.
    ASSERT_TRUE(CreateJson(*other, "/gamelog/u2/r-u1", R"({"w":1})").Ok());
    // Neither the client that created the node, nor the other account, nor a write to an existing
    // child may replace anything.
    EXPECT_EQ(CreateJson(*other, "/gamelog/u2/r-u1", R"({"w":2})").code, ErrorCode::AlreadyExists);
    EXPECT_EQ(CreateJson(*phone, "/gamelog/u2/r-u1", R"({"w":3})").code, ErrorCode::AlreadyExists);
    EXPECT_EQ(CreateJson(*other, "/gamelog/u2/r-u1/w", "4").code, ErrorCode::AlreadyExists);
    EXPECT_EQ(GetJson(*other, "/gamelog/u2/r-u1"), R"({"w":1})");
    struct Case {
        const char* path;
        const char* json;
        ErrorCode code;
    };
    // The order matters: the refused writes to /gamelog/u1/n must store nothing, or the last case
    // would find the node taken and get AlreadyExists instead of None.
    for (const Case& c : std::vector<Case>{
             {"/users/u2/n", R"("x")", ErrorCode::PermissionDenied},  // refused whether stored or not
             {"/gamelog/u1/n", "null", ErrorCode::InvalidArgument},
             {"/gamelog/u1/n", R"({"x":{}})", ErrorCode::InvalidArgument},
             {"/gamelog/u1/n", R"({"x":)", ErrorCode::InvalidArgument},
             {"/gamelog/u1/n/", "1", ErrorCode::InvalidPath},
             {"/gamelog/u1/n", R"({"t":{".sv":"timestamp"}})", ErrorCode::None},
         }) {
        EXPECT_EQ(CreateJson(*phone, c.path, c.json).code, c.code) << c.path << " " << c.json;
    }
    // The timestamp placeholder was replaced by the fixture's fixed server time before it was
    // stored.
    EXPECT_EQ(GetJson(*phone, "/gamelog/u1/n"), R"({"t":1700000000000})");
    ASSERT_TRUE(SetJson(*other, "/users/u2/n", R"("Bo")").Ok());
    // Now that a value is stored, the answer is still PermissionDenied and not AlreadyExists, so
    // it does not tell u1 whether the node exists.
    EXPECT_EQ(CreateJson(*phone, "/users/u2/n", R"("x")").code, ErrorCode::PermissionDenied);
    EXPECT_TRUE(
        Done([&](auto cb) { phone->database().SetValueIfAbsent("/users/u1/n", Value("Ann"), cb); }).Ok());
    // The variant that takes a Value follows the same rule as the JSON one: the second write
    // fails, and "Ann" stays.
    EXPECT_EQ(Done([&](auto cb) { phone->database().SetValueIfAbsent("/users/u1/n", Value("Bo"), cb); }).code,
              ErrorCode::AlreadyExists);
    EXPECT_EQ(GetJson(*phone, "/users/u1/n"), R"("Ann")");
}

}  // namespace
}  // namespace cloudtest
