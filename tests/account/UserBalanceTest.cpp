/*
 * Chip changes are sent through SaveUserChips or a user record, and the tests check that the
 * balance under current and the entries under logs tell the same story. Faults on a single read,
 * write or update show what survives when one step is delayed or lost. Two phones sharing one
 * backend show that changes build on the stored balance. Work for a given phone runs inside a
 * PlayerScope of its player when two phones are in play, and the scope must be closed before the
 * other phone's begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/account/AccountFixture.h"

namespace accounttest {
namespace {

using Json = nlohmann::json;

class UserBalanceTest : public AccountTest {
protected:
    // A node that does not exist reads as the text "null", which parses to a JSON null of size 0
    // instead of failing.
    Json StoredJson(const std::string& path) { return Json::parse(Stored(path)); }

    // The log entries in the order written (keys of one second: stamp, stamp_1, stamp_2, ...).
    std::vector<Json> EntriesInOrder() {
        Json logs = StoredJson("/chip/u1/logs");
        std::vector<std::pair<long, Json>> byNumber;
        for (auto it = logs.begin(); it != logs.end(); ++it) {
            const std::string& key = it.key();
            const auto sep = key.find('_');
            // The number after the underscore is compared as a number, because as text stamp_10
            // would sort before stamp_2. A key without a suffix counts as 0 and so comes first.
            byNumber.emplace_back(sep == std::string::npos ? 0 : std::stol(key.substr(sep + 1)), it.value());
        }
        std::sort(byNumber.begin(), byNumber.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Json> out;
        for (auto& [n, e] : byNumber) out.push_back(e);
        return out;
    }

    // Every entry names the balance it replaced and the one it stored, one after another, and the last
    // one is the stored balance.
    void ExpectExactChain(int64_t finalBalance, size_t entries) {
        // A wrong entry count ends only this helper, not the calling test, and keeps the loop from
        // reporting a string of follow-on mismatches.
        const std::vector<Json> chain = EntriesInOrder();
        ASSERT_EQ(chain.size(), entries);
        // The chain starts at 0, so this check fits only accounts that had no balance before the
        // test. Changes of 100 and 20 must give c1 0, ca 100, cs 100 and then c1 100, ca 20, cs
        // 120.
        int64_t before = 0;
        for (const Json& e : chain) {
            EXPECT_EQ(e["c1"].get<int64_t>(), before) << e.dump();
            EXPECT_EQ(e["c1"].get<int64_t>() + e["ca"].get<int64_t>(), e["cs"].get<int64_t>()) << e.dump();
            before = e["cs"].get<int64_t>();
        }
        EXPECT_EQ(before, finalBalance);
        EXPECT_EQ(StoredJson("/chip/u1/current/chips"), finalBalance);
    }

    // The scope ends with this call, so a caller that goes on to wait for ok has to open its own.
    void Change(Phone& p, int64_t chips, std::optional<bool>& ok) {
        platform::PlayerScope scope(p.player());
        p.db->SaveUserChips("u1", chips, 0, std::nullopt, Into(ok));
    }
};

TEST_F(UserBalanceTest, BalanceAndItsLogEntryAreStoredInOneWrite) {
    phone().client().InjectFault({RequestKind::Write, "/chip/u1/current", FaultAction::Hold});
    std::optional<bool> ok;
    db().SaveUserChips("u1", 300, 300, std::nullopt, Into(ok));
    ASSERT_TRUE(phone().RunUntil([&] { return phone().client().HeldCount() == 1; }));
    // The whole node is still absent while the write is held, so neither the balance nor a log
    // entry has gone ahead of it.
    EXPECT_EQ(Stored("/chip/u1"), "null");

    phone().client().ReleaseHeld();
    EXPECT_TRUE(phone().Wait(ok));
    EXPECT_EQ(StoredJson("/chip/u1/current/c1"), 0);
    ExpectExactChain(300, 1);
}

TEST_F(UserBalanceTest, LogCopyLostWithItsRequestIsMadeByTheNextChange) {
    phone().client().InjectFault({RequestKind::Update, "/chip/u1/logs", FaultAction::Fail});
    std::optional<bool> first;
    db().SaveUserChips("u1", 100, 100, std::nullopt, Into(first));
    EXPECT_TRUE(phone().Wait(first));  // the balance is stored; only its copy under logs is missing
    EXPECT_EQ(Stored("/chip/u1/logs"), "null");

    std::optional<bool> second;
    // Two entries can only be found afterwards if this change also writes the one that the failed
    // update lost.
    db().SaveUserChips("u1", 20, 120, std::nullopt, Into(second));
    EXPECT_TRUE(phone().Wait(second));
    ExpectExactChain(120, 2);
}

// Two phones of one user: one's write waits at the cloud while the other's change completes; the
// first is then applied to what the second stored.
TEST_F(UserBalanceTest, HeldChangeOfOnePhoneIsAppliedOnTopOfTheOther) {
    Phone other(m_backend, "phone-b");
    ASSERT_TRUE(other.SignIn("u1").Ok());
    {
        platform::PlayerScope scope(phone().player());
        phone().client().InjectFault({RequestKind::Write, "/chip/u1/current", FaultAction::Hold});
    }
    std::optional<bool> held, quick;
    Change(phone(), 100, held);
    {
        platform::PlayerScope scope(phone().player());
        ASSERT_TRUE(phone().RunUntil([&] { return phone().client().HeldCount() == 1; }));
    }
    // With the first phone's write still held, this change finds no stored balance and completes
    // first.
    Change(other, 50, quick);
    {
        platform::PlayerScope scope(other.player());
        EXPECT_TRUE(other.Wait(quick));
    }
    platform::PlayerScope scope(phone().player());
    phone().client().ReleaseHeld();
    EXPECT_TRUE(phone().Wait(held));
    ExpectExactChain(150, 2);
    // The held change must be the second entry: 50 goes from 0 to 50, then 100 goes from 50 to
    // 150. Had it been stored with the balance it saw at first, the 50 would be lost.
    EXPECT_EQ(EntriesInOrder()[1]["ca"], 100);
}

TEST_F(UserBalanceTest, ChangesOfTwoPhonesAtOnceLoseNoUpdate) {
    Phone other(m_backend, "phone-b");
    ASSERT_TRUE(other.SignIn("u1").Ok());
    // The vector is sized once and never grows, so the callbacks can safely write to their slot by
    // index.
    std::vector<std::optional<bool>> results(12);
    int64_t sum = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        // Every third change takes 7 away and the others add 10 times their position: 10, 20, -7,
        // 40, 50, -7 and so on, 452 in total. A lost or doubled change shows up in that sum.
        const int64_t chips = (i % 3 == 2) ? -7 : static_cast<int64_t>(10 * (i + 1));
        sum += chips;
        platform::PlayerScope scope((i % 2 ? other : phone()).player());
        (i % 2 ? other : phone()).db->SaveUserChips("u1", chips, 0, std::nullopt, [&results, i](bool ok) {
            results[i] = ok;
        });
    }
    const auto allDone = [&] {
        return std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
    };
    // Both phones are stepped in turn, so each can finish work while the other's is under way. The
    // limit amounts to at least two seconds of sleeping, so a callback that never comes fails the
    // assertion below instead of hanging the test.
    for (int frame = 0; frame < 20000 && !allDone(); ++frame) {
        {
            platform::PlayerScope scope(phone().player());
            phone().Frames(1);
        }
        {
            platform::PlayerScope scope(other.player());
            other.Frames(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The results are dereferenced next, which is only valid once each of them has a value.
    ASSERT_TRUE(allDone());
    for (const auto& r : results) EXPECT_TRUE(*r);
    platform::PlayerScope scope(phone().player());
    ExpectExactChain(sum, results.size());
}

TEST_F(UserBalanceTest, FirstSignInBonusIsGrantedOnceAndNeverOverAStoredBalance) {
    VORN_User& user = *phone().user;
    std::optional<bool> granted;
    user.AddFirstTimeBonus(3000, [&](bool g) { granted = g; });
    EXPECT_TRUE(phone().Wait(granted));
    EXPECT_EQ(user.ChipAmount, 3000);

    // The same account signing in for the "first" time again (its /users node lost) keeps its balance.
    user.ChipAmount = 0;
    // Without the reset, Wait would find the first answer still there and return it at once.
    granted.reset();
    user.AddFirstTimeBonus(3000, [&](bool g) { granted = g; });
    EXPECT_FALSE(phone().Wait(granted));
    // A refused bonus still brings the record up to date: the 0 set above is replaced by the
    // stored 3000.
    EXPECT_EQ(user.ChipAmount, 3000);
    ExpectExactChain(3000, 1);
}

TEST_F(UserBalanceTest, AccountWithAStoredBalanceButNoUserRecordGetsNoBonus) {
    ASSERT_TRUE(
        Put("/chip/u1/current", R"({"chips": 700, "ca": 700, "ct": "x", "log": "20240101000000"})").Ok());
    VORN_User& user = *phone().user;
    std::optional<bool> granted;
    user.AddFirstTimeBonus(3000, [&](bool g) { granted = g; });
    EXPECT_FALSE(phone().Wait(granted));
    EXPECT_EQ(user.ChipAmount, 700);
    EXPECT_EQ(StoredJson("/chip/u1/current/chips"), 700);
    // A refusal leaves the logs alone too, even though the stored record names a log key.
    EXPECT_EQ(Stored("/chip/u1/logs"), "null");
}

// The record shows the stored balance once its change is stored, so a change made by another phone
// meanwhile shows too.
TEST_F(UserBalanceTest, AddOnItemsShowsTheStoredBalance) {
    ASSERT_TRUE(
        Put("/chip/u1/current", R"({"chips": 1000, "ca": 1000, "ct": "x", "log": "20240101000000"})").Ok());
    VORN_User& user = *phone().user;
    user.ChipAmount = 400;  // an old reading
    user.AddOnItems(-150, 0, std::nullopt);
    // The record changes at once from its own old reading, 400 - 150 = 250. Once the change is
    // stored it is corrected to 1000 - 150 = 850.
    EXPECT_EQ(user.ChipAmount, 250);
    ASSERT_TRUE(phone().RunUntil([&] { return user.ChipAmount == 850; }));
    EXPECT_EQ(StoredJson("/chip/u1/current/chips"), 850);
    EXPECT_EQ(StoredJson("/chip/u1/current/c1"), 1000);
}

// A change the cloud did not take goes again with the next one.
TEST_F(UserBalanceTest, FailedChangeGoesAgainWithTheNextOne) {
    VORN_User& user = *phone().user;
    // The failure hits the read of the current balance, so the change ends before anything is
    // written.
    phone().client().InjectFault({RequestKind::Read, "/chip/u1/current", FaultAction::Fail});
    user.AddOnItems(500, 0, std::nullopt);
    phone().Frames(5);
    // Frames on both sides of the flush give the request time to go out, then to be answered, then
    // to have that answer handled.
    phone().client().Flush();
    phone().Frames(2);
    // The record keeps showing the 500 although the cloud has nothing stored yet.
    EXPECT_EQ(user.ChipAmount, 500);
    EXPECT_EQ(Stored("/chip/u1"), "null");

    user.AddOnItems(25, 0, std::nullopt);
    // Waiting for two entries shows that the 500 and the 25 are logged separately and not merged
    // into one change of 525.
    ASSERT_TRUE(phone().RunUntil([&] { return StoredJson("/chip/u1/logs").size() == 2; }));
    EXPECT_EQ(user.ChipAmount, 525);
    ExpectExactChain(525, 2);
}

}  // namespace
}  // namespace accounttest
