/*
 * Turns the cloud client's callback requests into calls that return their answer, so a test reads
 * top to bottom. Each helper starts a request whose callback fills a promise, then blocks on the
 * future in Await, which gives up after 30 seconds with a test failure and a default value.
 * Requests that answer with an Outcome alone go through Done; sign-in, reads and transactions
 * carry more, so they build their own promise of a pair or a Transacted.
 */
#include "tests/support/CloudFixture.h"

#include "platform/core/Value.h"

namespace testing_support {

using platform::cloud::Outcome;
using platform::cloud::SignInResult;
using platform::cloud::Snapshot;

platform::cloud::BackendOptions TestBackendOptions(const std::filesystem::path& dir,
                                                   std::function<int64_t()> clockMs) {
    platform::cloud::BackendOptions o;
    o.dataDir = dir;
    o.tokenKeyHex = kTestKey;
    o.passwordIterations = 1000;
    o.clockMs = std::move(clockMs);
    return o;
}

std::pair<Outcome, SignInResult> CloudTest::SignInCustom(Client& c, Backend& b, const std::string& uid) {
    std::promise<std::pair<Outcome, SignInResult>> p;
    // The minted token is dereferenced at once, so uid has to be one that b can mint a token for.
    // c should be a client of the same backend b.
    c.auth().SignInWithCustomToken(*b.MintCustomToken(uid), [&](const Outcome& o, const SignInResult& r) {
        p.set_value({o, r});
    });
    return Await(p.get_future());
}

Outcome CloudTest::SetJson(Client& c, const std::string& path, const std::string& json) {
    // The lambda takes its callback as auto because Done passes in a closure of its own, whose
    // type has no name.
    return Done([&](auto cb) { c.database().SetRawJson(path, json, cb); });
}

Outcome CloudTest::Update(Client& c, const std::string& path, const platform::Table& t) {
    return Done([&](auto cb) { c.database().UpdateChildren(path, t, cb); });
}

Outcome CloudTest::Remove(Client& c, const std::string& path) {
    return Done([&](auto cb) { c.database().RemoveValue(path, cb); });
}

std::pair<Outcome, Snapshot> CloudTest::Get(Client& c, const std::string& path) {
    std::promise<std::pair<Outcome, Snapshot>> p;
    c.database().GetValue(path, [&](const Outcome& o, const Snapshot& s) { p.set_value({o, s}); });
    return Await(p.get_future());
}

std::string CloudTest::GetJson(Client& c, const std::string& path) {
    auto [o, s] = Get(c, path);
    // A failed read marks the test as failed but does not stop it: the caller still gets the
    // snapshot's text.
    EXPECT_TRUE(o.Ok()) << path << ": " << o.message;
    return s.RawJson();
}

CloudTest::Transacted CloudTest::Transact(Client& c, const std::string& path,
                                          platform::cloud::Database::TransactionHandler update) {
    std::promise<Transacted> p;
    // The outcome and the committed flag are kept apart, so a test can tell a request that failed
    // from one that ran without committing.
    c.database().RunTransaction(path, std::move(update),
                                [&](const Outcome& o, bool committed, const Snapshot& s) {
                                    p.set_value({o, committed, s});
                                });
    return Await(p.get_future());
}

CloudTest::Transacted CloudTest::CompareAndSet(Client& c, const std::string& path,
                                               const platform::Value& expected,
                                               const platform::Value& value) {
    std::promise<Transacted> p;
    c.database().CompareAndSet(path, expected, value,
                               [&](const Outcome& o, bool committed, const Snapshot& s) {
                                   p.set_value({o, committed, s});
                               });
    return Await(p.get_future());
}

Outcome CloudTest::CreateJson(Client& c, const std::string& path, const std::string& json) {
    return Done([&](auto cb) { c.database().SetRawJsonIfAbsent(path, json, cb); });
}

}  // namespace testing_support
