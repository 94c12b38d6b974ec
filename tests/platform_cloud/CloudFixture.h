/*
 * Supplies what the tests build on, and turns the callback interface of Client into calls that
 * return their result. Each helper makes a promise, issues the request with a callback that fills
 * it, and passes the future to Await. The backend is created at its first use, and the clients
 * made here all talk to that one.
 */
#pragma once
// A backend in a temporary folder with a fixed key, a settable clock and cheap password hashes, and
// blocking helpers that wait for a request's callback.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"

namespace cloudtest {

using namespace platform::cloud;

// Thirty-two bytes, 00 to 1f, written as 64 hex digits.
inline constexpr const char* kTestKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random numbers go into the name, so that test processes running side by side are
        // unlikely to share a folder.
        m_path = std::filesystem::temp_directory_path() /
                 ("vorn-cloud-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Waits up to 30 seconds. On a timeout it records a failure and returns T{}, so T must be
// default-constructible and the test runs on with an empty result.
template <class T>
T Await(std::future<T> f) {
    if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "request did not complete";
        return T{};
    }
    return f.get();
}

class CloudTest : public ::testing::Test {
protected:
    BackendOptions Options(const std::filesystem::path& dir) {
        BackendOptions o;
        o.dataDir = dir;
        o.tokenKeyHex = kTestKey;
        o.passwordIterations = 1000;
        o.clockMs = [this] { return m_now.load(); };
        return o;
    }
    Backend& backend() {
        // Built late, so that a test can place files in the folder before the backend opens it.
        if (!m_backend) m_backend = std::make_unique<Backend>(Options(m_dir.path()));
        return *m_backend;
    }
    std::unique_ptr<Client> NewClient(const std::string& installation = {}) {
        return std::make_unique<Client>(backend(), ClientOptions{installation});
    }
    // A negative value sets the clock back.
    void Advance(int64_t ms) { m_now += ms; }

    // ---- blocking helpers ----
    static std::pair<Outcome, SignInResult> SignInCustom(Client& c, Backend& b, const std::string& uid) {
        std::promise<std::pair<Outcome, SignInResult>> p;
        c.auth().SignInWithCustomToken(*b.MintCustomToken(uid), [&](const Outcome& o, const SignInResult& r) {
            p.set_value({o, r});
        });
        return Await(p.get_future());
    }
    template <class Issue>
    static std::pair<Outcome, SignInResult> SignIn(Issue issue) {
        std::promise<std::pair<Outcome, SignInResult>> p;
        issue([&](const Outcome& o, const SignInResult& r) { p.set_value({o, r}); });
        return Await(p.get_future());
    }
    template <class Issue>
    static Outcome Done(Issue issue) {
        std::promise<Outcome> p;
        issue([&](const Outcome& o) { p.set_value(o); });
        return Await(p.get_future());
    }
    static Outcome SetJson(Client& c, const std::string& path, const std::string& json) {
        return Done([&](auto cb) { c.database().SetRawJson(path, json, cb); });
    }
    static Outcome Update(Client& c, const std::string& path, const platform::Table& t) {
        return Done([&](auto cb) { c.database().UpdateChildren(path, t, cb); });
    }
    static Outcome Remove(Client& c, const std::string& path) {
        return Done([&](auto cb) { c.database().RemoveValue(path, cb); });
    }
    static std::pair<Outcome, Snapshot> Get(Client& c, const std::string& path) {
        std::promise<std::pair<Outcome, Snapshot>> p;
        c.database().GetValue(path, [&](const Outcome& o, const Snapshot& s) { p.set_value({o, s}); });
        return Await(p.get_future());
    }
    static std::string GetJson(Client& c, const std::string& path) {
        auto [o, s] = Get(c, path);
        // A failed read marks the test as failed but still returns the snapshot's text.
        EXPECT_TRUE(o.Ok()) << path << ": " << o.message;
        return s.RawJson();
    }

    // Members are destroyed in reverse order, so the backend goes before the clock its options
    // read and the folder it works in.
    TempDir m_dir;
    std::atomic<int64_t> m_now{1700000000000};
    std::unique_ptr<Backend> m_backend;
};

}  // namespace cloudtest
