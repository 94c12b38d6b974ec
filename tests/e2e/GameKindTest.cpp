// The game kinds: the picker, the lobby's title and its kind-dependent buttons, the game data.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "foundation/shell/GameletManager.h"
#include "rooms/VORN_GameListPicker.h"
#include "tests/support/AppFixture.h"

namespace {

using testing_support::App;

// The kinds whose title is shown in the lobby.
std::vector<GameletType> ShownTitles(GameManager& shell) {
    // Collects every visible title, so comparing the result with a one-element list also proves
    // that all the other titles are hidden. Entries without a title object are skipped.
    std::vector<GameletType> out;
    for (const GameletLobby& gl : shell.GameletLobbyList)
        if (gl.LobbyTitle && gl.LobbyTitle->activeSelf()) out.push_back(gl.GameletType);
    return out;
}

// Reads the group's own active flag, not whether its screen is visible, so it also works while the
// lobby is hidden. The name must exist under LobbyUI, because the found object is used directly.
bool Group(App& app, const char* name) {
    return app.Screen("LobbyUI")->Find(name)->activeSelf();
}

// Goes to BJ21 and back to NIU_NIU, so the side-bet group is seen both disappearing and returning.
TEST(GameKind, ChoosingAKindInThePickerChangesTheLobbysTitleAndButtons) {
    App app;
    app.EnterLobby();
    EXPECT_EQ(ShownTitles(*app.shell), std::vector<GameletType>{GameletType::NIU_NIU});

    app.Tap("LobbyUI/GameKind");
    ASSERT_NE(app.Dialog("GameListPicker"), nullptr);
    app.Tap("GameListPicker/BJ21");
    app.Frames(1);
    EXPECT_EQ(app.Dialog("GameListPicker"), nullptr);
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::BJ21);
    EXPECT_EQ(app.shell->CurrentGameCode(), "BJ");
    EXPECT_EQ(ShownTitles(*app.shell), std::vector<GameletType>{GameletType::BJ21});
    EXPECT_FALSE(Group(app, "SideBetGroup"));  // side-bet tables are NiuNiu's only
    EXPECT_TRUE(Group(app, "RoundsGroup"));

    app.Tap("LobbyUI/GameKind");
    app.Tap("GameListPicker/NIU_NIU");
    EXPECT_EQ(ShownTitles(*app.shell), std::vector<GameletType>{GameletType::NIU_NIU});
    EXPECT_TRUE(Group(app, "SideBetGroup"));
}

TEST(GameKind, CancellingThePickerKeepsTheKind) {
    App app;
    app.EnterLobby();
    app.Tap("LobbyUI/GameKind");
    app.Tap("GameListPicker/Close");
    app.Frames(1);
    EXPECT_EQ(app.Dialog("GameListPicker"), nullptr);
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::NIU_NIU);
}

TEST(GameKind, APickerChoiceWithoutGameDataIsIgnored) {
    App app;
    app.EnterLobby();
    app.Tap("LobbyUI/GameKind");
    auto* picker = app.Dialog("GameListPicker")->GetComponent<VORN_GameListPicker>();
    ASSERT_NE(picker, nullptr);
    // Called directly on the picker, because no button carries this index. The kind and the title
    // must both stay as they were.
    picker->OnSelectGame(99);  // outside the buttons: NONE
    app.Frames(1);
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::NIU_NIU);
    EXPECT_EQ(ShownTitles(*app.shell), std::vector<GameletType>{GameletType::NIU_NIU});
}

TEST(GameKind, TwoTapsInOneFrameChooseOnce) {
    App app;
    app.EnterLobby();
    app.Tap("LobbyUI/GameKind");
    auto* picker = app.Dialog("GameListPicker")->GetComponent<VORN_GameListPicker>();
    // No frame runs between these three calls, so the picker still exists for the second choice
    // and the close. Only the first call counts: the kind stays BJ21, neither replaced by PAIGOW
    // nor undone by the close.
    picker->OnSelectGame(1);  // BJ21
    picker->OnSelectGame(2);  // PAIGOW, in the closing frame: ignored
    picker->OnClose();
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::BJ21);
}

TEST(GameKind, SwitchingWhileTheLobbyIsHiddenLeavesItsButtons) {
    App app;  // the lobby is not shown yet
    app.shell->SwitchGameLobby(GameletType::BACCARAT);
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::BACCARAT);
    EXPECT_EQ(ShownTitles(*app.shell), std::vector<GameletType>{GameletType::BACCARAT});
    // BACCARAT has no side-bet tables, so in a visible lobby this group would be switched off.
    // Here only the kind and the title change.
    EXPECT_TRUE(Group(app, "SideBetGroup"));  // as it was
}

TEST(GameKind, ResetWithNoDefaultKindGoesToNiuNiu) {
    App app;
    // The reset starts from another kind and with the bonus flag set, so both have something to
    // change. A start on NIU_NIU would pass even if the reset did nothing.
    app.shell->SwitchGameLobby(GameletType::PAIGOW);
    app.shell->IsDailyBonusEverShown = true;
    app.shell->DefaultGameLobbyType = GameletType::NONE;
    app.shell->ResetGameLobby();
    EXPECT_EQ(app.shell->CurrentGameLobbyType, GameletType::NIU_NIU);
    EXPECT_EQ(ShownTitles(*app.shell), std::vector<GameletType>{GameletType::NIU_NIU});
    EXPECT_FALSE(app.shell->IsDailyBonusEverShown);

    // With a real default the reset goes there, so NIU_NIU is only the fallback for NONE.
    app.shell->DefaultGameLobbyType = GameletType::SP21;
    app.shell->ResetGameLobby();
    EXPECT_EQ(ShownTitles(*app.shell), std::vector<GameletType>{GameletType::SP21});
    EXPECT_EQ(app.shell->GetGameCode(GameletType::SP21), "SP");
    EXPECT_EQ(app.shell->GetGameCode(GameletType::NONE), "");
}

TEST(GameKind, TheGameDataListsEveryKindWithItsCodeAndFlags) {
    GameletManager kinds;
    // The path starts from the source folder, so the shipped game data is found whatever the
    // working directory is.
    const auto r = kinds.LoadFile(std::filesystem::path(VORN_SOURCE_DIR) / "assets/config/gamelets.json");
    EXPECT_TRUE(r.problems.empty());
    ASSERT_EQ(kinds.GameletList.size(), 7u);
    // The values 1 to 7 are the real kinds. As the list has exactly seven entries and each kind is
    // found, none is missing or listed twice.
    for (int t = 1; t <= 7; ++t) {
        const GameletData* d = kinds.FindGameletData(static_cast<GameletType>(t));
        ASSERT_NE(d, nullptr) << t;
        EXPECT_TRUE(GameletManager::IsValidGameCode(d->GameCode));
        EXPECT_EQ(d->HasSideBetTable, d->GameletType == GameletType::NIU_NIU);
    }
    EXPECT_EQ(kinds.FindGameletData(GameletType::NONE), nullptr);
}

TEST(GameKind, MalformedGameDataEntriesAreDroppedWhole) {
    testing_support::TempFolder dir;
    const auto file = dir.Path() / "gamelets.json";
    // Ten entries, of which only the first and the last are good. The eight between fail in turn
    // by a slash in the code, a flag that is text, a missing flag, the kind NONE, an unknown kind,
    // a number as type, an entry that is no object, and a kind already loaded.
    std::ofstream(file) << R"({ "defaultLobby": "BJ21", "gamelets": [
        { "type": "NIU_NIU", "code": "NN", "sideBet": true, "rounds": true },
        { "type": "BJ21", "code": "B/J", "sideBet": false, "rounds": true },
        { "type": "BJ21", "code": "BJ", "sideBet": "no", "rounds": true },
        { "type": "PAIGOW", "code": "PG", "rounds": true },
        { "type": "NONE", "code": "XX", "sideBet": false, "rounds": false },
        { "type": "CHESS", "code": "CH", "sideBet": false, "rounds": false },
        { "type": 2, "code": "BJ", "sideBet": false, "rounds": false },
        "BJ21",
        { "type": "NIU_NIU", "code": "N2", "sideBet": false, "rounds": false },
        { "type": "BACCARAT", "code": "BA", "sideBet": false, "rounds": true }
    ] })";
    GameletManager kinds;
    const auto r = kinds.LoadFile(file);
    EXPECT_EQ(r.loaded, 2);
    EXPECT_EQ(r.problems.size(), 8u);
    ASSERT_EQ(kinds.GameletList.size(), 2u);
    // The first NIU_NIU entry wins: its code stays NN, and the later duplicate with N2 changes
    // nothing.
    EXPECT_EQ(kinds.GameletList[0], (GameletData{GameletType::NIU_NIU, "NN", true, true}));
    EXPECT_EQ(kinds.GameletList[1], (GameletData{GameletType::BACCARAT, "BA", false, true}));
    // The default kind is read separately from the entries, so it stays BJ21 although every BJ21
    // entry was dropped.
    EXPECT_EQ(kinds.DefaultGameLobbyType, GameletType::BJ21);

    // Loading into the same manager again shows that a failed load also empties the list, so no
    // entries of the earlier file remain.
    EXPECT_FALSE(kinds.LoadFile(dir.Path() / "missing.json").problems.empty());
    EXPECT_TRUE(kinds.GameletList.empty());
}

}  // namespace
