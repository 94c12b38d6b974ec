/*
 * Drives the GoogleSignIn kit through scripted sign-ins, sign-outs and configurations, then hands
 * its id token to the embedded cloud. The fixture sets a person and a configuration first, because
 * a kit without a configuration faults. Results arrive on another thread and are awaited through a
 * promise; a late one is held until ReleaseHeld. The configuration decides which user fields are
 * filled, and the token carries the person's profile on to the cloud account.
 */
#include "platform/sdk/GoogleSignIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/cloud/Client.h"
#include "tests/platform_sdk/SdkFixture.h"
#include "tests/support/TestPlayer.h"

namespace {

using platform::sdk::Answer;
using platform::sdk::GoogleSignIn;
using platform::sdk::GoogleSignInConfiguration;
using platform::sdk::GoogleSignInResult;
using platform::sdk::TaskStatus;

// The second flag asks for the id token, which also needs the client id in the last field.
const GoogleSignInConfiguration kConfig{true, true, true, "web-client-1"};

class GoogleSignInTest : public testing_support::SdkTest {
protected:
    GoogleSignInTest() : google(Minter()) {
        google.SetPerson({"g-7", "Ann G", "ann@gmail.example", "https://img.example/ann.png"});
        google.SetConfiguration(kConfig);
    }
    // Blocks until the result is in, so it suits answers that complete unaided; Late and Never
    // would leave the promise unset.
    GoogleSignInResult SignInNow() {
        std::promise<GoogleSignInResult> p;
        google.SignIn([&](const GoogleSignInResult& r) { p.set_value(r); });
        return testing_support::Await(p.get_future());
    }

    GoogleSignIn google;
};

TEST_F(GoogleSignInTest, SignInAnswersAsScripted) {
    struct Case {
        Answer answer;
        TaskStatus status;
    };
    for (Case c : {Case{Answer::Accept, TaskStatus::RanToCompletion},
                   Case{Answer::Cancel, TaskStatus::Canceled}, Case{Answer::Fail, TaskStatus::Faulted}}) {
        SCOPED_TRACE(platform::sdk::AnswerName(c.answer));
        // One kit serves the three rounds, so the user left by the accepted sign-in must go before
        // CurrentUser is checked for Cancel and Fail.
        google.SignOut();
        google.SetAnswer(c.answer);
        GoogleSignInResult r = SignInNow();
        EXPECT_EQ(r.status, c.status);
        // Error text comes with a fault alone; a cancelled sign-in has none.
        EXPECT_EQ(r.IsFaulted(), !r.error.empty());
        bool ok = c.status == TaskStatus::RanToCompletion;
        EXPECT_EQ(google.CurrentUser().has_value(), ok);
        EXPECT_EQ(!r.user.idToken.empty(), ok);
        if (ok) {
            EXPECT_EQ(r.user.userId, "g-7");
            EXPECT_EQ(r.user.displayName, "Ann G");
            EXPECT_EQ(r.user.email, "ann@gmail.example");
            EXPECT_EQ(r.user.imageUrl, "https://img.example/ann.png");
        }
    }
}

TEST_F(GoogleSignInTest, LateSignInWaitsForReleaseAndNeverSignInNeverAnswers) {
    std::atomic<int> never{0};
    google.SetAnswer(Answer::Never);
    google.SignIn([&](const GoogleSignInResult&) { ++never; });
    // The request above keeps the Never answer it was made with; otherwise two results would be
    // held below.
    google.SetAnswer(Answer::Late);
    std::promise<GoogleSignInResult> p;
    auto late = p.get_future();
    google.SignIn([&](const GoogleSignInResult& r) { p.set_value(r); });
    // Lets the kit's thread put the late result aside before the count is read.
    google.Flush();
    EXPECT_EQ(google.HeldCount(), 1);
    EXPECT_EQ(late.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    google.ReleaseHeld();
    EXPECT_EQ(testing_support::Await(std::move(late)).status, TaskStatus::RanToCompletion);
    google.Flush();
    EXPECT_EQ(never.load(), 0);
    EXPECT_EQ(google.HeldCount(), 0);
}

TEST_F(GoogleSignInTest, SignOutCancelsASignInStillUnderWay) {
    google.SetAnswer(Answer::Late);
    std::promise<GoogleSignInResult> p;
    auto late = p.get_future();
    google.SignIn([&](const GoogleSignInResult& r) { p.set_value(r); });
    // Signing out while the result is held turns it into Canceled. The callback still runs, and no
    // user appears after the sign-out.
    google.SignOut();
    google.ReleaseHeld();
    EXPECT_EQ(testing_support::Await(std::move(late)).status, TaskStatus::Canceled);
    EXPECT_FALSE(google.CurrentUser());
    EXPECT_EQ(google.SignOutCount(), 1);
}

TEST_F(GoogleSignInTest, ConfigurationDecidesWhatComesBack) {
    // Made apart from the fixture's kit, which already has a configuration.
    GoogleSignIn plain(Minter());
    EXPECT_FALSE(plain.Configuration());
    std::promise<GoogleSignInResult> p;
    plain.SignIn([&](const GoogleSignInResult& r) { p.set_value(r); });
    EXPECT_TRUE(testing_support::Await(p.get_future()).IsFaulted()) << "no configuration";

    struct Case {
        GoogleSignInConfiguration config;
        bool faulted;
        bool email;
        bool profile;
        bool token;
    };
    // The rows ask for everything, for the id token alone, for the profile and email without a
    // token, and for a token without a client id. The last one faults and brings no user data,
    // while the third may leave the client id empty because it wants no token.
    for (const Case& c : {Case{{true, true, true, "web"}, false, true, true, true},
                          Case{{false, true, false, "web"}, false, false, false, true},
                          Case{{true, false, true, ""}, false, true, true, false},
                          Case{{true, true, true, ""}, true, false, false, false}}) {
        google.SignOut();
        google.SetConfiguration(c.config);
        GoogleSignInResult r = SignInNow();
        EXPECT_EQ(r.IsFaulted(), c.faulted);
        EXPECT_EQ(!r.user.email.empty(), c.email);
        EXPECT_EQ(!r.user.displayName.empty(), c.profile);
        EXPECT_EQ(r.user.imageUrl.has_value(), c.profile);
        EXPECT_EQ(!r.user.idToken.empty(), c.token);
    }
    // The configuration of the last row is still in place, although the sign-in made with it
    // faulted.
    ASSERT_TRUE(google.Configuration());
    EXPECT_TRUE(google.Configuration()->requestIdToken);

    // A person without an image has none.
    google.SetConfiguration(kConfig);
    google.SetPerson({"g-8", "Bo", "bo@gmail.example", ""});
    // The missing image is an empty optional here, not an empty string as in the person.
    EXPECT_FALSE(SignInNow().user.imageUrl.has_value());
}

TEST_F(GoogleSignInTest, IdTokenSignsInToTheCloudAsTheGoogleUser) {
    GoogleSignInResult r = SignInNow();
    ASSERT_EQ(r.status, TaskStatus::RanToCompletion) << r.error;
    auto client = NewClient();
    auto signIn = [&](const std::string& idToken) {
        return SignIn([&](auto cb) {
            client->auth().SignInWithCredential(platform::cloud::Credential::Google(idToken), cb);
        });
    };
    auto [o, first] = signIn(r.user.idToken);
    ASSERT_TRUE(o.Ok()) << o.message;
    EXPECT_EQ(first.info.providerId, platform::cloud::kGoogleProviderId);
    EXPECT_EQ(first.user.displayName, "Ann G");
    EXPECT_EQ(first.user.email, "ann@gmail.example");
    EXPECT_EQ(first.user.photoUrl, "https://img.example/ann.png");
    // The email also reaches the raw profile, so it must have travelled with the token.
    EXPECT_EQ(*first.info.profile.GetString("email"), "ann@gmail.example");
    ASSERT_EQ(first.user.providerData.size(), 1u);
    EXPECT_EQ(first.user.providerData[0].uid, "g-7");

    google.SignOut();
    // A new token for the same person, "g-7", leads back to the same account.
    EXPECT_EQ(signIn(SignInNow().user.idToken).second.user.uid, first.user.uid);
    // A Google token is not a Facebook credential.
    auto [wrong, _] = SignIn([&](auto cb) {
        client->auth().SignInWithCredential(platform::cloud::Credential::Facebook(r.user.idToken), cb);
    });
    EXPECT_FALSE(wrong.Ok());
}

TEST_F(GoogleSignInTest, CompletionComesOffTheCallingThreadWithTheIssuingPlayer) {
    testing_support::TestPlayer tp;
    // Thread and player travel together in one promise, so no lock is needed. The kit was built
    // before tp, hence the player must be picked up at the SignIn call.
    std::promise<std::pair<std::thread::id, platform::Player*>> p;
    google.SignIn([&](const GoogleSignInResult&) {
        p.set_value({std::this_thread::get_id(), platform::Player::Current()});
    });
    auto [thread, player] = testing_support::Await(p.get_future());
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(player, &tp.player());
}

}  // namespace
