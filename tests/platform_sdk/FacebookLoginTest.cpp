/*
 * Drives the FacebookLogin kit through initialising, logging in, graph queries and logging out,
 * and uses its token to sign in to the embedded cloud. A test scripts an Answer before it makes a
 * request, then waits for the completion through a promise, because completions run on another
 * thread. Late answers are held until ReleaseHeld, and Flush lets queued work settle before a test
 * looks at counts. The order matters: a login needs a successful Init, and a graph query needs the
 * token of a login.
 */
#include "platform/sdk/FacebookLogin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/cloud/Client.h"
#include "tests/platform_sdk/SdkFixture.h"
#include "tests/support/StrictMode.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::sdk::AccessToken;
using platform::sdk::Answer;
using platform::sdk::FacebookLogin;
using platform::sdk::FacebookPerson;
using platform::sdk::GraphResult;
using platform::sdk::HttpMethod;
using platform::sdk::LoginResult;

class FacebookLoginTest : public testing_support::SdkTest {
protected:
    // The kit mints its tokens through the fixture's backend, which is why the cloud sign-in test
    // can have them accepted.
    FacebookLoginTest() : fb(Minter()) {
        fb.SetPerson({"fb-42", "Fay Lee", "fay@mail.example", "https://img.example/fay.png", "female"});
    }
    // The wait is bounded, so a lost completion fails the test instead of hanging it. ASSERT
    // macros need a function returning void, and a failed one leaves this helper, not the test
    // that called it.
    void InitOk() {
        std::promise<void> p;
        fb.Init([&] { p.set_value(); });
        ASSERT_EQ(p.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        ASSERT_TRUE(fb.IsInitialized());
    }
    // Turns the callback into a plain return value. The callback holds the promise by reference,
    // so the wait must end before this function returns. Use it just for answers that come
    // unaided: under Late or Never nothing would set the promise.
    LoginResult Login() {
        std::promise<LoginResult> p;
        fb.LogInWithReadPermissions({"public_profile", "email"},
                                    [&](const LoginResult& r) { p.set_value(r); });
        return testing_support::Await(p.get_future());
    }
    // Works like Login, with the same limit to answers that come unaided. A refused query comes
    // back as text in GraphResult's error, so callers check that before they parse rawResult.
    GraphResult Graph(const std::string& query) {
        std::promise<GraphResult> p;
        fb.API(query, HttpMethod::GET, [&](const GraphResult& r) { p.set_value(r); });
        return testing_support::Await(p.get_future());
    }

    // gtest builds a new fixture for each test, so scripted answers, the person and the login
    // state do not carry over from one test to the next.
    FacebookLogin fb;
};

// The email is left out on purpose: ProfileQueryAnswersTheAskedFields relies on that to show that
// unasked fields stay out of the reply.
constexpr const char* kProfileQuery = "/me?fields=id,name,picture.width(200).height(200),gender";

TEST_F(FacebookLoginTest, LoginAnswersAsScripted) {
    struct Case {
        Answer answer;
        bool ok;
        bool cancelled;
    };
    for (Case c : {Case{Answer::Accept, true, false}, Case{Answer::Cancel, false, true},
                   Case{Answer::Fail, false, false}}) {
        SCOPED_TRACE(platform::sdk::AnswerName(c.answer));
        // A new kit per answer keeps the token of the accepted login from showing up in the Cancel
        // and Fail rounds.
        FacebookLogin kit(Minter());
        std::vector<bool> shown;
        // The visibility callback writes the list on the kit's thread while the test reads it on
        // its own, so both sides take this lock.
        std::mutex m;
        std::promise<void> inited;
        kit.Init([&] { inited.set_value(); },
                 [&](bool isGameShown) {
                     std::lock_guard lock(m);
                     shown.push_back(isGameShown);
                 });
        // The login must not start before this: on a kit that is not initialised it would fail
        // whatever answer is scripted.
        inited.get_future().wait();
        kit.SetLoginAnswer(c.answer);
        std::promise<LoginResult> p;
        kit.LogInWithReadPermissions({"public_profile", "email"},
                                     [&](const LoginResult& r) { p.set_value(r); });
        LoginResult r = testing_support::Await(p.get_future());
        EXPECT_EQ(r.Ok(), c.ok);
        EXPECT_EQ(r.cancelled, c.cancelled);
        // Cancelling is neither success nor error: Ok() is false and the error text is still
        // empty. Of the three answers, Fail alone brings a text.
        EXPECT_EQ(r.error.empty(), c.ok || c.cancelled);
        EXPECT_EQ(kit.IsLoggedIn(), c.ok);
        EXPECT_EQ(kit.CurrentAccessToken().has_value(), c.ok);
        // The login screen hid the game and showed it again, before the result.
        std::lock_guard lock(m);
        EXPECT_EQ(shown, (std::vector<bool>{false, true}));
        EXPECT_EQ(kit.LastPermissions(), (std::vector<std::string>{"public_profile", "email"}));
    }
}

TEST_F(FacebookLoginTest, LateLoginWaitsForReleaseAndNeverLoginNeverAnswers) {
    InitOk();
    std::atomic<int> never{0};
    fb.SetLoginAnswer(Answer::Never);
    fb.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult&) { ++never; });
    // The answer is taken when a login is requested. Were it read later, this switch would turn
    // the first request into a late one too, and HeldCount would be 2 below.
    fb.SetLoginAnswer(Answer::Late);
    std::promise<LoginResult> p;
    auto late = p.get_future();
    fb.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult& r) { p.set_value(r); });
    // Without this the count could be read before the kit's thread has put the late answer aside.
    fb.Flush();
    EXPECT_EQ(fb.HeldCount(), 1);
    EXPECT_EQ(late.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_FALSE(fb.IsLoggedIn());

    fb.ReleaseHeld();
    LoginResult r = testing_support::Await(std::move(late));
    EXPECT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(fb.HeldCount(), 0);
    // Gives a wrongly delivered answer time to arrive, so that the zero checked next means
    // something.
    fb.Flush();
    EXPECT_EQ(never.load(), 0);
}

TEST_F(FacebookLoginTest, LogoutCancelsALoginStillUnderWay) {
    InitOk();
    fb.SetLoginAnswer(Answer::Late);
    std::promise<LoginResult> p;
    auto late = p.get_future();
    fb.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult& r) { p.set_value(r); });
    // Logging out comes while the answer is still held. The release then delivers the login as
    // cancelled instead of dropping it, so a caller waiting for its callback is not left hanging,
    // and no token appears after the logout.
    fb.LogOut();
    fb.ReleaseHeld();
    LoginResult r = testing_support::Await(std::move(late));
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(fb.IsLoggedIn());
}

TEST_F(FacebookLoginTest, InitAnswersAsScripted) {
    struct Case {
        Answer answer;
        bool initialized;
        bool completes;
    };
    // Completing and being initialised are separate: Fail and Cancel still run the callback, which
    // carries no result, so an app has to ask IsInitialized.
    for (Case c : {Case{Answer::Accept, true, true}, Case{Answer::Fail, false, true},
                   Case{Answer::Cancel, false, true}, Case{Answer::Late, true, true},
                   Case{Answer::Never, false, false}}) {
        SCOPED_TRACE(platform::sdk::AnswerName(c.answer));
        FacebookLogin kit(Minter());
        kit.SetInitAnswer(c.answer);
        std::atomic<int> done{0};
        kit.Init([&] { ++done; });
        // The first Flush lets a late answer reach the held list, ReleaseHeld sets it free and the
        // second Flush delivers it. Released too early, the list could still be empty and the Late
        // case would end with a count of 0.
        kit.Flush();
        kit.ReleaseHeld();
        kit.Flush();
        EXPECT_EQ(done.load(), c.completes ? 1 : 0);
        EXPECT_EQ(kit.IsInitialized(), c.initialized);
        if (!c.initialized) {
            // A login on a kit that did not initialise fails, whatever the login answer.
            std::promise<LoginResult> p;
            kit.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult& r) { p.set_value(r); });
            LoginResult r = testing_support::Await(p.get_future());
            EXPECT_FALSE(r.Ok());
            EXPECT_FALSE(r.cancelled);
            EXPECT_FALSE(r.error.empty());
        }
    }
}

TEST_F(FacebookLoginTest, TokenSignsInToTheCloudAsTheFacebookUser) {
    InitOk();
    LoginResult r = Login();
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.accessToken->userId, "fb-42");
    auto client = NewClient();
    // Returns the outcome paired with the sign-in result. The inner lambda takes its callback as
    // auto because SignIn supplies it.
    auto signIn = [&](const std::string& token) {
        return SignIn([&](auto cb) {
            client->auth().SignInWithCredential(platform::cloud::Credential::Facebook(token), cb);
        });
    };
    auto [o, first] = signIn(fb.CurrentAccessToken()->tokenString);
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_EQ(first.info.providerId, platform::cloud::kFacebookProviderId);
    EXPECT_TRUE(first.info.isNewUser);
    EXPECT_EQ(first.user.displayName, "Fay Lee");
    EXPECT_EQ(first.user.email, "fay@mail.example");
    EXPECT_EQ(first.user.photoUrl, "https://img.example/fay.png");
    ASSERT_EQ(first.user.providerData.size(), 1u);
    EXPECT_EQ(first.user.providerData[0].uid, "fb-42");

    // The same person again is the same account; another person is another.
    fb.LogOut();
    // The token comes from a new login, yet the account must match: it is found by the person's
    // id, "fb-42", and not by the token text. Taking .second drops the outcome, so a failed
    // sign-in would show up in the checks below.
    auto again = signIn(Login().accessToken->tokenString).second;
    EXPECT_FALSE(again.info.isNewUser);
    EXPECT_EQ(again.user.uid, first.user.uid);
    fb.SetPerson({"fb-43", "Gus", "", "", ""});
    auto other = signIn(Login().accessToken->tokenString).second;
    EXPECT_NE(other.user.uid, first.user.uid);
    EXPECT_EQ(other.user.photoUrl, "");

    // A token that is not one of the backend's is refused.
    EXPECT_FALSE(signIn("not-a-token").first.Ok());
}

TEST_F(FacebookLoginTest, ProfileQueryAnswersTheAskedFields) {
    InitOk();
    // The kit is initialised but nobody has logged in, so the error comes from the missing token
    // and not from the query.
    GraphResult before = Graph(kProfileQuery);
    EXPECT_FALSE(before.error.empty()) << "no access token yet";
    ASSERT_TRUE(Login().Ok());
    GraphResult g = Graph(kProfileQuery);
    ASSERT_TRUE(g.error.empty()) << g.error;
    EXPECT_EQ(fb.LastGraphQuery(), kProfileQuery);
    auto j = nlohmann::json::parse(g.rawResult);
    EXPECT_EQ(j.at("id"), "fb-42");
    EXPECT_EQ(j.at("name"), "Fay Lee");
    EXPECT_EQ(j.at("gender"), "female");
    // The person has an email and the login asked for that permission, but the query does not name
    // the field.
    EXPECT_FALSE(j.contains("email"));
    EXPECT_EQ(j.at("picture").at("data").at("url"), "https://img.example/fay.png");
    EXPECT_EQ(j.at("picture").at("data").at("width"), 200);

    // Bad queries fail rather than answer something else.
    for (const char* bad : {"/me?fields=id,secret", "/friends?fields=id", "/me?fields=picture.width(0)",
                            "/me?fields=picture.width(99999999999)", "/me?fields=picture.width(20",
                            "/me?fields=name.width(1)"}) {
        // In order: an unknown field, another path, a zero size, a number too large for 32 bits, a
        // missing closing bracket and a size on a field that takes none.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Graph(bad).error.empty());
    }
    std::string many = "/me?fields=id";
    // One "id" is there already, so the loop makes kMaxFields + 1 fields, one over the limit.
    // Repeated names count as well.
    for (size_t i = 0; i < FacebookLogin::kMaxFields; ++i) many += ",id";
    EXPECT_FALSE(Graph(many).error.empty());

    // A person without a picture gets a reply without one.
    fb.SetPerson({"fb-42", "Fay Lee", "", "", ""});
    // No new login happens here: the query reads the person set at that moment, and empty strings
    // lead to absent keys rather than empty values.
    auto plain = nlohmann::json::parse(Graph(kProfileQuery).rawResult);
    EXPECT_FALSE(plain.contains("picture"));
    EXPECT_FALSE(plain.contains("gender"));

    // Scripted answers of the graph request.
    fb.SetGraphAnswer(Answer::Fail);
    EXPECT_FALSE(Graph(kProfileQuery).error.empty());
    fb.SetGraphAnswer(Answer::Late);
    std::promise<GraphResult> p;
    auto late = p.get_future();
    // Graph() cannot be used here, since it would block before ReleaseHeld is reached.
    fb.API(kProfileQuery, HttpMethod::GET, [&](const GraphResult& r) { p.set_value(r); });
    fb.Flush();
    EXPECT_EQ(late.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    fb.ReleaseHeld();
    EXPECT_TRUE(testing_support::Await(std::move(late)).error.empty());
    fb.SetGraphAnswer(Answer::Never);
    std::atomic<int> never{0};
    fb.API(kProfileQuery, HttpMethod::GET, [&](const GraphResult&) { ++never; });
    fb.Flush();
    EXPECT_EQ(never.load(), 0);
    // A request that is never answered is dropped, not held, so ReleaseHeld could not bring it
    // back.
    EXPECT_EQ(fb.HeldCount(), 0);
}

TEST_F(FacebookLoginTest, CompletionsComeOffTheCallingThreadWithTheIssuingPlayer) {
    testing_support::TestPlayer tp;
    // The kit was built before this player, so it has to pick the player up when a request is made
    // and make it current on its own thread for the callback.
    platform::Player* issuer = &tp.player();
    struct Seen {
        std::thread::id thread;
        platform::Player* player = nullptr;
    };
    std::mutex m;
    std::vector<Seen> seen;
    auto note = [&] {
        std::lock_guard lock(m);
        seen.push_back({std::this_thread::get_id(), platform::Player::Current()});
    };
    std::promise<void> inited;
    fb.Init(
        [&] {
            // Noted before the promise is set, so the entry is in the list by the time the waiting
            // test goes on.
            note();
            inited.set_value();
        },
        [&](bool) { note(); });
    inited.get_future().wait();
    std::promise<void> loggedIn;
    fb.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult&) {
        note();
        loggedIn.set_value();
    });
    loggedIn.get_future().wait();
    std::promise<void> graphed;
    fb.API(kProfileQuery, HttpMethod::GET, [&](const GraphResult&) {
        note();
        graphed.set_value();
    });
    graphed.get_future().wait();
    std::lock_guard lock(m);
    ASSERT_EQ(seen.size(), 5u);  // init, hide, login, show, graph
    for (const Seen& s : seen) {
        EXPECT_NE(s.thread, std::this_thread::get_id());
        EXPECT_EQ(s.player, issuer);
    }
}

TEST_F(FacebookLoginTest, StartUpSwitchesAndActivation) {
    // Both switches start on, and they can be changed without calling Init.
    EXPECT_TRUE(fb.AutoLogAppEventsEnabled());
    EXPECT_TRUE(fb.AdvertiserIdCollectionEnabled());
    fb.SetAutoLogAppEventsEnabled(false);
    fb.SetAdvertiserIdCollectionEnabled(false);
    EXPECT_FALSE(fb.AutoLogAppEventsEnabled());
    EXPECT_FALSE(fb.AdvertiserIdCollectionEnabled());
    fb.ActivateApp();
    EXPECT_EQ(fb.ActivationCount(), 1);
}

TEST_F(FacebookLoginTest, AFailingCompletionIsReportedAndTheKitGoesOn) {
    InitOk();
    {
        testing_support::ExpectErrors expected("sdk callback");
        fb.LogInWithReadPermissions({"public_profile"},
                                    [](const LoginResult&) { throw std::runtime_error("app"); });
        // The callback has to throw inside this block, while the expected error is still
        // registered. The login after it shows that the exception did not stop the kit's thread.
        fb.Flush();
    }
    EXPECT_TRUE(Login().Ok());
}

}  // namespace
