// The sign-in flows against the stand-ins, in a World: the main scene on the embedded cloud, web
// service and sign-in SDKs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/VORN_AccountService.h"
#include "account/VORN_AuthController.h"
#include "account/VORN_CloudConnection.h"
#include "account/VORN_GameLogManager.h"
#include "account/VORN_RealtimeDbController.h"
#include "account/VORN_User.h"
#include "account/VornRankingController.h"
#include "app/AppInstance.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/cloud/Backend.h"
#include "platform/cloud/Client.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "platform/runtime/SecureStorage.h"
#include "platform/sdk/FacebookLogin.h"
#include "platform/sdk/GoogleSignIn.h"
#include "platform/web/WebService.h"
#include "tests/support/StrictMode.h"
#include "tests/support/World.h"

namespace {

using platform::cloud::FaultAction;
using platform::cloud::FaultRule;
using platform::cloud::RequestKind;
using platform::sdk::Answer;

// The term with its {0} filled in.
std::string With0(std::string format, const std::string& value) {
    const size_t at = format.find("{0}");
    // Replaces only the first placeholder, whose length is the 3; a text without one comes back
    // unchanged.
    if (at != std::string::npos) format.replace(at, 3, value);
    return format;
}

// Gives each test its own World, to which phones are added as needed. The helpers turn calls that
// answer through a callback into plain return values by running the World until the callback has
// fired, and they collect the snack-bar messages seen on the way. Phone() or Use() has to come
// first, because the accessors look up the singletons of the player in scope.
class AuthTest : public ::testing::Test {
protected:
    // Declared before m_scope and so destroyed after it: the scope on an app's player ends while
    // the World still exists.
    testing_support::World world;

    // The name and the folder are separate so that a later instance can start on an earlier one's
    // data. "phone-again" on the folder "phone" gets the same root and the same installation id,
    // "device-phone", as the first phone had.
    AppInstance& AddPhone(const std::string& name, const std::string& folder) {
        AppInstanceOptions o;
        o.name = name;
        o.installationId = "device-" + folder;
        o.root = world.Folder().Path() / folder;
        AppInstance& app = world.AddApp(std::move(o));
        world.Step();  // the scene starts; the backend comes up
        world.Step();
        return app;
    }
    void Use(AppInstance& app) {
        // The old scope ends before the new one begins, so two players' scopes never overlap here.
        m_scope.reset();
        m_scope.emplace(app.player());
    }
    AppInstance& Phone(const std::string& name = "phone") {
        AppInstance& app = AddPhone(name, name);
        Use(app);
        return app;
    }

    // These accessors dereference without a check, so they may be used only once a phone's scene
    // has started and its player is in scope.
    static VORN_AuthController& Auth() { return *VORN_AuthController::Instance(); }
    static VORN_User& User() { return *VORN_User::CurrentUser(); }
    static GameManager& Shell() { return *GameManager::Instance(); }

    // Runs until pred() holds (at most `seconds`), noting every snack-bar message that shows.
    bool RunUntil(const std::function<bool()>& pred, float seconds = 15) {
        return world.RunUntil(
            [&] {
                // Looks before asking pred, so a message that is showing at the moment pred first
                // holds is noted too.
                Look();
                return pred();
            },
            seconds);
    }
    void Run(float seconds) {
        // A condition that never holds uses up the whole time, so a plain wait notes messages just
        // as RunUntil does.
        RunUntil([] { return false; }, seconds);
    }
    void Look() {
        VORN_PopupManager* pm = VORN_PopupManager::Instance();
        if (!pm || !pm->snackBar || !pm->snackBar->IsShowing()) return;
        // Adds a message only when it differs from the last one noted, so a notice that shows for
        // many frames is one entry; A, A, B, A becomes A, B, A. After notices.clear() a message
        // still on screen is noted again, so a test must let it go before clearing if it wants to
        // prove that the message does not return.
        if (notices.empty() || notices.back() != pm->snackBar->Message())
            notices.push_back(pm->snackBar->Message());
    }
    // Compares whole messages, so a text with a placeholder has to be filled in with With0 first.
    bool Noticed(const std::string& text) const {
        for (const auto& n : notices)
            if (n == text) return true;
        return false;
    }

    // The result stays empty when no answer comes within RunUntil's 15 seconds. An empty optional
    // equals neither true nor false, so a comparison with either value also fails on a missing
    // answer.
    std::optional<bool> Login(AUTH_ACCOUNT_TYPE type) {
        std::optional<bool> result;
        Auth().Login(type, [&](bool ok) { result = ok; });
        RunUntil([&] { return result.has_value(); });
        return result;
    }
    // Does for any method that takes a BoolAction what Login does for sign-ins: start is handed
    // the callback and passes it on, with its other arguments bound in the lambda.
    std::optional<bool> Call(const std::function<void(VORN_AuthController::BoolAction)>& start) {
        std::optional<bool> result;
        start([&](bool ok) { result = ok; });
        RunUntil([&] { return result.has_value(); });
        return result;
    }
    std::optional<bool> EmailLogin(const std::string& email, const std::string& password) {
        // Login takes only the account type, so the address and the password travel through the
        // shell's fields and must be set before it is called.
        Shell().CurrentLoginEmail = email;
        Shell().CurrentLoginPassword = password;
        return Login(AUTH_ACCOUNT_TYPE::EMAIL);
    }

    // The database as the user sees it, through a connection of its own signed in as `uid`.
    std::optional<std::string> Stored(const std::string& uid, const std::string& path) {
        // A client of its own leaves the phone's sign-in as it is, and the data can still be read
        // after the phone has signed out. The waits below block this thread without stepping the
        // World, so the answers must not depend on app frames.
        platform::cloud::Client reader(world.Cloud());
        std::promise<bool> signedIn;
        reader.auth().SignInWithCustomToken(
            *world.Cloud().MintCustomToken(uid),
            [&](const platform::cloud::Outcome& o, const platform::cloud::SignInResult&) {
                signedIn.set_value(o.Ok());
            });
        if (!signedIn.get_future().get()) return std::nullopt;
        std::promise<std::optional<std::string>> read;
        reader.database().GetValue(
            path, [&](const platform::cloud::Outcome& o, const platform::cloud::Snapshot& s) {
                // A failed read and an absent node both give an empty result, as does a failed
                // sign-in above.
                read.set_value(o.Ok() && s.Exists() ? std::optional<std::string>(s.RawJson()) : std::nullopt);
            });
        return read.get_future().get();
    }
    // Returns void because the ASSERT macros leave the function with a plain return. A failure
    // therefore ends this helper, not the test that called it.
    void Store(const std::string& uid, const std::string& path, const std::string& json) {
        platform::cloud::Client writer(world.Cloud());
        std::promise<bool> signedIn;
        writer.auth().SignInWithCustomToken(
            *world.Cloud().MintCustomToken(uid),
            [&](const platform::cloud::Outcome& o, const platform::cloud::SignInResult&) {
                signedIn.set_value(o.Ok());
            });
        ASSERT_TRUE(signedIn.get_future().get());
        std::promise<bool> written;
        writer.database().SetRawJson(path, json,
                                     [&](const platform::cloud::Outcome& o) { written.set_value(o.Ok()); });
        ASSERT_TRUE(written.get_future().get()) << path;
    }

    std::vector<std::string> notices;

private:
    std::optional<platform::PlayerScope> m_scope;
};

// ---- guest ----

TEST_F(AuthTest, AGuestsFirstSignInCreatesItsRecordWithTheBonusOnce) {
    Phone();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    const std::string uid = User().UserId;
    // The id is "vn" followed by 20 digits, 22 characters in all. The search for a non-digit
    // starts at position 2 to skip the prefix, and the member id is the same 20 digits without it.
    ASSERT_EQ(uid.size(), 22u);
    EXPECT_EQ(uid.substr(0, 2), "vn");
    EXPECT_EQ(uid.find_first_not_of("0123456789", 2), std::string::npos);
    EXPECT_EQ(User().MemberId, uid.substr(2));
    EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);
    EXPECT_TRUE(User().IsLoaded);
    EXPECT_GE(User().PhotoIndex, 1);
    // The sign-in callback is not tied to the notice, so a little more time is run for Look to see
    // it.
    Run(0.5);
    EXPECT_TRUE(Noticed(With0(ScriptLocalization::FIRST_TIME_BONUS(), "3000")));
    EXPECT_TRUE(Stored(uid, "/users/" + uid).has_value());
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, uid);
    EXPECT_TRUE(VORN_AccountService::Instance()->CurrentAccount().signedIn);

    // The same guest again: no second bonus.
    Run(4);  // the bonus notice goes
    notices.clear();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    // The absence of a second notice means something only after it has had time to show, hence the
    // wait before the check.
    Run(3);
    EXPECT_EQ(User().UserId, uid);
    EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);
    EXPECT_FALSE(Noticed(With0(ScriptLocalization::FIRST_TIME_BONUS(), "3000")));
}

// A restart on the same folder is the same guest: its token comes from protected storage (never the
// plain preferences), and an expired one is replaced by a fresh one from the web service.
TEST_F(AuthTest, AGuestReturnsAfterARestartAndItsExpiredTokenIsRefreshed) {
    AppInstance& first = AddPhone("phone", "phone");
    Use(first);
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    const std::string uid = User().UserId;
    Run(0.5);  // the preferences are written
    // Kept for the comparison at the end, where the token in use must be a different one.
    const std::string firstToken = VORN_ConfigController::Instance()->GuestToken;
    ASSERT_FALSE(firstToken.empty());
    EXPECT_EQ(first.player().Prefs().GetString(VORN_ConfigController::PREF_KEY_GUEST_TOKEN), "");
    Auth().Logout(nullptr);

    // Running 3700 s goes 100 s beyond the hour of 3600 s, so the stored token has expired before
    // the second instance signs in. This calls the World directly, so no messages are noted
    // meanwhile.
    world.Run(3700, 10);  // past the token's hour

    AppInstance& second = AddPhone("phone-again", "phone");
    Use(second);
    // Checked before any sign-in on this instance, so the id can only have been read back from the
    // shared folder.
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, uid);
    notices.clear();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    Run(3);
    EXPECT_EQ(User().UserId, uid);
    EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);
    EXPECT_FALSE(Noticed(With0(ScriptLocalization::FIRST_TIME_BONUS(), "3000")));
    EXPECT_NE(VORN_ConfigController::Instance()->GuestToken, firstToken);
    EXPECT_FALSE(VORN_ConfigController::Instance()->GuestToken.empty());
}

// A new guest whose token request came to nothing has stored nothing; its next sign-in starts as a
// new guest with a new id and gets its own credential.
TEST_F(AuthTest, AGuestWithoutATokenAnswerStartsAfreshNextTime) {
    AppInstance& app = Phone();
    world.Web().InjectFault({"token/auth.php", platform::web::WebFaultKind::Refuse, 99, {}, -1});
    EXPECT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), false);
    Run(4);  // the two notices, one after the other
    EXPECT_TRUE(Noticed(ScriptLocalization::ERROR_SYSTEM_BUSY()));
    EXPECT_TRUE(Noticed(ScriptLocalization::ERROR_GAME_SERVER()));
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, "");
    EXPECT_FALSE(Auth().IsSignedIn());

    // The web service has to answer again for the second try. As the failed one left GuestId
    // empty, that try takes the path of a new guest, not of a returning one.
    world.Web().ClearFaults();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    const std::string uid = User().UserId;
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, uid);
    // The key is made from the uid, so this finds a credential only if it was stored for the new
    // guest's own id.
    const auto credential = app.player().Secure().Get(VornRankingController::CredentialKey(uid));
    EXPECT_TRUE(credential && !credential->empty());
    EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);
}

// A refused write while an account is set up fails the sign-in with nothing half made; the next
// sign-in sets the account up whole, with its bonus once.
TEST_F(AuthTest, ARefusedWriteDuringTheFirstSignInFailsItAndTheNextOneSetsTheAccountUp) {
    struct Case {
        const char* root;
        const char* expectedFault;  // what the failure hook hears, "" for nothing
    };
    // The two roots break the account's set-up at different writes. Both must fail the sign-in,
    // but only the one under "/chip" is expected to be heard by the failure hook.
    const Case cases[] = {{"/users", ""}, {"/chip", "dropped without an answer"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // A new name also means a new folder, so the second case cannot pick up the guest that the
        // first one stored: the phones are "phone1" and "phone2".
        Phone("phone" + std::to_string(++n));
        world.Cloud().InjectFault({RequestKind::Write, c.root, FaultAction::Refuse, 1});
        {
            // The inner block limits the expectation to the failing sign-in; it is over before the
            // faults are cleared and the retry starts.
            testing_support::ExpectErrors expected(*c.expectedFault ? c.expectedFault : "no such fault", 0);
            EXPECT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), false);
        }
        EXPECT_FALSE(Auth().IsSignedIn());
        world.Cloud().ClearFaults();
        ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
        const std::string uid = User().UserId;
        // One bonus exactly: the failed try must not have added another to the account that the
        // retry sets up.
        EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);
        EXPECT_TRUE(Stored(uid, "/users/" + uid).has_value());
        EXPECT_TRUE(Stored(uid, "/chip/" + uid + "/current").has_value());
    }
}

// A stored guest whose sign-in fails for want of a connection asks the web service for nothing, and
// a sign-in of no kind fails quietly.
TEST_F(AuthTest, AStoredGuestOfflineAsksForNoTokenAndNoKindFailsQuietly) {
    Phone();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    const std::string uid = User().UserId;
    Run(4);
    // Includes the requests made by the first sign-in, so only an unchanged total shows that the
    // offline try asked for nothing.
    const int tokenCalls = world.Web().Calls("token/auth.php");

    VORN_CloudConnection::CurrentClient()->SetConnected(false);
    notices.clear();
    EXPECT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), false);
    Run(0.5);
    EXPECT_EQ(world.Web().Calls("token/auth.php"), tokenCalls);
    EXPECT_TRUE(Noticed(ScriptLocalization::ERROR_GAME_SERVER()));
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, uid);  // kept for the next try
    // Connected again before the sign-in of no kind, so that its failure cannot be put down to the
    // missing connection.
    VORN_CloudConnection::CurrentClient()->SetConnected(true);

    Run(31);  // the guest notice stays 30 s
    notices.clear();
    EXPECT_EQ(Login(AUTH_ACCOUNT_TYPE::NONE), false);
    Run(0.5);
    // The streamed text is evaluated only when the expectation fails, which is when there is at
    // least one notice, so front() is not called on an empty vector.
    EXPECT_TRUE(notices.empty()) << notices.front();
    EXPECT_EQ(Auth().CurrentUserId(), "");
}

// After the cloud connection is made again the controller signs in on the new one.
TEST_F(AuthTest, ASignInAfterAReconnectionUsesTheNewConnection) {
    AppInstance& app = Phone();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    const std::string uid = User().UserId;
    // No logout comes first: the connection is replaced under a signed-in guest. The next sign-in
    // must bring back the same id in both the user record and the controller.
    app.ReconnectCloud();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    EXPECT_EQ(User().UserId, uid);
    EXPECT_EQ(Auth().CurrentUserId(), uid);
}

// ---- e-mail ----

TEST_F(AuthTest, EmailAccountsSignUpSignInAndGetResetMails) {
    Phone();
    const std::string ann = "ann@example.com";
    ASSERT_EQ(Call([&](auto done) { Auth().SignUp(ann, "secret1", done); }), true);
    // Signs out so that the cases below do not start with the new account signed in. The result is
    // not needed, so no callback is given.
    Auth().Logout(nullptr);

    struct Case {
        const char* name;
        std::function<std::optional<bool>()> run;
        bool expected;
        std::string notice;  // shown on the way, "" for none expected
    };
    // The order matters because all the cases run on one phone. The two failures come first and
    // the right password last, so the checks after the loop read the account that the last case
    // leaves signed in.
    const std::vector<Case> cases = {
        {"existing address", [&] { return Call([&](auto done) { Auth().SignUp(ann, "other12", done); }); },
         false, ""},
        {"wrong password", [&] { return EmailLogin(ann, "wrong12"); }, false,
         With0(ScriptLocalization::ERROR_ACCOUNT_PASSWORD(), ann)},
        {"right password", [&] { return EmailLogin(ann, "secret1"); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        EXPECT_EQ(c.run(), c.expected);
        Run(0.2);
        // A case without a notice checks nothing here; it does not require that the screen stayed
        // empty.
        if (!c.notice.empty()) {
            EXPECT_TRUE(Noticed(c.notice));
        }
        EXPECT_EQ(Shell().CurrentLoginPassword, "");  // the password goes once the sign-in ends
    }
    EXPECT_EQ(User().AccountType, AUTH_ACCOUNT_TYPE::EMAIL);
    EXPECT_EQ(User().Email, ann);
    EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);

    ASSERT_EQ(Call([&](auto done) { Auth().ResetPassword(ann, done); }), true);
    // Asked for after the valid address, so the outbox check below also shows that the unknown
    // address sent no mail: the last entry must still be the one to the known address.
    EXPECT_EQ(Call([&](auto done) { Auth().ResetPassword("nobody@example.com", done); }), false);
    const auto outbox = world.Cloud().Outbox();
    ASSERT_FALSE(outbox.empty());
    EXPECT_EQ(outbox.back().kind, "password_reset");
    EXPECT_EQ(outbox.back().recipient, ann);
}

// ---- provider legs ----

TEST_F(AuthTest, EachProviderLegAcceptsCancelsAndFails) {
    const AUTH_ACCOUNT_TYPE kinds[] = {AUTH_ACCOUNT_TYPE::FACEBOOK, AUTH_ACCOUNT_TYPE::GOOGLE,
                                       AUTH_ACCOUNT_TYPE::APPLE};
    const Answer answers[] = {Answer::Accept, Answer::Cancel, Answer::Fail};
    int n = 0;
    // Runs all nine pairs of provider and answer, each on a phone of its own, so no pair starts
    // from a sign-in left by another.
    for (AUTH_ACCOUNT_TYPE kind : kinds) {
        for (Answer answer : answers) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(kind) << " " << platform::sdk::AnswerName(answer));
            AppInstance& app = Phone("phone" + std::to_string(++n));
            // Both SDKs get a person whichever provider is being tried. The number makes each
            // identity new to the shared cloud, so every accepted sign-in is a first one and earns
            // the bonus: Facebook accepts as "fb-1", Google as "g-4" and Apple as "apple-7".
            app.facebook().SetPerson({"fb-" + std::to_string(n), "Fiona", "", "http://pics/f.png", ""});
            app.google().SetPerson({"g-" + std::to_string(n), "Gary", "gary@example.com", ""});
            if (kind == AUTH_ACCOUNT_TYPE::FACEBOOK) app.facebook().SetLoginAnswer(answer);
            if (kind == AUTH_ACCOUNT_TYPE::GOOGLE) app.google().SetAnswer(answer);
            // Whoever signs in at the provider's web flow, or nobody (cancelled).
            world.Cloud().SetFederatedResponder(
                [answer, n](const auto&, const auto&) -> std::optional<platform::cloud::FederatedIdentity> {
                    // No identity means that the user gave up in the provider's flow. An answer of
                    // Fail does get an identity here; for Apple the fault set up below makes that
                    // sign-in fail.
                    if (answer == Answer::Cancel) return std::nullopt;
                    return platform::cloud::FederatedIdentity{"apple-" + std::to_string(n), "Amy",
                                                              "amy@example.com", ""};
                });
            // Apple signs in through the cloud's federated flow and has no SDK answer to set as
            // the other two have, so its failure is made by a fault on the auth request.
            if (kind == AUTH_ACCOUNT_TYPE::APPLE && answer == Answer::Fail)
                world.Cloud().InjectFault(
                    {RequestKind::Auth, "/auth/signin/apple.com", FaultAction::Fail, 1});

            notices.clear();
            const bool accepted = answer == Answer::Accept;
            EXPECT_EQ(Login(kind), accepted);
            Run(0.5);
            EXPECT_EQ(Auth().IsSignedIn(), accepted);
            EXPECT_EQ(VORN_AccountService::Instance()->CurrentAccount().signedIn, accepted);
            if (accepted) {
                EXPECT_EQ(User().AccountType, kind);
                EXPECT_FALSE(User().UserId.empty());
                EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);
                if (kind == AUTH_ACCOUNT_TYPE::APPLE) {
                    // Only the name is requested as a scope; the address checked next comes from
                    // the identity that the responder returned.
                    EXPECT_EQ(world.Cloud().LastFederatedRequest()->scopes, std::vector<std::string>{"name"});
                    EXPECT_EQ(User().Email, "amy@example.com");
                    const auto request = world.Cloud().LastFederatedRequest();
                    ASSERT_TRUE(request.has_value());
                    const auto& parameters = request->customParameters;
                    EXPECT_EQ(parameters,
                              (std::vector<std::pair<std::string, std::string>>{{"language", "en_US"}}));
                } else {
                    EXPECT_EQ(User().PhotoIndex, VORN_RealtimeDbController::AVATAR_SNS_INDEX);
                }
                if (kind == AUTH_ACCOUNT_TYPE::FACEBOOK) {
                    EXPECT_EQ(User().SnsDisplayName, "Fiona");  // from the profile reply
                    EXPECT_EQ(User().SnsPhotoUri, "http://pics/f.png");
                }
                if (kind == AUTH_ACCOUNT_TYPE::GOOGLE) {
                    EXPECT_EQ(User().Email, "gary@example.com");
                }
            } else {
                // Cancelling and failing look the same from here: nothing is loaded into the user
                // record and no message shows.
                EXPECT_FALSE(User().IsLoaded);
                EXPECT_TRUE(notices.empty()) << notices.front();
            }
            // All the phones share one cloud, so a fault left from this pair could reach the next
            // one.
            world.Cloud().ClearFaults();
        }
    }
}

// The social SDK that cannot be initialised says so, and the sign-in ends, so the landing screen can
// be used again.
TEST_F(AuthTest, ASocialSdkThatCannotStartSaysSoAndTheSignInEnds) {
    AppInstance& app = Phone();
    // This fails the SDK's start, not its login. The difference shows on screen: a failed start
    // gives a message, while a failed login in the provider test above gives none.
    app.facebook().SetInitAnswer(Answer::Fail);
    EXPECT_EQ(Login(AUTH_ACCOUNT_TYPE::FACEBOOK), false);
    Run(0.5);
    EXPECT_TRUE(Noticed(ScriptLocalization::ERROR_UNABLE_LOGIN_FACEBOOK()));
    EXPECT_FALSE(Auth().IsSignedIn());
}

// As a user does it: the landing screen's guest button signs in for real and the lobby comes.
TEST_F(AuthTest, TheGuestButtonSignsInAndShowsTheLobby) {
    AppInstance& app = Phone();
    ASSERT_TRUE(app.player().Input().Tap("AcceptPolicyToggleEN"));  // the terms of use first
    // Tap reports whether it worked, so a missing or blocked button ends the test here and not in
    // the long wait below.
    ASSERT_TRUE(app.player().Input().Tap("LoginUI/Guest"));
    // The button starts the sign-in itself and hands the test no callback, so the wait is on the
    // lobby becoming visible.
    ASSERT_TRUE(RunUntil([&] { return Shell().LobbyUI->activeSelf(); }));
    EXPECT_FALSE(Shell().LoginUI->activeSelf());
    EXPECT_TRUE(Auth().IsSignedIn());
    EXPECT_EQ(User().ChipAmount, VORN_AuthController::FIRST_TIME_BONUS);
}

TEST_F(AuthTest, TheAppleLanguageFollowsTheSystemLanguage) {
    using L = platform::SystemLanguage;
    // Plain Chinese must give the Traditional locale, and Japanese, which is neither Chinese nor
    // English, must give en_US.
    const std::pair<L, const char*> cases[] = {{L::Chinese, "zh_TW"},
                                               {L::ChineseTraditional, "zh_TW"},
                                               {L::ChineseSimplified, "zh_CN"},
                                               {L::Japanese, "en_US"},
                                               {L::English, "en_US"}};
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(VORN_AuthController::AppleLanguage(language), expected);
}

// A profile reply that comes after its sign-in failed and a guest signed in meanwhile belongs to
// nobody now: the guest's record keeps its own data.
TEST_F(AuthTest, ALateProfileReplyDoesNotStampTheNextUsersRecord) {
    AppInstance& app = Phone();
    app.facebook().SetPerson({"fb-late", "Fiona", "", "http://pics/f.png", ""});
    // Holds the profile reply until ReleaseHeld, while the fault below refuses the cloud sign-in.
    // Together they force the order under test: the Facebook sign-in fails, the guest signs in,
    // and only then does the profile arrive.
    app.facebook().SetGraphAnswer(Answer::Late);
    world.Cloud().InjectFault({RequestKind::Auth, "/auth/signin/facebook.com", FaultAction::Refuse, 1});
    EXPECT_EQ(Login(AUTH_ACCOUNT_TYPE::FACEBOOK), false);
    Run(0.2);
    // Proves that a reply is really waiting. Without it the test would also pass if no profile had
    // ever been requested.
    ASSERT_EQ(app.facebook().HeldCount(), 1);  // the profile was asked for

    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    const std::string uid = User().UserId;
    app.facebook().ReleaseHeld();
    // Gives the released reply time to be handled, and any write it might cause time to start,
    // before the record is looked at.
    Run(1);
    EXPECT_EQ(User().AccountType, AUTH_ACCOUNT_TYPE::GUEST);
    EXPECT_NE(User().SnsDisplayName, "Fiona");
    EXPECT_EQ(User().SnsPhotoUri, "");
    // The record in memory and the stored one are checked separately, since a late reply could
    // change either.
    const auto stored = Stored(uid, "/users/" + uid);
    ASSERT_TRUE(stored.has_value());
    // Searches the raw JSON, so the name is found under whatever key it might have been stored.
    EXPECT_EQ(stored->find("Fiona"), std::string::npos) << *stored;
    EXPECT_EQ(stored->find("pics"), std::string::npos) << *stored;
}

// A profile nested deeper than the walk's bound is not read further.
TEST_F(AuthTest, TheProfileWalkIsBounded) {
    Phone();
    platform::Table deep{{"url", "http://pics/deep.png"}};
    // Each turn adds one table around the last, and the profile's "deep" key adds one more, so the
    // inner url lies MAX_PROFILE_DEPTH + 1 tables below the profile. With a bound of 2 the path
    // would be deep, next, next, url.
    for (int i = 0; i < VORN_AuthController::MAX_PROFILE_DEPTH; ++i) deep = platform::Table{{"next", deep}};
    platform::Table profile{
        {"email", "a@example.com"},
        {"picture", platform::Table{{"data", platform::Table{{"url", "http://pics/ok.png"}}}}},
        {"deep", deep}};
    // Called directly, without a sign-in. As the checks show, it does more than its name says: it
    // copies the address and the picture into the current user.
    Auth().DumpDictionary(profile);
    EXPECT_EQ(User().Email, "a@example.com");
    // The two pictures have different addresses, so this tells which one was read: the shallow
    // one, two tables down, and not the one beyond the bound.
    EXPECT_EQ(User().SnsPhotoUri, "http://pics/ok.png");
}

// ---- sign-out ----

TEST_F(AuthTest, SignOutClearsTheUserTheLogsAndThePassword) {
    Phone();
    ASSERT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
    // Puts something in place for the sign-out to remove; without the log entry and the password
    // below, the later checks for emptiness would prove nothing.
    VORN_GameLogManager::Instance()->AddLog(platform::DateTime::Now(), "g1", 1, User().UserId, 100, 50);
    ASSERT_EQ(VORN_GameLogManager::Instance()->Logs.Count(), 1u);
    Shell().CurrentLoginPassword = "secret1";

    std::optional<bool> done;
    Auth().Logout([&](bool ok) { done = ok; });
    // No frames are run in between, so the callback has to fire before Logout returns.
    EXPECT_EQ(done, true);
    EXPECT_EQ(Auth().CurrentUserId(), "");
    EXPECT_FALSE(Auth().user.has_value());
    EXPECT_FALSE(Auth().IsSignedIn());
    EXPECT_FALSE(User().IsLoaded);
    EXPECT_EQ(User().ChipAmount, 0);
    EXPECT_EQ(VORN_GameLogManager::Instance()->Logs.Count(), 0u);
    EXPECT_EQ(Shell().CurrentLoginPassword, "");
    EXPECT_FALSE(VORN_AccountService::Instance()->CurrentAccount().signedIn);
}

// ---- deletion ----

class DeletionTest : public AuthTest {
protected:
    // A signed-in guest with a node under every root of its data.
    std::string SignedInGuestWithData() {
        // The counter belongs to the fixture, so every call within a test gets a new phone and
        // folder, and with them a new guest.
        Phone("phone" + std::to_string(++m_phones));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(Login(AUTH_ACCOUNT_TYPE::GUEST), true);
        const std::string uid = User().UserId;
        // Roots that the sign-in has already filled keep their records. The others get a small
        // child node, so that each root has something under this uid for the deletion to remove.
        for (const char* root : VORN_RealtimeDbController::USER_DATA_ROOTS)
            if (!Stored(uid, std::string("/") + root + "/" + uid))
                Store(uid, std::string("/") + root + "/" + uid + "/x", R"({"a": 1})");
        return uid;
    }
    // Reads through Stored, which signs in on a connection of its own, so it works although the
    // phone is signed out by then.
    void ExpectNothingLeft(const std::string& uid) {
        for (const char* root : VORN_RealtimeDbController::USER_DATA_ROOTS)
            EXPECT_FALSE(Stored(uid, std::string("/") + root + "/" + uid).has_value()) << root;
    }
    int m_phones = 0;
    // True means only that the deletion has ended, well or badly, as either notice stops the wait;
    // the caller has to check which one came. The notices are cleared first so that the outcome of
    // an earlier attempt is not taken for this one.
    bool DeleteAccount() {
        notices.clear();
        Shell().DeleteAccount();
        return RunUntil([&] {
            return Noticed(ScriptLocalization::MSG_ACCOUNT_DELETED()) ||
                   Noticed(ScriptLocalization::ERROR_SYSTEM_BUSY());
        });
    }
};

TEST_F(DeletionTest, RemovesEveryNodeTheWebAccountAndTheSignInAccount) {
    const std::string uid = SignedInGuestWithData();
    ASSERT_TRUE(DeleteAccount());
    Run(0.5);
    EXPECT_TRUE(Noticed(ScriptLocalization::MSG_ACCOUNT_DELETED()));
    // DeleteAccount also returns true on the busy message, so its absence is checked as well.
    EXPECT_FALSE(Noticed(ScriptLocalization::ERROR_SYSTEM_BUSY()));
    EXPECT_EQ(Auth().CurrentUserId(), "");
    // The stored guest id goes with the account, unlike after an offline failure, where it is kept
    // for another try.
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, "");
    ExpectNothingLeft(uid);
}

TEST_F(DeletionTest, AFailureMidwayIsReportedAndARetryFinishesTheJob) {
    struct Case {
        const char* name;
        std::function<void(testing_support::World&)> inject;
    };
    // Each case breaks a different stage of the deletion: removing the database records, the call
    // to the web service, and deleting the sign-in account. The outcome must be the same for all
    // three: an error message, a user who is still signed in, and a retry that completes.
    const std::vector<Case> cases = {
        {"records",
         [](auto& w) {
             w.Cloud().InjectFault({RequestKind::Remove, "/buy", FaultAction::Fail, 1});
         }},
        {"web service",
         [](auto& w) {
             w.Web().InjectFault({"ranking/delete.php", platform::web::WebFaultKind::Refuse, 99, {}, 1});
         }},
        {"sign-in account",
         [](auto& w) {
             w.Cloud().InjectFault({RequestKind::Auth, "/auth/delete", FaultAction::Fail, 1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new guest for each case, since the one before has been deleted by the end of its turn.
        const std::string uid = SignedInGuestWithData();
        c.inject(world);
        ASSERT_TRUE(DeleteAccount());
        Run(0.5);
        EXPECT_TRUE(Noticed(ScriptLocalization::ERROR_SYSTEM_BUSY()));
        EXPECT_FALSE(Noticed(ScriptLocalization::MSG_ACCOUNT_DELETED()));
        EXPECT_EQ(Auth().CurrentUserId(), uid);  // still signed in: the user can try again
        EXPECT_TRUE(VORN_AccountService::Instance()->CurrentAccount().signedIn);

        // If the busy message were still showing, Look would note it again after the list is
        // cleared, and the retry's wait would end before the deletion had.
        Run(3);  // the notice goes
        // The fault is not cleared by the test, so the retry relies on the first attempt having
        // used it up.
        ASSERT_TRUE(DeleteAccount());
        Run(0.5);
        EXPECT_TRUE(Noticed(ScriptLocalization::MSG_ACCOUNT_DELETED()));
        EXPECT_EQ(Auth().CurrentUserId(), "");
        // Whatever the first attempt had already removed, the retry must still end with every root
        // empty for this user.
        ExpectNothingLeft(uid);
    }
}

}  // namespace
