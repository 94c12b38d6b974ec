#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/CloudFixture.h"

namespace cloudtest {

using namespace platform::cloud;
using namespace testing_support;

namespace {

using platform::Table;
using platform::Value;

class WriteGroupTest : public CloudTest {
protected:
    void SetUp() override {
        me = NewClient();
        watcher = NewClient();
        ASSERT_TRUE(SignInCustom(*me, backend(), "u1").first.Ok());
        ASSERT_TRUE(SignInCustom(*watcher, backend(), "u1").first.Ok());
    }
    // Keeps me's worker busy at a held read, so that what is issued next queues up behind it. The
    // backend's gate, so that ReleaseTheWorker leaves the client's own Hold rules alone.
    void HoldTheWorker() {
        backend().InjectFault({RequestKind::Read, "/mission/u1", FaultAction::Hold});
        me->database().GetValue("/mission/u1", {});
        while (backend().HeldCount() == 0) std::this_thread::yield();
    }
    void ReleaseTheWorker() { backend().ReleaseHeld(); }
    std::unique_ptr<Client> me;
    std::unique_ptr<Client> watcher;  // another device of the same user, on its own connection
};

// Writes queued together commit together, yet each has its own outcome: one refused, failed or
// malformed fails alone, and the others still land.
TEST_F(WriteGroupTest, QueuedWritesKeepTheirOwnOutcomes) {
    ASSERT_TRUE(SetJson(*me, "/gamelog/u1/stored", R"({"w":1})").Ok());
    HoldTheWorker();
    me->InjectFault({RequestKind::Write, "/vip/u1", FaultAction::Refuse});
    me->InjectFault({RequestKind::Update, "/buy", FaultAction::Fail});
    std::mutex m;
    std::vector<std::pair<int, Outcome>> heard;
    auto note = [&](int i) {
        return [&, i](const Outcome& o) {
            std::lock_guard lock(m);
            heard.emplace_back(i, o);
        };
    };
    auto& db = me->database();
    db.SetRawJson("/users/u1/n", R"("Ann")", note(0));
    db.SetRawJson("/users/u2/n", R"("Bo")", note(1));  // another's record
    db.SetValue("/chip/u1/current", Value(Table{{"chips", 5}}), note(2));
    db.SetRawJson("/mission/u1/m1", R"({"a":)", note(3));       // malformed
    db.SetRawJson("/vip/u1/current", R"({"ets":1})", note(4));  // refused by a fault
    db.UpdateChildren("/", Table{{"buy/u1/1", Value(1)}, {"mission/u1/r", Value(2)}},
                      note(5));                                          // fails whole
    db.SetRawJsonIfAbsent("/gamelog/u1/stored", R"({"w":2})", note(6));  // stored already
    db.SetRawJsonIfAbsent("/gamelog/u1/new", R"({"w":3})", note(7));
    db.UpdateChildren("/mission/u1", Table{{"m3c", Value(7)}}, note(8));
    db.RemoveValue("/users/u1/n", note(9));
    db.SetRawJson("/users/u1/pi", "3", note(10));
    ReleaseTheWorker();
    me->Flush();

    const std::vector<ErrorCode> expected = {ErrorCode::None,
                                             ErrorCode::PermissionDenied,
                                             ErrorCode::None,
                                             ErrorCode::InvalidArgument,
                                             ErrorCode::PermissionDenied,
                                             ErrorCode::Network,
                                             ErrorCode::AlreadyExists,
                                             ErrorCode::None,
                                             ErrorCode::None,
                                             ErrorCode::None,
                                             ErrorCode::None};
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].first, int(i));  // in issue order
        EXPECT_EQ(heard[i].second.code, expected[i]) << i << ": " << heard[i].second.message;
    }
    EXPECT_EQ(GetJson(*watcher, "/users/u1"), R"({"pi":3})");
    EXPECT_EQ(GetJson(*watcher, "/chip/u1/current"), R"({"chips":5})");
    EXPECT_EQ(GetJson(*watcher, "/vip/u1"), "null");
    EXPECT_EQ(GetJson(*watcher, "/buy/u1"), "null");
    EXPECT_EQ(GetJson(*watcher, "/mission/u1"), R"({"m3c":7})");
    EXPECT_EQ(GetJson(*watcher, "/gamelog/u1"), R"({"new":{"w":3},"stored":{"w":1}})");
}

// A write's callback reports success only once its write is stored for everyone: by then the whole
// group is committed, so another connection sees the group's last write already.
TEST_F(WriteGroupTest, ACallbackComesAfterItsGroupCommitted) {
    HoldTheWorker();
    std::string seenByOthers;
    me->database().SetRawJson("/mission/u1/a", "1", [&](const Outcome& o) {
        EXPECT_TRUE(o.Ok());
        seenByOthers = GetJson(*watcher, "/mission/u1");
    });
    for (int i = 2; i <= 50; ++i) me->database().SetRawJson("/mission/u1/b", std::to_string(i));
    ReleaseTheWorker();
    me->Flush();
    EXPECT_EQ(seenByOthers, R"({"a":1,"b":50})");
}

// A write that waits at a held or delayed fault lets the writes before it commit and answer first, as
// they would one by one; the writes behind it wait.
TEST_F(WriteGroupTest, AWaitingWriteLetsTheWritesBeforeItCommit) {
    HoldTheWorker();
    me->InjectFault({RequestKind::Write, "/mission/u1/held", FaultAction::Hold});
    std::atomic<int> answered{0};
    auto count = [&](const Outcome& o) {
        EXPECT_TRUE(o.Ok()) << o.message;
        ++answered;
    };
    me->database().SetRawJson("/mission/u1/before", "1", count);
    me->database().SetRawJson("/mission/u1/held", "2", count);
    me->database().SetRawJson("/mission/u1/after", "3", count);
    ReleaseTheWorker();  // the read goes on; the held write waits at its own gate
    while (me->HeldCount() == 0 || answered.load() == 0) std::this_thread::yield();
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(GetJson(*watcher, "/mission/u1"), R"({"before":1})");
    EXPECT_TRUE(backend().WaitUntilIdle());  // a held write does not keep the backend busy
    me->ReleaseHeld();
    me->Flush();
    EXPECT_EQ(answered.load(), 3);
    EXPECT_EQ(GetJson(*watcher, "/mission/u1"), R"({"after":3,"before":1,"held":2})");
}

// Reads between queued writes see exactly the writes issued before them.
TEST_F(WriteGroupTest, ReadsBetweenQueuedWritesSeeWhatCameBefore) {
    HoldTheWorker();
    std::mutex m;
    std::vector<std::string> reads;
    for (int i = 1; i <= 30; ++i) {
        me->database().SetRawJson("/mission/u1/n", std::to_string(i));
        me->database().SetRawJson("/mission/u1/m", std::to_string(i));
        if (i % 3 == 0) {
            me->database().GetValue("/mission/u1", [&](const Outcome& o, const Snapshot& s) {
                EXPECT_TRUE(o.Ok());
                std::lock_guard lock(m);
                reads.push_back(s.RawJson());
            });
        }
    }
    ReleaseTheWorker();
    me->Flush();
    ASSERT_EQ(reads.size(), 10u);
    for (size_t k = 0; k < reads.size(); ++k) {
        const std::string n = std::to_string(3 * (k + 1));
        EXPECT_EQ(reads[k], R"({"m":)" + n + R"(,"n":)" + n + "}");
    }
}

// Writes still queued when the client goes are not lost.
TEST_F(WriteGroupTest, QueuedWritesLandWhenTheClientIsDestroyed) {
    HoldTheWorker();
    for (int i = 0; i < 600; ++i) me->database().SetRawJson("/gamelog/u1/r" + std::to_string(i), "1");
    me.reset();
    auto [o, s] = Get(*watcher, "/gamelog/u1");
    ASSERT_TRUE(o.Ok());
    EXPECT_EQ(s.ChildrenCount(), 600u);
}

}  // namespace
}  // namespace cloudtest
