#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

using platform::Value;

class FaultTest : public CloudTest {
protected:
    void SetUp() override {
        me = NewClient();
        ASSERT_TRUE(SignInCustom(*me, backend(), "u1").first.Ok());
    }
    std::unique_ptr<Client> me;
};

bool IsNetworkError(const Outcome& o) {
    // The guest sign-in looks for the words after the first character of the fault text.
    size_t at = o.message.find("Network error");
    return o.code == ErrorCode::Network && at != std::string::npos && at > 0;
}

TEST_F(FaultTest, DroppedConnectionFailsEveryRequestUntilRestored) {
    me->SetConnected(false);
    EXPECT_TRUE(IsNetworkError(Get(*me, "/users/u1").first));
    EXPECT_TRUE(IsNetworkError(SetJson(*me, "/users/u1", "1")));
    EXPECT_TRUE(IsNetworkError(SignInCustom(*me, backend(), "u1").first));
    me->SetConnected(true);
    ASSERT_TRUE(SignInCustom(*me, backend(), "u1").first.Ok());
    EXPECT_TRUE(SetJson(*me, "/users/u1", "1").Ok());

    // The whole backend offline: every client fails.
    auto other = NewClient();
    backend().SetOnline(false);
    EXPECT_TRUE(IsNetworkError(Get(*me, "/users/u1").first));
    EXPECT_TRUE(IsNetworkError(SignInCustom(*other, backend(), "u2").first));
    backend().SetOnline(true);
    EXPECT_EQ(GetJson(*me, "/users/u1"), "1");
}

TEST_F(FaultTest, RulesMatchByKindAndPathPrefixAndCount) {
    me->InjectFault({RequestKind::Write, "/users", FaultAction::Refuse, 2});
    EXPECT_TRUE(SetJson(*me, "/chip/u1/current", "1").Ok());  // other path
    EXPECT_TRUE(Get(*me, "/users/u1").first.Ok());            // other kind
    EXPECT_EQ(SetJson(*me, "/users/u1", "1").code, ErrorCode::PermissionDenied);
    EXPECT_EQ(SetJson(*me, "/users/u1/n", "1").code, ErrorCode::PermissionDenied);
    EXPECT_TRUE(SetJson(*me, "/users/u1", "2").Ok());  // used up
    EXPECT_EQ(GetJson(*me, "/users/u1"), "2");

    // Backend rules reach every client; prefixes match whole segments.
    auto other = NewClient();
    ASSERT_TRUE(SignInCustom(*other, backend(), "u2").first.Ok());
    backend().InjectFault({RequestKind::Any, "/users/u", FaultAction::Fail, -1});
    EXPECT_TRUE(SetJson(*other, "/users/u2", "1").Ok());
    backend().InjectFault({RequestKind::Read, "/users/u2", FaultAction::Fail, -1});
    EXPECT_TRUE(IsNetworkError(Get(*other, "/users/u2").first));
    backend().ClearFaults();
    EXPECT_TRUE(Get(*other, "/users/u2").first.Ok());
}

TEST_F(FaultTest, HeldAndDelayedRequestsKeepTheClientsOrder) {
    me->InjectFault({RequestKind::Write, "/users/u1", FaultAction::Hold});
    std::promise<Outcome> write;
    me->database().SetValue("/users/u1/n", Value("first"), [&](const Outcome& o) { write.set_value(o); });
    std::promise<std::string> read;
    me->database().GetValue("/users/u1/n",
                            [&](const Outcome&, const Snapshot& s) { read.set_value(s.RawJson()); });
    while (me->HeldCount() == 0) std::this_thread::yield();
    auto readFuture = read.get_future();
    EXPECT_EQ(readFuture.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    me->ReleaseHeld();
    EXPECT_TRUE(Await(write.get_future()).Ok());
    EXPECT_EQ(Await(std::move(readFuture)), R"("first")");

    me->InjectFault({RequestKind::Read, "", FaultAction::Delay, 1, std::chrono::milliseconds(20)});
    EXPECT_EQ(GetJson(*me, "/users/u1/n"), R"("first")");

    // A client destroyed while a request is held does not hang, and the held write still lands.
    auto doomed = NewClient();
    ASSERT_TRUE(SignInCustom(*doomed, backend(), "u1").first.Ok());
    doomed->InjectFault({RequestKind::Write, "", FaultAction::Hold});
    doomed->database().SetValue("/users/u1/n", Value("last"), {});
    while (doomed->HeldCount() == 0) std::this_thread::yield();
    doomed.reset();
    EXPECT_EQ(GetJson(*me, "/users/u1/n"), R"("last")");
}

// The quiet point the multi-app tests step on: every request of every client has run, callbacks
// included, and the requests its callbacks issue too; a held request does not hold it up.
TEST_F(FaultTest, WaitUntilIdleCoversEveryClientAndChainsButNotHeldRequests) {
    auto other = NewClient();
    ASSERT_TRUE(SignInCustom(*other, backend(), "u2").first.Ok());
    other->InjectFault(
        {RequestKind::Write, "/users/u2", FaultAction::Delay, 1, std::chrono::milliseconds(50)});
    std::atomic<int> done{0};
    other->database().SetValue("/users/u2/n", Value(1), [&](const Outcome&) { ++done; });
    me->database().SetValue("/users/u1/n", Value(1), [&](const Outcome&) {
        // issued from a callback: the client stays busy until this one has run as well
        me->database().GetValue("/users/u1/n", [&](const Outcome&, const Snapshot&) { ++done; });
    });
    EXPECT_TRUE(backend().WaitUntilIdle());
    EXPECT_EQ(done.load(), 2);

    me->InjectFault({RequestKind::Write, "/users/u1", FaultAction::Hold});
    std::atomic<bool> held{false}, behind{false};
    me->database().SetValue("/users/u1/n", Value(2), [&](const Outcome&) { held = true; });
    me->database().GetValue("/users/u1/n", [&](const Outcome&, const Snapshot&) { behind = true; });
    other->database().SetValue("/users/u2/n", Value(2), [&](const Outcome&) { ++done; });
    EXPECT_TRUE(backend().WaitUntilIdle());
    EXPECT_EQ(done.load(), 3);  // the other client's request ran
    EXPECT_EQ(me->HeldCount(), 1);
    EXPECT_FALSE(held || behind);
    me->ReleaseHeld();
    EXPECT_TRUE(backend().WaitUntilIdle());
    EXPECT_TRUE(held && behind);
}

// A callback that throws goes no further than the client's worker, and it is reported.
TEST_F(FaultTest, AThrowingCallbackIsReportedAsSwallowed) {
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            me->database().GetValue("/users/u1", [](const Outcome&, const Snapshot&) {
                throw std::runtime_error("callback fault");
            });
            me->Flush();
        },
        "cloud callback: callback fault");
    EXPECT_TRUE(SetJson(*me, "/users/u1", "1").Ok());  // the worker goes on
}

}  // namespace
}  // namespace cloudtest
