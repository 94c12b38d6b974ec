#pragma once
// An embedded cloud backend in a temporary folder (fixed key, fixed clock, cheap hashes) and a phone:
// an AppInstance whose scene holds Loom, the user record, the database and storage controllers, the
// member manager (12 built-in avatars) and the shell, on that backend and signed in as "u1". The local
// clock stands still at 2024-03-05 10:00:00.
//
// An "observer" is another connection signed in as the same user, so tests can look at what the
// backend stores while the phone's own requests are held.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_GameLogManager.h"
#include "account/VORN_MemberManager.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_StorageController.h"
#include "account/VORN_User.h"
#include "account/VornRankingController.h"
#include "app/AppInstance.h"
#include "foundation/core/Loom.h"
#include "foundation/shell/GameManager.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "platform/core/DateTime.h"
#include "platform/realtime/Service.h"
#include "platform/runtime/Player.h"
#include "tests/support/CloudFixture.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TempFolder.h"

namespace accounttest {

using platform::cloud::Backend;
using platform::cloud::BackendOptions;
using platform::cloud::Client;
using platform::cloud::FaultAction;
using platform::cloud::FaultRule;
using platform::cloud::Outcome;
using platform::cloud::RequestKind;
using platform::cloud::Snapshot;

using testing_support::Await;
using testing_support::kServerNowMs;
using testing_support::kTestKey;

// One phone: an app with the account scene, connected to a backend, current while it lives.
class Phone {
public:
    static constexpr float kDt = 1.0f / 30;
    static constexpr int kBuiltInAvatars = 12;

    Phone(std::shared_ptr<Backend> backend, const std::string& installation)
        : m_app({std::move(backend), std::make_shared<platform::realtime::Service>()},
                Options(m_folder.Path(), installation,
                        [this](platform::Player& p) {
                            p.CreateObject("Loom")->AddComponent<Loom>();
                            user = p.CreateObject("User")->AddComponent<VORN_User>();
                            db = p.CreateObject("Db")->AddComponent<VORN_RealtimeDbController>();
                            storage = p.CreateObject("Storage")->AddComponent<VORN_StorageController>();
                            members = p.CreateObject("Members")->AddComponent<VORN_MemberManager>();
                            for (int i = 0; i < kBuiltInAvatars; ++i)
                                members->BuiltInPictures.emplace_back("avatar_" + std::to_string(i));
                            shell = p.CreateObject("Shell")->AddComponent<GameManager>();
                            logs = p.CreateObject("GameLogs")->AddComponent<VORN_GameLogManager>();
                            p.CreateObject("Ranking")->AddComponent<VornRankingController>();
                        })),
          m_scope(m_app.player()) {
        Frames(1);
    }
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    AppInstance& app() { return m_app; }
    platform::Player& player() { return m_app.player(); }
    Client& client() { return *VORN_CloudConnection::CurrentClient(); }

    Outcome SignIn(const std::string& uid) {
        std::promise<Outcome> p;
        auto token = VORN_CloudConnection::CurrentBackend()->MintCustomToken(uid);
        client().auth().SignInWithCustomToken(
            *token, [&](const Outcome& o, const platform::cloud::SignInResult&) { p.set_value(o); });
        Outcome o = Await(p.get_future());
        user->UserId = uid;
        return o;
    }

    // Steps frames until pred holds: the backend answers on its worker in real time, and the answers
    // come through Loom in the frames after that.
    bool RunUntil(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            if (!pred()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) player().Step(kDt);
    }

    // Waits for a callback that sets a value.
    template <class T>
    T Wait(const std::optional<T>& slot) {
        EXPECT_TRUE(RunUntil([&] { return slot.has_value(); })) << "no answer";
        return slot.value_or(T{});
    }

    VORN_User* user = nullptr;
    VORN_RealtimeDbController* db = nullptr;
    VORN_StorageController* storage = nullptr;
    VORN_MemberManager* members = nullptr;
    GameManager* shell = nullptr;
    VORN_GameLogManager* logs = nullptr;

private:
    static AppInstanceOptions Options(const std::filesystem::path& root, const std::string& installation,
                                      std::function<void(platform::Player&)> scene) {
        AppInstanceOptions o;
        o.root = root;
        o.name = installation;
        o.randomSeed = 1;
        o.scene = std::move(scene);
        return o;
    }

    testing_support::TempFolder m_folder;  // the Player's root, made before it
    AppInstance m_app;
    platform::PlayerScope m_scope;
};

class AccountTest : public ::testing::Test {
protected:
    AccountTest() : m_clock(platform::DateTime(2024, 3, 5, 10, 0, 0)) {}

    void SetUp() override {
        m_backend = MakeBackend();
        m_phone = std::make_unique<Phone>(m_backend, "phone-a");
        ASSERT_TRUE(m_phone->SignIn("u1").Ok());
        m_phone->user->AccountType = AUTH_ACCOUNT_TYPE::GUEST;
    }
    void TearDown() override { m_phone.reset(); }

    std::shared_ptr<Backend> MakeBackend() {
        BackendOptions o =
            testing_support::TestBackendOptions(m_dir.Path() / "cloud", [] { return kServerNowMs; });
        o.uploadChunkBytes = 1024;
        return std::make_shared<Backend>(o);
    }

    Phone& phone() { return *m_phone; }
    VORN_RealtimeDbController& db() { return *m_phone->db; }

    // A connection of its own, signed in as u1, that reads what the backend stores.
    Client& observer() {
        if (!m_observer) {
            m_observer = std::make_unique<Client>(*m_backend);
            std::promise<Outcome> p;
            m_observer->auth().SignInWithCustomToken(
                *m_backend->MintCustomToken("u1"),
                [&](const Outcome& o, const platform::cloud::SignInResult&) { p.set_value(o); });
            EXPECT_TRUE(Await(p.get_future()).Ok());
        }
        return *m_observer;
    }
    // The JSON text stored at path ("null" when nothing is).
    std::string Stored(const std::string& path) {
        std::promise<std::string> p;
        observer().database().GetValue(path, [&](const Outcome& o, const Snapshot& s) {
            EXPECT_TRUE(o.Ok()) << path << ": " << o.message;
            p.set_value(s.RawJson());
        });
        return Await(p.get_future());
    }
    // The same, read through the phone's own connection (as whoever it is signed in as).
    std::string StoredForPhone(const std::string& path) {
        std::promise<std::string> p;
        phone().client().database().GetValue(path, [&](const Outcome& o, const Snapshot& s) {
            EXPECT_TRUE(o.Ok()) << path << ": " << o.message;
            p.set_value(s.RawJson());
        });
        return Await(p.get_future());
    }
    Outcome Put(const std::string& path, const std::string& json) {
        std::promise<Outcome> p;
        observer().database().SetRawJson(path, json, [&](const Outcome& o) { p.set_value(o); });
        return Await(p.get_future());
    }

    // The usual callbacks: each fills a slot that Phone::Wait waits for.
    static VORN_RealtimeDbController::BoolAction Into(std::optional<bool>& slot) {
        return [&slot](bool ok) { slot = ok; };
    }

    void Advance(platform::TimeSpan span) { m_clock.Advance(span); }

    testing_support::TempFolder m_dir;
    platform::ClockOverride m_clock;
    std::shared_ptr<Backend> m_backend;
    std::unique_ptr<Phone> m_phone;
    std::unique_ptr<Client> m_observer;
};

}  // namespace accounttest
