/*
 * Checks that a cloud client answers its dependency check with the status set on it, from a thread
 * other than the caller's, and that signing in with a provider token picks up the profile's
 * picture address only when it is not nested too deeply.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/cloud/Client.h"
#include "tests/support/CloudFixture.h"

namespace {

using platform::Table;
using platform::Value;
using platform::cloud::DependencyStatus;

class StartUpTest : public testing_support::CloudTest {};

TEST_F(StartUpTest, DependencyCheckAnswersOnTheWorker) {
    auto c = NewClient("device-1");
    for (DependencyStatus s : {DependencyStatus::Available, DependencyStatus::UnavailableOther,
                               DependencyStatus::UnavailableUpdateRequired}) {
        SCOPED_TRACE(platform::cloud::DependencyStatusName(s));
        c->SetDependencyStatus(s);
        std::promise<std::pair<DependencyStatus, std::thread::id>> p;
        // The callback holds references to this iteration's promise, so Await has to return before
        // the promise goes out of scope.
        c->CheckAndFixDependencies([&](DependencyStatus got) {
            p.set_value({got, std::this_thread::get_id()});
        });
        auto [got, thread] = testing_support::Await(p.get_future());
        EXPECT_EQ(got, s);
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    EXPECT_EQ(c->DefaultApp().name, "[DEFAULT]");
    EXPECT_EQ(c->DefaultApp().installationId, "device-1");
    c->SetLogLevel(platform::cloud::LogLevel::Warning);
    EXPECT_EQ(c->GetLogLevel(), platform::cloud::LogLevel::Warning);
}

TEST_F(StartUpTest, AProviderPictureIsLookedForOnlyAsDeepAsAProfileGoes) {
    auto c = NewClient();
    auto photoOf = [&](const std::string& sub, int depth) {
        Table t{{"url", "https://p/" + sub}};
        // The address table itself counts as depth 1, so depth 2 wraps it once, giving
        // picture.data.url, and depth 40 puts 39 data tables around it.
        for (int i = 1; i < depth; ++i) t = Table{{"data", Value(std::move(t))}};
        Table profile{{"picture", Value(std::move(t))}};
        auto token = backend().MintProviderToken(platform::cloud::kFacebookProviderId, sub, profile);
        EXPECT_TRUE(token);
        auto [o, r] = SignIn([&](auto cb) {
            c->auth().SignInWithCredential(platform::cloud::Credential::Facebook(token.value_or("")), cb);
        });
        EXPECT_TRUE(o.Ok()) << o.message;
        return r.user.photoUrl;
    };
    EXPECT_EQ(photoOf("near", 2), "https://p/near");
    // A picture nested too deeply does not fail the sign-in, which photoOf checks; the photo
    // address is just empty.
    EXPECT_EQ(photoOf("deep", 40), "");
}

}  // namespace
