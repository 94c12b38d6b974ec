// The app's web-service client in a whole app: a guest's token from the service signs in to the cloud
// for that uid, and the rank query and the account removal go through.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "account/Ranking100.h"
#include "account/VORN_CloudConnection.h"
#include "account/VornRankingController.h"
#include "foundation/core/Loom.h"
#include "platform/cloud/Client.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/SecureStorage.h"
#include "tests/support/World.h"

namespace {

using testing_support::World;

TEST(RankingService, AGuestTokenFromTheServiceSignsInAsThatGuest) {
    World world;
    AppInstance& app = world.AddApp();
    world.Step();
    // Instance() below looks up the controller of the current player, so the scope must be open
    // first.
    platform::PlayerScope scope(app.player());
    VornRankingController* controller = VornRankingController::Instance();
    ASSERT_NE(controller, nullptr);

    // Answers are counted apart from their result, so a refusal ends the wait at once and fails on
    // gotToken instead of running into the time limit.
    int answers = 0;
    bool gotToken = false;
    std::string token;
    controller->GetAuthTokenWithRetry(true, "guest-42", "Guest 42", [&](bool ok, const std::string& t) {
        ++answers;
        gotToken = ok;
        token = t;
    });
    ASSERT_TRUE(world.RunUntil([&] { return answers > 0; }, 10));
    ASSERT_TRUE(gotToken);
    // Asking for the token also left a credential in secure storage, under a key made from the
    // guest's uid.
    EXPECT_TRUE(app.player().Secure().Has(VornRankingController::CredentialKey("guest-42")));

    std::string signedInAs;
    bool signedIn = false;
    VORN_CloudConnection::CurrentClient()->auth().SignInWithCustomToken(
        token, [&](const platform::cloud::Outcome& outcome, const platform::cloud::SignInResult& result) {
            // The backend answers on its worker.
            Loom::QueueOnMainThread([&, ok = outcome.Ok(), uid = result.user.uid] {
                // Runs later on the main thread, hence the copies of ok and uid: outcome and
                // result are references from the worker's callback. Because only the main thread
                // writes these locals, they need no lock.
                signedIn = ok;
                signedInAs = uid;
            });
        });
    // Waits for success itself, so a refused sign-in shows up as a timeout.
    ASSERT_TRUE(world.RunUntil([&] { return signedIn; }, 10));
    EXPECT_EQ(signedInAs, "guest-42");

    int rankAnswers = 0;
    std::shared_ptr<Ranking100> ranking;
    controller->GetRankWithRetry("guest-42", "Guest 42", 300, 20, 100,
                                 [&](bool ok, const std::shared_ptr<Ranking100>& r) {
                                     ++rankAnswers;
                                     // Stays null on a failed answer, which the ASSERT_TRUE on
                                     // ranking catches before the fields are read.
                                     if (ok) ranking = r;
                                 });
    ASSERT_TRUE(world.RunUntil([&] { return rankAnswers > 0; }, 10));
    ASSERT_TRUE(ranking);
    EXPECT_EQ(ranking->Score, 300);
    EXPECT_EQ(ranking->ScoreDaily, 20);
    // This test sends no other player's score, so the guest comes first.
    EXPECT_EQ(ranking->Rank, 1);

    int deleteAnswers = 0;
    bool deleted = false;
    controller->DeleteAccount("guest-42", 1000, [&](bool ok) {
        ++deleteAnswers;
        deleted = ok;
    });
    ASSERT_TRUE(world.RunUntil([&] { return deleteAnswers > 0; }, 10));
    EXPECT_TRUE(deleted);
}

}  // namespace
