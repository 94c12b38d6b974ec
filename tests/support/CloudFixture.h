#pragma once
// The embedded cloud backend for tests: options with a fixed token key and cheap password hashes, a
// fixture with a backend in a temporary folder on a settable clock, and blocking helpers that wait for
// a request's callback (for tests of the backend itself; apps hear their answers through Loom).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "tests/support/TempFolder.h"

namespace testing_support {

inline constexpr const char* kTestKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// The backend's clock in the tests that fix it: 2023-11-14 22:13:20 UTC.
inline constexpr int64_t kServerNowMs = 1700000000000;

// A backend in `dir` with the test key and 1000 hash rounds; the system clock unless `clockMs`.
platform::cloud::BackendOptions TestBackendOptions(const std::filesystem::path& dir,
                                                   std::function<int64_t()> clockMs = {});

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
    using Outcome = platform::cloud::Outcome;
    using SignInResult = platform::cloud::SignInResult;
    using Snapshot = platform::cloud::Snapshot;
    using Client = platform::cloud::Client;
    using Backend = platform::cloud::Backend;

    platform::cloud::BackendOptions Options(const std::filesystem::path& dir) {
        return TestBackendOptions(dir, [this] { return m_now.load(); });
    }
    Backend& backend() {
        if (!m_backend) m_backend = std::make_unique<Backend>(Options(m_dir.Path()));
        return *m_backend;
    }
    std::unique_ptr<Client> NewClient(const std::string& installation = {}) {
        return std::make_unique<Client>(backend(), platform::cloud::ClientOptions{installation});
    }
    void Advance(int64_t ms) { m_now += ms; }

    // ---- blocking helpers ----
    static std::pair<Outcome, SignInResult> SignInCustom(Client& c, Backend& b, const std::string& uid);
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
    static Outcome SetJson(Client& c, const std::string& path, const std::string& json);
    static Outcome Update(Client& c, const std::string& path, const platform::Table& t);
    static Outcome Remove(Client& c, const std::string& path);
    static std::pair<Outcome, Snapshot> Get(Client& c, const std::string& path);
    static std::string GetJson(Client& c, const std::string& path);
    // A transaction's completion: its outcome, whether it committed, the value it reported.
    struct Transacted {
        Outcome outcome;
        bool committed = false;
        Snapshot value;
    };
    static Transacted Transact(Client& c, const std::string& path,
                               platform::cloud::Database::TransactionHandler update);
    static Transacted CompareAndSet(Client& c, const std::string& path, const platform::Value& expected,
                                    const platform::Value& value);
    static Outcome CreateJson(Client& c, const std::string& path, const std::string& json);

    TempFolder m_dir;
    std::atomic<int64_t> m_now{kServerNowMs};
    std::unique_ptr<Backend> m_backend;
};

}  // namespace testing_support
