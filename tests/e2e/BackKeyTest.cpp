// The back key: an open popup or picker takes it first; otherwise the scene's back handler asks
// before the app goes to the background.

#include <memory>

#include <gtest/gtest.h>

#include "foundation/shell/DELETE_ACCOUNT_OPTION.h"
#include "foundation/ui/VORN_BackHandler.h"
#include "platform/runtime/JavaBridge.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;

// The engine player's activity, counting the moves to the background.
std::shared_ptr<int> InstallActivity(App& app) {
    auto moved = std::make_shared<int>(0);
    auto activity = std::make_shared<platform::JavaObject>("android.app.Activity");
    activity->DefineMethod("moveTaskToBack", [moved](const platform::JavaArgs&) {
        ++*moved;
        return platform::JavaValue(true);
    });
    auto cls = std::make_shared<platform::JavaClass>(VORN_BackHandler::PLAYER_JAVA_CLASS);
    cls->SetStaticField(VORN_BackHandler::CURRENT_ACTIVITY_FIELD, activity);
    app.player().Java().RegisterClass(VORN_BackHandler::PLAYER_JAVA_CLASS, cls);
    return moved;
}

TEST(BackKey, AnOpenPickerClosesFirstAndTheScreenIsNotAsked) {
    App app;
    app.EnterLobby();
    app.Tap("LobbyUI/GameKind");
    ASSERT_NE(app.Dialog("GameListPicker"), nullptr);

    app.Back();
    app.Frames(1);
    EXPECT_EQ(app.Dialog("GameListPicker"), nullptr);
    EXPECT_EQ(app.Dialog("QuitConfirmPopup"), nullptr);  // the back handler was not asked
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::NIU_NIU);
    EXPECT_EQ(app.Top(), "LobbyUI");
}

TEST(BackKey, WithNothingOpenTheBackHandlerAsksAndASecondBackClosesTheQuestion) {
    App app;
    const std::shared_ptr<int> moved = InstallActivity(app);
    app.EnterLobby();

    app.Back();
    ASSERT_NE(app.Dialog("QuitConfirmPopup"), nullptr);
    EXPECT_EQ(*moved, 0);

    app.Back();  // closes the question, asks no second one
    app.Run(1);
    EXPECT_EQ(app.Dialog("QuitConfirmPopup"), nullptr);
    EXPECT_EQ(*moved, 0);
    EXPECT_EQ(app.Top(), "LobbyUI");

    // Confirmed, the app goes to the background and keeps its screens.
    app.Back();
    app.Tap("QuitConfirmPopup/Ok");
    app.Run(1);
    EXPECT_EQ(*moved, 1);
    EXPECT_EQ(app.Top(), "LobbyUI");
}

TEST(BackKey, TheDeleteAccountQuestionCancelsOnBack) {
    App app;
    app.EnterLobby();
    std::vector<DELETE_ACCOUNT_OPTION> answers;
    app.shell->GetDeleteAccountChoice([&answers](DELETE_ACCOUNT_OPTION o) { answers.push_back(o); });
    ASSERT_NE(app.Dialog("DeleteAccountPicker"), nullptr);
    app.Back();
    app.Frames(1);
    EXPECT_EQ(answers, std::vector<DELETE_ACCOUNT_OPTION>{DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_CANCEL});
    EXPECT_EQ(app.Dialog("DeleteAccountPicker"), nullptr);

    app.shell->GetDeleteAccountChoice([&answers](DELETE_ACCOUNT_OPTION o) { answers.push_back(o); });
    app.Tap("DeleteAccountPicker/Delete");
    app.Frames(1);
    EXPECT_EQ(answers.back(), DELETE_ACCOUNT_OPTION::DELETE_ACCOUNT_OK);
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_EQ(app.Dialog("DeleteAccountPicker"), nullptr);
    EXPECT_TRUE(VORN_PopupManager::Instance()->Targets().empty());
}

}  // namespace
