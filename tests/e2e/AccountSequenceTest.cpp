// Sign-in, sign-out and account deletion from the screen side, against an account service the
// test answers.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "platform/runtime/Log.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;
using Screens = std::vector<std::string>;

// The test looks at three moments: after the tap, after the worker's answer, and after the next
// frame. The mask has to hold through the first two, because the answer changes the screens only
// once the main thread runs a frame.
TEST(Account, ASignInMasksTheScreenUntilItsAnswerAndThenShowsTheLobby) {
    App app;
    // Holding the answer back keeps the sign-in pending, so the masked state can be checked. With
    // immediate answers the tap would already end in the lobby.
    app.account.answerAtOnce = false;
    app.Tap("LoginUI/Guest");
    EXPECT_EQ(app.account.Count("Login 1"), 1);  // GUEST
    EXPECT_TRUE(app.MaskShown());
    EXPECT_EQ(app.Top(), "LoginUI");

    app.account.AnswerFromWorker(app.player(), true);
    EXPECT_TRUE(app.MaskShown());  // handed to the main thread, not touched from the worker
    app.Frames(1);
    EXPECT_FALSE(app.MaskShown());
    EXPECT_EQ(app.ShownScreens(), Screens{"LobbyUI"});
    EXPECT_EQ(app.account.Count("OnEnterLobby"), 1);
    EXPECT_TRUE(app.shell->LobbyMusic->isPlaying());
}

// Same path as a successful sign-in, but the worker answers false. The mask has to go in this case
// too, or the user could not try again, and the lobby must not be entered.
TEST(Account, AFailedSignInRemovesTheMaskAndKeepsTheLandingScreen) {
    App app;
    app.account.answerAtOnce = false;
    app.Tap("LoginUI/Facebook");
    app.account.AnswerFromWorker(app.player(), false);
    app.Frames(1);
    EXPECT_FALSE(app.MaskShown());
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    EXPECT_EQ(app.account.Count("OnEnterLobby"), 0);
}

TEST(Account, WithoutAnAccountServiceASignInFailsWithANotice) {
    App app;
    // With no service there is nobody to answer later, so the mask must be gone and the notice set
    // by the time the tap returns. That is why no frame is run before the checks.
    app.shell->AccountService = nullptr;
    app.Tap("LoginUI/Google");
    EXPECT_FALSE(app.MaskShown());
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    EXPECT_EQ(app.Bar().Message(), ScriptLocalization::ERROR_SYSTEM_BUSY());
}

TEST(Account, SignOutShowsTheLandingScreenAndHidesTheLobby) {
    App app;
    app.Tap("LoginUI/Guest");
    // A precondition rather than the subject: unless the lobby is on top here, the later checks on
    // its screen and music would prove nothing.
    ASSERT_EQ(app.Top(), "LobbyUI");
    app.shell->LogoutLobby();
    EXPECT_EQ(app.account.Count("Logout"), 1);
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    EXPECT_FALSE(app.shell->LobbyMusic->isPlaying());
}

// Whatever the sign-out reports, the user record is gone: the landing screen comes, the lobby goes,
// and the lobby is not entered for the signed-out user. A failure is logged, not passed over. The
// answer comes on a worker, as the cloud's does.
TEST(Account, SignOutEndsOnTheLandingScreenWithoutEnteringTheLobby) {
    // Each outcome gets an app of its own, so the call counts, the log and the screens start
    // afresh on both passes.
    for (const bool isSuccess : {true, false}) {
        SCOPED_TRACE(isSuccess ? "sign-out succeeded" : "sign-out failed");
        App app;
        app.EnterLobby();
        ASSERT_EQ(app.account.Count("OnEnterLobby"), 1);
        // Set only after the lobby is entered, so that the sign-out is the one request left
        // waiting; the check on held confirms it.
        app.account.answerAtOnce = false;
        app.account.logoutResult = isSuccess;
        app.shell->LogoutLobby();
        ASSERT_EQ(app.account.held.size(), 1u);
        app.account.AnswerFromWorker(app.player(), isSuccess);
        app.Frames(1);
        EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
        EXPECT_FALSE(app.shell->LobbyMusic->isPlaying());
        EXPECT_EQ(app.account.Count("OnEnterLobby"), 1);  // only the sign-in's
        EXPECT_EQ(app.player().Log().Contains("sign-out reported a failure"), !isSuccess);
    }
}

// Showing the lobby with a refresh enters it only for a signed-in user.
TEST(Account, TheLobbyIsEnteredOnlyByASignedInUser) {
    App app;
    app.EnterLobby();
    // The count is taken as a baseline, since entering the lobby has already added to it. Only the
    // differences matter: one more for the signed-in user, then none.
    const int entered = app.account.Count("OnEnterLobby");
    app.shell->ShowLobby(true, false, true, true);
    EXPECT_EQ(app.account.Count("OnEnterLobby"), entered + 1);
    app.account.account.signedIn = false;
    // Two different flag combinations are tried for the signed-out user, and neither may raise the
    // count.
    app.shell->ShowLobby(true, false, true, true);
    app.shell->ShowLobby(false, true, true, true);
    EXPECT_EQ(app.account.Count("OnEnterLobby"), entered + 1);
}

TEST(Account, DeletingAGuestAccountClearsTheStoredGuestAndSignsOut) {
    App app;
    VORN_ConfigController* config = VORN_ConfigController::Instance();
    // Both guest fields are filled first; otherwise the later checks for empty strings would pass
    // even if the deletion cleared nothing.
    config->GuestId = "vn123";
    config->GuestNickname = "Ann";
    app.Tap("LoginUI/Guest");
    app.Tap("LobbyUI/Settings");

    app.shell->DeleteAccount();
    app.Frames(1);
    // Comparing the whole list fixes the order as well as the content. User records go first, then
    // the web account, then the sign-in account, and the sign-out comes last. A missing, extra or
    // swapped call fails the test.
    EXPECT_EQ(app.account.calls,
              (std::vector<std::string>{"Login 1", "OnEnterLobby", "DeleteUserRecords uid-1",
                                        "DeleteWebAccount uid-1 12345", "DeleteSignInAccount", "Logout"}));
    EXPECT_EQ(config->GuestId, "");
    EXPECT_EQ(config->GuestNickname, "");
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    EXPECT_EQ(app.Bar().Message(), ScriptLocalization::MSG_ACCOUNT_DELETED());
}

TEST(Account, DeletingAnotherAccountLeavesTheStoredGuestAlone) {
    App app;
    // The deleted account is an e-mail one while a guest id is stored on the device. That id does
    // not belong to the account being deleted, so it has to survive.
    app.account.account.accountType = AUTH_ACCOUNT_TYPE::EMAIL;
    VORN_ConfigController::Instance()->GuestId = "vn123";
    app.EnterLobby();
    app.shell->DeleteAccount();
    app.Frames(1);
    EXPECT_EQ(VORN_ConfigController::Instance()->GuestId, "vn123");
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
}

// Six runs: each of the three steps fails once with immediate answers and once with answers from a
// worker. For step 2 the expected counts are 1, 1 and 0: the records and web deletions were
// called, the sign-in account's was not, and no sign-out followed.
TEST(Account, AFailedDeletionStepStopsTheSequenceAndSaysTheSystemIsBusy) {
    for (const bool fromWorker : {false, true}) {
        for (int step = 1; step <= 3; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step << (fromWorker ? " on a worker" : " at once"));
            App app;
            app.account.failingDeletionStep = step;
            app.account.answerAtOnce = !fromWorker;
            app.EnterLobby();
            app.Tap("LobbyUI/Settings");
            app.shell->DeleteAccount();
            // Runs only for worker answers. Every step before the failing one is answered with
            // true and the failing one with false; the frame after each answer lets the next step
            // be issued.
            for (int answered = 1; fromWorker && answered <= step; ++answered) {
                app.account.AnswerFromWorker(app.player(), answered != step);
                app.Frames(1);
            }
            app.Frames(1);
            EXPECT_EQ(app.account.Count("DeleteUserRecords"), 1);
            EXPECT_EQ(app.account.Count("DeleteWebAccount"), step >= 2 ? 1 : 0);
            EXPECT_EQ(app.account.Count("DeleteSignInAccount"), step >= 3 ? 1 : 0);
            EXPECT_EQ(app.account.Count("Logout"), 0);
            // An empty list shows that nothing was issued after the failure.
            EXPECT_TRUE(app.account.held.empty());
            EXPECT_EQ(app.Top(), "SetupUI");  // still signed in, on the settings screen
            EXPECT_EQ(app.Bar().Message(), ScriptLocalization::ERROR_SYSTEM_BUSY());
        }
    }
}

// Each step's answer comes on a worker; the next step is issued on the main thread, in the frame
// after the answer, never from the worker.
TEST(Account, DeletionStepsAnsweringOnWorkersEndOnTheMainThread) {
    App app;
    app.account.answerAtOnce = false;
    app.EnterLobby();
    app.shell->DeleteAccount();
    // At the start of a pass the previous step is waiting for its answer, beginning with
    // DeleteUserRecords. Each name is the call that must appear after that answer and one frame,
    // so the loop ends with Logout waiting.
    for (const char* next : {"DeleteWebAccount uid-1 12345", "DeleteSignInAccount", "Logout"}) {
        SCOPED_TRACE(next);
        ASSERT_EQ(app.account.held.size(), 1u);
        app.account.AnswerFromWorker(app.player(), true);
        EXPECT_TRUE(app.account.held.empty());  // nothing issued on the worker
        EXPECT_EQ(app.Top(), "LobbyUI");
        app.Frames(1);
        ASSERT_EQ(app.account.held.size(), 1u);
        EXPECT_EQ(app.account.calls.back(), next);
    }
    app.account.AnswerFromWorker(app.player(), true);  // the sign-out
    app.Frames(1);
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    // The two lists run in parallel, one thread per call. Their sizes are asserted first so the
    // loop below cannot index past the end.
    ASSERT_EQ(app.account.callThreads.size(), app.account.calls.size());
    for (size_t i = 0; i < app.account.calls.size(); ++i)
        EXPECT_EQ(app.account.callThreads[i], app.player().MainThread()) << app.account.calls[i];
}

// The picker is opened twice on one screen: first closed, which must leave the account and the
// settings screen as they were, then confirmed, which must run the deletion.
TEST(Account, TheSettingsScreenDeletesOnlyWhenTheQuestionIsAnsweredOk) {
    App app;
    app.Tap("LoginUI/Guest");
    app.Tap("LobbyUI/Settings");

    app.Tap("LoginType/ActionButton");
    ASSERT_NE(app.Dialog("DeleteAccountPicker"), nullptr);
    app.Tap("DeleteAccountPicker/Close");
    app.Frames(1);
    EXPECT_EQ(app.Dialog("DeleteAccountPicker"), nullptr);
    // Count also matches the beginning of longer entries, so this single check covers all three
    // deletion calls.
    EXPECT_EQ(app.account.Count("Delete"), 0);
    EXPECT_EQ(app.Top(), "SetupUI");

    app.Tap("LoginType/ActionButton");
    app.Tap("DeleteAccountPicker/Delete");
    app.Frames(1);
    EXPECT_EQ(app.account.Count("DeleteUserRecords"), 1);
    EXPECT_EQ(app.ShownScreens(), Screens{"LoginUI"});
    EXPECT_EQ(app.Bar().Message(), ScriptLocalization::MSG_ACCOUNT_DELETED());
}

TEST(Account, NobodySignedInHasNothingToDelete) {
    App app;
    // Resets the account to its default values, which stands for nobody being signed in. The
    // deletion then has to stop before its first call and show the busy notice.
    app.account.account = {};
    app.shell->DeleteAccount();
    app.Frames(1);
    EXPECT_EQ(app.account.Count("Delete"), 0);
    EXPECT_EQ(app.Bar().Message(), ScriptLocalization::ERROR_SYSTEM_BUSY());
}

}  // namespace
