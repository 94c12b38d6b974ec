// Whole sign-in journeys through the screens, on the app's own account flows against the embedded
// cloud backend and web service: a guest's first sign-in and its return after a restart, an e-mail
// sign-up then sign-in, a forgotten password reset through its mail, and sign-out and deletion back
// to the landing screen.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/VORN_AuthController.h"
#include "account/VORN_User.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/cloud/Backend.h"
#include "platform/runtime/Widgets.h"
#include "scene/MainScene.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;
using L = ScriptLocalization;

std::string WithArg(std::string format, const std::string& arg) {
    const size_t at = format.find("{0}");
    if (at != std::string::npos) format.replace(at, 3, arg);
    return format;
}

// One phone of the world, used like a person uses it; its Player is current while it lives.
class Phone {
public:
    Phone(World& world, AppInstance& app) : m_world(world), m_app(app), m_scope(app.player()) {
        m_world.Step();  // every component starts
    }

    platform::Player& player() { return m_app.player(); }

    void Tap(const std::string& name) {
        ASSERT_TRUE(player().Input().Tap(name)) << "no active button " << name;
        Step();
    }
    void Type(const std::string& name, const std::string& text) {
        ASSERT_TRUE(player().Input().Type(name, text)) << "no active field " << name;
        Step();
    }
    // Runs until `screen` is on top with the busy mask down (at most `seconds`); the top screen then.
    std::string WaitFor(const std::string& screen, float seconds = 30) {
        m_world.RunUntil(
            [this, &screen] {
                Look();
                return Top() == screen && !Busy();
            },
            seconds);
        return Top();
    }
    // Runs until the snack bar has shown `notice` (at most `seconds`).
    bool WaitForNotice(const std::string& notice, float seconds = 30) {
        return m_world.RunUntil(
            [this, &notice] {
                Look();
                return Saw(notice);
            },
            seconds);
    }
    std::string Top() {
        platform::GameObject* screens = MainScene::Screens(player());
        for (int i = screens->ChildCount() - 1; i >= 0; --i)
            if (screens->GetChild(i)->activeSelf() && screens->GetChild(i)->name() != "GameUI")
                return screens->GetChild(i)->name();
        return "";
    }
    std::string Text(const std::string& screen, const std::string& name) {
        platform::GameObject* o = MainScene::Screens(player())->Find(screen)->Find(name);
        return o && o->GetComponent<platform::Text>() ? o->GetComponent<platform::Text>()->text : "";
    }
    std::string Field(const std::string& screen, const std::string& name) {
        platform::GameObject* o = MainScene::Screens(player())->Find(screen)->Find(name);
        return o ? o->GetComponent<platform::InputField>()->text() : "<none>";
    }
    // Every notice the snack bar has shown so far.
    const std::vector<std::string>& Notices() { return m_notices; }
    bool Saw(const std::string& notice) {
        for (const std::string& n : m_notices)
            if (n == notice) return true;
        return false;
    }

    void SignInAsGuest() {
        Tap("AcceptPolicyToggleEN");
        Tap("LoginUI/Guest");
        ASSERT_EQ(WaitFor("LobbyUI"), "LobbyUI");
    }
    void SignOut() {
        Tap("LobbyUI/Settings");
        Tap("LoginType/SignOut");
        ASSERT_EQ(WaitFor("LoginUI"), "LoginUI");
    }

private:
    void Step() {
        m_world.Step();
        Look();
    }
    bool Busy() {
        VORN_PopupManager* pm = VORN_PopupManager::Instance();
        return pm && pm->MaskUI && pm->MaskUI->gameObject()->activeSelf();
    }
    void Look() {
        VORN_SnackBar* bar = VORN_PopupManager::Instance()->snackBar;
        const bool showing = bar->IsShowing();
        if (showing && (!m_wasShowing || m_notices.empty() || m_notices.back() != bar->Message()))
            m_notices.push_back(bar->Message());
        m_wasShowing = showing;
    }

    World& m_world;
    AppInstance& m_app;
    platform::PlayerScope m_scope;
    std::vector<std::string> m_notices;
    bool m_wasShowing = false;
};

TEST(SignInJourney, AGuestGetsTheBonusChipsAndReturnsAfterARestart) {
    World world;
    world.AddApp();
    std::string userId;
    {
        Phone phone(world, world.App(0));
        phone.SignInAsGuest();
        // The first sign-in's bonus, announced and shown in the lobby's header.
        EXPECT_TRUE(
            phone.Saw(WithArg(L::FIRST_TIME_BONUS(), std::to_string(VORN_AuthController::FIRST_TIME_BONUS))));
        EXPECT_EQ(phone.Text("LobbyUI", "UserProfileUI/ChipAmount"), GameUtils::FormatGrouped(3000));
        ASSERT_NE(VORN_User::CurrentUser(), nullptr);
        userId = VORN_User::CurrentUser()->UserId;
        EXPECT_EQ(userId, VORN_ConfigController::Instance()->GuestId);
        world.Run(1);  // the stored guest reaches the preferences file
    }
    // The phone restarts the app on the same data folder: the same guest signs in again, with the
    // chips it has and no second bonus.
    world.RestartApp(0);
    Phone phone(world, world.App(0));
    EXPECT_EQ(phone.Top(), "LoginUI");  // no automatic sign-in
    phone.SignInAsGuest();
    EXPECT_EQ(VORN_User::CurrentUser()->UserId, userId);
    EXPECT_EQ(phone.Text("LobbyUI", "UserProfileUI/ChipAmount"), GameUtils::FormatGrouped(3000));
    EXPECT_FALSE(phone.Saw(WithArg(L::FIRST_TIME_BONUS(), "3000")));
}

// The show-password choice is the phone's: switched on, the forms show passwords plainly after the
// app restarts too.
TEST(SignInJourney, TheShowPasswordChoiceSurvivesARestart) {
    World world;
    world.AddApp();
    const auto plain = [](Phone& phone, const char* screen) {
        platform::GameObject* o = MainScene::Screens(phone.player())->Find(screen)->Find("PasswordInput");
        return o->GetComponent<platform::InputField>()->contentType != platform::ContentType::Password;
    };
    {
        Phone phone(world, world.App(0));
        phone.Tap("AcceptPolicyToggleEN");
        phone.Tap("LoginUI/Email");
        EXPECT_FALSE(plain(phone, "LoginEmailUI"));
        phone.Tap("LoginEmailUI/SwitchShowPassword");
        EXPECT_TRUE(plain(phone, "LoginEmailUI"));
        world.Run(1);
    }
    world.RestartApp(0);
    Phone phone(world, world.App(0));
    phone.Tap("AcceptPolicyToggleEN");
    phone.Tap("LoginUI/Email");
    EXPECT_TRUE(plain(phone, "LoginEmailUI"));
    phone.Tap("LoginEmailUI/SignUp");
    EXPECT_TRUE(plain(phone, "SignUpEmailUI"));
}

const char* const kAddress = "ann@example.com";

// A new e-mail account made through the sign-up form; it is signed in at once.
void SignUp(Phone& phone, const std::string& password) {
    phone.Tap("AcceptPolicyToggleEN");
    phone.Tap("LoginUI/Email");
    phone.Tap("LoginEmailUI/SignUp");
    phone.Type("SignUpEmailUI/EmailInput", std::string(" ") + kAddress + " ");
    phone.Type("SignUpEmailUI/PasswordInput", password);
    phone.Type("SignUpEmailUI/PwdCheckInput", password);
    phone.Tap("SignUpEmailUI/CreateAccount");
    ASSERT_EQ(phone.WaitFor("LobbyUI"), "LobbyUI");
}

// The e-mail form's sign-in, ending on `expected` (the top screen it ends on is returned).
std::string SignIn(Phone& phone, const std::string& password, const std::string& expected) {
    phone.Tap("LoginUI/Email");
    phone.Type("LoginEmailUI/EmailInput", kAddress);
    phone.Type("LoginEmailUI/PasswordInput", password);
    phone.Tap("LoginEmailUI/Login");
    return phone.WaitFor(expected);
}

TEST(SignInJourney, AnEmailAccountIsMadeThenSignsOutAndInAgain) {
    World world;
    Phone phone(world, world.AddApp());
    SignUp(phone, "secret1");
    EXPECT_TRUE(phone.Saw(L::MSG_CREATE_ACCOUNT_OK()));
    const VORN_User* user = VORN_User::CurrentUser();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->AccountType, AUTH_ACCOUNT_TYPE::EMAIL);
    EXPECT_EQ(user->Email, kAddress);
    const std::string userId = user->UserId;
    // The password is nowhere once the sign-in has ended: not in the forms, not in the shell.
    EXPECT_EQ(phone.Field("SignUpEmailUI", "PasswordInput"), "");
    EXPECT_EQ(phone.Field("SignUpEmailUI", "PwdCheckInput"), "");
    EXPECT_EQ(GameManager::Instance()->CurrentLoginPassword, "");

    phone.SignOut();
    EXPECT_EQ(phone.Top(), "LoginUI");
    EXPECT_FALSE(VORN_User::CurrentUser()->IsLoaded);

    EXPECT_EQ(SignIn(phone, "secret2", "LoginUI"), "LoginUI");  // refused: the landing screen stays
    EXPECT_TRUE(phone.WaitForNotice(WithArg(L::ERROR_ACCOUNT_PASSWORD(), kAddress)));
    EXPECT_EQ(phone.Field("LoginEmailUI", "PasswordInput"), "");
    EXPECT_EQ(GameManager::Instance()->CurrentLoginPassword, "");

    EXPECT_EQ(SignIn(phone, "secret1", "LobbyUI"), "LobbyUI");
    EXPECT_EQ(VORN_User::CurrentUser()->UserId, userId);
    EXPECT_EQ(phone.Text("LobbyUI", "UserProfileUI/ChipAmount"),
              GameUtils::FormatGrouped(3000));  // one bonus only
}

// A forgotten password: the reset mail goes out, its link sets a new one, and that one signs in.
TEST(SignInJourney, AForgottenPasswordIsResetThroughItsMail) {
    World world;
    Phone phone(world, world.AddApp());
    SignUp(phone, "secret1");
    phone.SignOut();

    phone.Tap("LoginUI/Email");
    phone.Type("LoginEmailUI/EmailInput", kAddress);
    phone.Tap("LoginEmailUI/ForgetPassword");
    EXPECT_TRUE(phone.WaitForNotice(L::MSG_EMAIL_REST_PASSWORD()));
    EXPECT_EQ(phone.Top(), "LoginEmailUI");
    const std::vector<platform::cloud::MailRecord> mails = world.Cloud().Outbox();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].kind, "password_reset");
    EXPECT_EQ(mails[0].recipient, kAddress);
    ASSERT_TRUE(world.Cloud().ConfirmPasswordReset(mails[0].code, "better7").Ok());

    phone.Tap("LoginEmailUI/Back");
    EXPECT_EQ(SignIn(phone, "secret1", "LoginUI"), "LoginUI");
    EXPECT_EQ(SignIn(phone, "better7", "LobbyUI"), "LobbyUI");
}

// With address verification on, a new account is not signed in: its verification mail goes out and
// the form stays; the address signs in only once the mail's link was followed.
TEST(SignInJourney, WithVerificationTheAddressSignsInOnceItsMailIsFollowed) {
    World world;
    const std::filesystem::path assets = world.Folder().Path() / "assets";
    std::filesystem::copy(VORN_SOURCE_DIR "/assets", assets, std::filesystem::copy_options::recursive);
    {
        std::ifstream in(assets / "config" / "app.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string config = text.str();
        const std::string off = "\"VERIFY_EMAIL_ACCOUNT\": false";
        ASSERT_NE(config.find(off), std::string::npos);
        config.replace(config.find(off), off.size(), "\"VERIFY_EMAIL_ACCOUNT\": true");
        std::ofstream(assets / "config" / "app.json") << config;
    }
    AppInstanceOptions options;
    options.assets = assets;
    Phone phone(world, world.AddApp(std::move(options)));
    ASSERT_TRUE(VORN_ConfigController::VERIFY_EMAIL_ACCOUNT());

    phone.Tap("AcceptPolicyToggleEN");
    phone.Tap("LoginUI/Email");
    phone.Tap("LoginEmailUI/SignUp");
    phone.Type("SignUpEmailUI/EmailInput", kAddress);
    phone.Type("SignUpEmailUI/PasswordInput", "secret1");
    phone.Type("SignUpEmailUI/PwdCheckInput", "secret1");
    phone.Tap("SignUpEmailUI/CreateAccount");
    EXPECT_TRUE(phone.WaitForNotice(L::MSG_EMAIL_VALIDATION()));
    EXPECT_EQ(phone.Top(), "SignUpEmailUI");
    EXPECT_FALSE(phone.Saw(L::MSG_CREATE_ACCOUNT_OK()));
    const std::vector<platform::cloud::MailRecord> mails = world.Cloud().Outbox();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].kind, "verify_email");
    EXPECT_EQ(mails[0].recipient, kAddress);

    phone.Tap("SignUpEmailUI/Back");
    EXPECT_EQ(SignIn(phone, "secret1", "LoginUI"), "LoginUI");
    EXPECT_TRUE(phone.WaitForNotice(L::ERROR_EMAIL_NOT_VALIDATED()));
    ASSERT_TRUE(world.Cloud().ApplyActionCode(mails[0].code).Ok());
    EXPECT_EQ(SignIn(phone, "secret1", "LobbyUI"), "LobbyUI");
}

// Deleting the account asks first, then ends on the landing screen; a guest made afterwards is a
// new one, with a bonus of its own.
TEST(SignInJourney, DeletingTheAccountReturnsToTheLandingScreen) {
    World world;
    Phone phone(world, world.AddApp());
    phone.SignInAsGuest();
    const std::string first = VORN_User::CurrentUser()->UserId;
    phone.Tap("LobbyUI/Settings");
    phone.Tap("LoginType/ActionButton");
    phone.Tap("DeleteAccountPicker/Delete");
    EXPECT_TRUE(phone.WaitForNotice(L::MSG_ACCOUNT_DELETED()));
    EXPECT_EQ(phone.Top(), "LoginUI");
    EXPECT_TRUE(phone.Saw(L::MSG_ACCOUNT_DELETED()));
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, "");

    phone.Tap("LoginUI/Guest");
    ASSERT_EQ(phone.WaitFor("LobbyUI"), "LobbyUI");
    EXPECT_NE(VORN_User::CurrentUser()->UserId, first);
    EXPECT_EQ(phone.Text("LobbyUI", "UserProfileUI/ChipAmount"), GameUtils::FormatGrouped(3000));
}

}  // namespace
