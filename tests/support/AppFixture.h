#pragma once
// The app as a user meets it: one AppInstance (the main scene, the virtual clock) in a World of its
// own, current on this thread while the fixture lives, with an account service that the test answers
// (at once, later, or from a worker thread). The helpers drive it like a user and read what is shown.
// The user has accepted the terms of use on the landing screen (AcceptTerms(false) takes it back).

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppInstance.h"
#include "foundation/audio/AudioSource.h"
#include "foundation/native/AlertJavaFake.h"
#include "foundation/shell/GameManager.h"
#include "foundation/shell/IAccountService.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Player.h"
#include "scene/MainScene.h"
#include "tests/support/World.h"

namespace testing_support {

// Records what the shell asks and answers as told.
class FakeAccount : public IAccountService {
public:
    // How a request is answered: at once with `result`, or held until Answer().
    bool answerAtOnce = true;
    bool result = true;
    bool logoutResult = true;  // what a sign-out reports (the user is signed out either way)
    // Deletion steps that fail (1 records, 2 web service, 3 sign-in account); 0: none.
    int failingDeletionStep = 0;
    AccountInfo account{true, "uid-1", 12345, AUTH_ACCOUNT_TYPE::GUEST};

    std::vector<std::string> calls;
    std::vector<std::thread::id> callThreads;  // the thread of each call
    std::vector<Completion> held;

    void Login(AUTH_ACCOUNT_TYPE type, Completion done) override {
        Called("Login " + std::to_string(static_cast<int>(type)));
        Reply(
            [this, done = std::move(done)](bool isSuccess) {
                if (isSuccess) account.signedIn = true;
                done(isSuccess);
            },
            result);
    }
    // As the sign-in controller does, the user record is cleared also when the sign-out fails.
    void Logout(Completion done) override {
        Called("Logout");
        account.signedIn = false;
        Reply(std::move(done), logoutResult);
    }
    void OnEnterLobby() override { Called("OnEnterLobby"); }
    AccountInfo CurrentAccount() const override { return account; }
    void DeleteUserRecords(const std::string& userId, Completion done) override {
        Called("DeleteUserRecords " + userId);
        Reply(std::move(done), failingDeletionStep != 1);
    }
    void DeleteWebAccount(const std::string& userId, int64_t chips, Completion done) override {
        Called("DeleteWebAccount " + userId + " " + std::to_string(chips));
        Reply(std::move(done), failingDeletionStep != 2);
    }
    void DeleteSignInAccount(Completion done) override {
        Called("DeleteSignInAccount");
        Reply(std::move(done), failingDeletionStep != 3);
    }

    // Answers the oldest held request, on a worker thread with `player` current (as the cloud does).
    void AnswerFromWorker(platform::Player& player, bool isSuccess) {
        ASSERT_FALSE(held.empty());
        Completion done = std::move(held.front());
        held.erase(held.begin());
        std::thread worker([&player, done = std::move(done), isSuccess] {
            platform::PlayerScope scope(player);
            done(isSuccess);
        });
        worker.join();
    }

    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) ++n;
        return n;
    }

private:
    void Called(std::string call) {
        calls.push_back(std::move(call));
        callThreads.push_back(std::this_thread::get_id());
    }
    void Reply(Completion done, bool isSuccess) {
        if (answerAtOnce)
            done(isSuccess);
        else
            held.push_back(std::move(done));
    }
};

class App {
public:
    static constexpr float kDt = World::kDt;

    FakeAccount account;  // outlives the app
    World world;
    AppInstance& instance;
    // The alert plugin's Java side, as the app installs it off a phone.
    AlertJavaFake* alerts;
    GameManager* shell = nullptr;

    App();

    // The landing screen's consent toggle of the device's language zone, on or off.
    void AcceptTerms(bool accepted);

    platform::Player& player() { return instance.player(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    void Run(float seconds) { world.Run(seconds); }

    platform::GameObject* Screen(const std::string& name) {
        platform::GameObject* s = MainScene::Screens(player())->Find(name);
        EXPECT_NE(s, nullptr) << name;
        return s;
    }
    bool Shown(const std::string& name) { return Screen(name)->activeSelf(); }
    // The shown screen drawn on top (the last active child of the screens' parent).
    std::string Top() {
        platform::GameObject* screens = MainScene::Screens(player());
        for (int i = screens->ChildCount() - 1; i >= 0; --i)
            if (screens->GetChild(i)->activeSelf()) return screens->GetChild(i)->name();
        return "";
    }
    // The shown screens, bottom to top.
    std::vector<std::string> ShownScreens() {
        std::vector<std::string> out;
        platform::GameObject* screens = MainScene::Screens(player());
        for (int i = 0; i < screens->ChildCount(); ++i)
            if (screens->GetChild(i)->activeSelf() && screens->GetChild(i)->name() != "GameUI")
                out.push_back(screens->GetChild(i)->name());
        return out;
    }

    // A user's tap: the widget must exist and be active now; the tap lands in the next frame.
    void Tap(const std::string& name) {
        ASSERT_TRUE(player().Input().Tap(name)) << "no active button " << name;
        Frames(1);
    }
    void Back() {
        player().Input().PressBack();
        Frames(1);
    }
    // The lobby as a successful sign-in leaves it (sign-in itself comes with the account subsystem).
    void EnterLobby() {
        shell->ShowLogin(false);
        shell->ShowLobby(true, true, true, true);
        Frames(1);
    }

    VORN_SnackBar& Bar() { return *VORN_PopupManager::Instance()->snackBar; }
    // The notices the snack bar shows, in order, while the app runs for `seconds` (the one on the
    // bar now included).
    std::vector<std::string> NoticesFor(float seconds) {
        std::vector<std::string> seen;
        bool wasShowing = false;
        const auto look = [&] {
            const bool showing = Bar().IsShowing();
            if (showing && (!wasShowing || seen.empty() || seen.back() != Bar().Message()))
                seen.push_back(Bar().Message());
            wasShowing = showing;
        };
        look();
        for (float t = 0; t < seconds; t += kDt) {
            Frames(1);
            look();
        }
        return seen;
    }
    bool MaskShown() { return VORN_PopupManager::Instance()->MaskUI->gameObject()->activeSelf(); }
    // An open popup or picker under the canvas, by name; null when none.
    platform::GameObject* Dialog(const std::string& name) {
        platform::GameObject* o = MainScene::Canvas(player())->Find(name);
        return o && o->activeInHierarchy() && !o->destroyRequested() ? o : nullptr;
    }
    // Effects played through the sound player so far, by clip name.
    int Played(const std::string& clip) {
        int n = 0;
        for (const auto& e : player().Audio().Played())
            if (e.clip == clip) ++n;
        return n;
    }

private:
    platform::PlayerScope m_scope;
};

}  // namespace testing_support
