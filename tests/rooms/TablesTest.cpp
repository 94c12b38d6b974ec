// The table side of the shell in the app: the table lists of every game kind from the catalogue,
// their rows, play-now, the bring-in dialog, and entering and leaving a table room with two phones.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "account/VORN_CloudConnection.h"
#include "account/VORN_User.h"
#include "engine/GameServerBase.h"
#include "engine/NiuNiuBattleGame.h"
#include "engine/VORN_BringinChipsPicker.h"
#include "engine/VORN_StandUpPicker.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/core/VORN_ConfigController.h"
#include "foundation/shell/GameManager.h"
#include "foundation/ui/LoadingUI.h"
#include "foundation/ui/MaskUI.h"
#include "foundation/ui/VORN_PopupManager.h"
#include "foundation/ui/VORN_SnackBar.h"
#include "platform/cloud/Client.h"
#include "platform/realtime/Client.h"
#include "platform/runtime/Widgets.h"
#include "rooms/DefaultGameTables.h"
#include "rooms/TableComponent.h"
#include "rooms/TableListUI.h"
#include "rooms/TableListView.h"
#include "rooms/VORN_PlayerManager.h"
#include "tests/support/StrictMode.h"
#include "tests/support/World.h"

namespace {

using platform::PlayerScope;
using T = GAME_TABLE_TYPE;
using K = GameletType;
using Timeouts = GameletLobby::Timeouts;

class TablesTest : public ::testing::Test {
protected:
    testing_support::World world;

    AppInstance& Phone() {
        AppInstance& app = world.AddApp();
        world.Step();
        return app;
    }
    // Signs the app's cloud client in as uid and gives its user record a name and chips.
    void SignIn(AppInstance& app, const std::string& uid, int64_t chips) {
        PlayerScope scope(app.player());
        ASSERT_TRUE(world.SignInWithCustomToken(uid));
        VORN_User* user = VORN_User::CurrentUser();
        ASSERT_NE(user, nullptr);
        user->UserId = uid;
        // The quick sign-in skips the record's load, which gives the member id the user's folder is named by.
        user->MemberId = uid;
        user->DisplayName = "name-" + uid;
        user->ChipAmount = chips;
    }
    static GameManager& Shell() { return *GameManager::Instance(); }
    static VORN_User& User() { return *VORN_User::CurrentUser(); }
    static TableListUI& List() { return *Shell().TableListUI->GetComponent<TableListUI>(); }
    static std::string Message() {
        VORN_SnackBar* bar = VORN_PopupManager::Instance()->snackBar;
        return bar && bar->IsShowing() ? bar->Message() : std::string();
    }
};

// The time-outs of each kind's table kinds, normal and fast: bring-in, bet, play card, side bet, recycle.
TEST(TableTimeouts, ByGameKindTableKindAndSpeed) {
    struct Case {
        K kind;
        std::vector<T> tables;
        Timeouts normal, fast;
    };
    const Timeouts defN{30, 15, 20, 20, 15}, defF{15, 10, 10, 10, 10};
    const std::vector<Case> cases = {
        {K::NIU_NIU, {T::ONE_ON_ONE, T::SIDE_BET}, {30, 15, 20, 20, 12}, {15, 10, 10, 10, 8}},
        {K::NIU_NIU, {T::MULTIPLAYERS, T::ROUNDS}, defN, defF},
        {K::NONE, {T::ONE_ON_ONE, T::SIDE_BET}, {30, 15, 20, 20, 12}, {15, 10, 10, 10, 8}},
        {K::BJ21,
         {T::ONE_ON_ONE, T::MULTIPLAYERS, T::SIDE_BET, T::ROUNDS},
         {30, 15, 20, 15, 15},
         {15, 10, 10, 10, 10}},
        {K::SP21, {T::ONE_ON_ONE, T::ROUNDS}, {30, 15, 20, 15, 15}, {15, 10, 10, 10, 10}},
        {K::PT21, {T::MULTIPLAYERS}, {30, 15, 20, 15, 15}, {15, 10, 10, 10, 10}},
        {K::PAIGOW, {T::ONE_ON_ONE}, {30, 15, 20, 20, 12}, {15, 10, 12, 10, 7}},
        {K::PAIGOW, {T::MULTIPLAYERS}, {30, 15, 20, 20, 18}, {15, 10, 12, 10, 12}},
        {K::PAIGOW, {T::SIDE_BET, T::ROUNDS}, {30, 15, 20, 20, 15}, {15, 10, 12, 10, 10}},
        {K::TEXAS_HOLDEM, {T::ONE_ON_ONE, T::MULTIPLAYERS, T::ROUNDS}, defN, defF},
        {K::BACCARAT, {T::ONE_ON_ONE}, {30, 15, 10, 20, 12}, {15, 10, 5, 10, 7}},
        {K::BACCARAT, {T::MULTIPLAYERS, T::SIDE_BET, T::ROUNDS}, {30, 20, 10, 20, 15}, {15, 15, 5, 10, 10}},
    };
    for (const Case& c : cases)
        for (T t : c.tables) {
            SCOPED_TRACE(std::string(GameletTypeName(c.kind)) + " " + std::to_string(static_cast<int>(t)));
            EXPECT_EQ(GameletLobby::TimeoutsFor(c.kind, t, false), c.normal);
            EXPECT_EQ(GameletLobby::TimeoutsFor(c.kind, t, true), c.fast);
        }
}

// Every kind's four lists hold the catalogue's visible rows of that table kind, in order, numbered
// among the visible rows, named for the kind's rooms, with the time-outs of kind, table kind and speed.
TEST_F(TablesTest, EachKindsTableListsAreTheCataloguesVisibleRows) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    GameManager& gm = Shell();
    DefaultGameTables catalogue = *gm.DefaultGameTables;
    catalogue.LoadCsv();
    ASSERT_FALSE(gm.GameletManager->GameletList.empty());
    for (const GameletData& data : gm.GameletManager->GameletList) {
        gm.SwitchGameLobby(data.GameletType);
        for (T t : {T::ONE_ON_ONE, T::MULTIPLAYERS, T::SIDE_BET, T::ROUNDS}) {
            SCOPED_TRACE(std::string(GameletTypeName(data.GameletType)) + " " +
                         GameTableConfig::TableTypeName(t));
            const std::vector<GameTableConfig>* items = gm.GetGameTableItems(t);
            ASSERT_NE(items, nullptr);
            std::vector<const GameTableInfo*> visible;
            for (const GameTableInfo& row : *catalogue.TablesOf(t))
                if (row.IsVisible) visible.push_back(&row);
            ASSERT_EQ(items->size(), visible.size());
            ASSERT_FALSE(visible.empty());
            for (size_t i = 0; i < items->size(); ++i) {
                const GameTableConfig& c = (*items)[i];
                EXPECT_EQ(c.No, static_cast<int32_t>(i));
                EXPECT_EQ(c.GameletType, data.GameletType);
                EXPECT_EQ(c.TableType, t);
                EXPECT_EQ(c.RoomName, visible[i]->TableNameEN);
                EXPECT_EQ(c.NetworkRoomName, data.GameCode + "_" + visible[i]->TableNameEN);
                EXPECT_EQ(c.MinBringInChips, visible[i]->MinBringInChips);
                EXPECT_EQ(c.IsFastSpeed, visible[i]->CountDownSeconds < 10);
                const Timeouts got{c.TimeoutForBringInChips, c.TimeoutForBet, c.TimeoutForPlayCard,
                                   c.TimeoutForSideBet, c.TimeoutForRecycleCards};
                EXPECT_EQ(got, GameletLobby::TimeoutsFor(data.GameletType, t, c.IsFastSpeed));
                if (c.IsVipOnly)
                    EXPECT_EQ(c.RoomRandomUsedCount, c.RoomUsedCount);
                else
                    EXPECT_TRUE(c.RoomRandomUsedCount >= 1 &&
                                c.RoomRandomUsedCount <= std::max(1, c.RoomCount));
            }
        }
    }
    // Built once: a second look gives the same drawn usage.
    gm.SwitchGameLobby(K::NIU_NIU);
    const std::vector<GameTableConfig> first = *gm.GetGameTableItems(T::MULTIPLAYERS);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ((*gm.GetGameTableItems(T::MULTIPLAYERS))[i].RoomRandomUsedCount,
                  first[i].RoomRandomUsedCount);
}

// A list shows one speed at a time; VIP-only rows offer the VIP shop to a user without VIP time and
// play to one with it; row colours go by the table's running number.
TEST_F(TablesTest, TheTableListShowsOneSpeedAndItsRowsReadRight) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    GameManager& gm = Shell();
    User().ChipAmount = 123456;
    gm.ShowTableList(T::ONE_ON_ONE, true);
    TableListUI& list = List();
    EXPECT_TRUE(Shell().TableListUI->activeSelf());
    EXPECT_EQ(list.TitleText->text, ScriptLocalization::TABLE_TITLE_ONE_ON_ONE());
    EXPECT_EQ(list.ChipAmountText->text, "123,456");

    const auto shown = [&] { return list.ListView->Components(); };
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "normal");
        if (fast) {
            ASSERT_TRUE(app.player().Input().Tap("SpeedFast"));
            world.Step();
        }
        std::vector<const GameTableConfig*> expected;
        for (const GameTableConfig& t : list.GameTableConfigItems)
            if (t.IsFastSpeed == fast) expected.push_back(&t);
        ASSERT_EQ(shown().size(), expected.size());
        ASSERT_FALSE(expected.empty());
        for (size_t i = 0; i < expected.size(); ++i) {
            TableComponent& row = *shown()[i];
            EXPECT_EQ(row.thisItem.No, expected[i]->No);
            EXPECT_EQ(row.gameObject()->name(), expected[i]->RoomName);
            EXPECT_EQ(row.BetRangeText->text,
                      TableComponent::RangeText(expected[i]->MinBet, expected[i]->MaxBet));
            const auto& colours = list.ListView->BackgroundColors;
            const auto colour = row.gameObject()->GetComponent<platform::Image>()->color;
            const auto want = colours[static_cast<size_t>(expected[i]->No) % colours.size()];
            EXPECT_TRUE(colour.r == want.r && colour.g == want.g && colour.b == want.b);
        }
    }

    // The VIP-only rows (normal speed): the shop for a user without VIP time, play with it; the tag
    // either way.
    ASSERT_TRUE(app.player().Input().Tap("SpeedSlow"));
    world.Step();
    EXPECT_FALSE(list.IsFastShown());
    for (bool vip : {false, true}) {
        SCOPED_TRACE(vip ? "vip" : "no vip");
        User().VipEndTime = vip ? platform::DateTime::Now().AddDays(1) : platform::DateTime();
        list.RefreshData();
        int vipRows = 0;
        for (TableComponent* row : shown()) {
            const bool vipOnly = row->thisItem.IsVipOnly;
            vipRows += vipOnly;
            EXPECT_EQ(row->VipTag->activeSelf(), vipOnly);
            EXPECT_EQ(row->PlayButton->gameObject()->activeSelf(), !vipOnly || vip);
            EXPECT_EQ(row->JoinVipButton->gameObject()->activeSelf(), vipOnly && !vip);
        }
        EXPECT_GT(vipRows, 0);
    }
}

// Play-now only ever picks a table the user may enter: the minimum bring-in (entry fee on rounds
// tables) within the balance, VIP-only tables only with VIP time, side-bet tables only for NiuNiu.
TEST_F(TablesTest, PlayNowPicksATableTheUserCanAfford) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    GameManager& gm = Shell();
    struct Case {
        const char* what;
        K kind;
        bool vip;
    };
    for (const Case& c : {Case{"NiuNiu", K::NIU_NIU, false}, Case{"BJ21", K::BJ21, false},
                          Case{"NiuNiu with VIP time", K::NIU_NIU, true}}) {
        SCOPED_TRACE(c.what);
        gm.SwitchGameLobby(c.kind);
        User().VipEndTime = c.vip ? platform::DateTime::Now().AddDays(1) : platform::DateTime();
        std::vector<GameTableConfig> all;
        for (T t : {T::ONE_ON_ONE, T::MULTIPLAYERS, T::SIDE_BET, T::ROUNDS})
            for (const GameTableConfig& g : *gm.GetGameTableItems(t)) all.push_back(g);
        std::map<int64_t, int> needs;  // what each table asks of the balance
        for (const GameTableConfig& g : all)
            needs[g.TableType == T::ROUNDS ? g.EntryFee : g.MinBringInChips]++;
        for (const auto& [need, count] : needs) {
            for (int64_t chips : {need - 1, need}) {
                User().ChipAmount = chips;
                bool anyAffordable = false;
                for (const GameTableConfig& g : all) {
                    const bool sideBetAllowed = c.kind == K::NIU_NIU || g.TableType != T::SIDE_BET;
                    anyAffordable |= sideBetAllowed && gm.MayEnter(g);
                }
                std::vector<GameTableConfig> offered;
                for (const GameTableConfig& g : all)
                    if (c.kind == K::NIU_NIU || g.TableType != T::SIDE_BET) offered.push_back(g);
                for (int draw = 0; draw < 20; ++draw) {
                    const auto picked = gm.GetRandomTable(offered);
                    ASSERT_EQ(picked.has_value(), anyAffordable) << chips;
                    if (!picked) break;
                    EXPECT_NE(picked->TableType == T::ROUNDS ? picked->EntryFee : picked->MinBringInChips,
                              chips + 1);
                    EXPECT_LE(picked->TableType == T::ROUNDS ? picked->EntryFee : picked->MinBringInChips,
                              chips);
                    EXPECT_TRUE(!picked->IsVipOnly || c.vip);
                    EXPECT_TRUE(c.kind == K::NIU_NIU || picked->TableType != T::SIDE_BET);
                }
            }
        }
    }
    // With no chips the lobby's play-now says so and stays in the lobby.
    gm.SwitchGameLobby(K::NIU_NIU);
    User().ChipAmount = 0;
    gm.ShowLobby(true, false, false, false);
    gm.PlayNow();
    world.Step();
    EXPECT_EQ(Message(), ScriptLocalization::ERROR_CHIPS_NOT_ENOUGH());
    EXPECT_FALSE(gm.IsConnecting);
}

// The bring-in dialog offers only amounts within the table's limits and the balance; a balance
// below the table's minimum opens no dialog at all.
TEST_F(TablesTest, TheBringInDialogStaysWithinTheLimitsAndTheBalance) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    GameManager& gm = Shell();
    struct Case {
        int64_t own, min, max, stored;
        bool opens;
        int64_t shownMin, shownMax, current;
    };
    const Case cases[] = {
        {100000, 1000, 5000, 7000, true, 1000, 5000, 3000},  // a stored amount above the limits
        {100000, 1000, 5000, 2500, true, 1000, 5000, 2500},  // a stored amount within them stays
        {4000, 1000, 5000, 4500, true, 1000, 4000, 2500},    // the balance caps the top
        {1000, 1000, 5000, 3000, true, 1000, 1000, 1000},    // exactly the minimum
        {800, 1000, 5000, 3000, false, 0, 0, 0},             // below the minimum: refused
        {0, 1000, 5000, 3000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        User().ChipAmount = c.own;
        gm.CurrentGameTable.MinBringInChips = c.min;
        gm.CurrentGameTable.MaxBringInChips = c.max;
        gm.CurrentGameTable.TimeoutForBringInChips = 30;
        VORN_BringInChips stored(30, 100000, 100, 10000);
        stored.CurrentAmount = c.stored;
        VORN_ConfigController::Instance()->SetBringInChips(std::make_shared<VORN_BringInChips>(stored));
        std::vector<std::tuple<int64_t, bool, bool>> reports;
        gm.BringInChips([&](int64_t amount, bool r1, bool r2) { reports.emplace_back(amount, r1, r2); });
        VORN_BringinChipsPicker* picker = app.player().FindObjectOfType<VORN_BringinChipsPicker>();
        if (!c.opens) {
            EXPECT_EQ(picker, nullptr);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(std::get<0>(reports[0]), 0);
            world.Step();
            EXPECT_EQ(Message(), ScriptLocalization::ERROR_CHIPS_NOT_ENOUGH());
            continue;
        }
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->pickerValue.MinAmount, c.shownMin);
        EXPECT_EQ(picker->pickerValue.MaxAmount, c.shownMax);
        EXPECT_EQ(picker->pickerValue.CurrentAmount, c.current);
        // However far the buttons go, the amount stays inside.
        for (int i = 0; i < 20; ++i) picker->OnMore();
        EXPECT_EQ(picker->pickerValue.CurrentAmount, c.shownMax);
        for (int i = 0; i < 20; ++i) picker->OnLess();
        EXPECT_EQ(picker->pickerValue.CurrentAmount, c.shownMin);
        picker->OnMax();
        picker->OnSave();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(std::get<0>(reports[0]), c.shownMax);
        EXPECT_EQ(VORN_ConfigController::Instance()->BringInChips()->CurrentAmount, c.shownMax);
        world.Step();
    }
    // A cancel reports nothing brought and keeps the stored choice.
    User().ChipAmount = 100000;
    const int64_t before = VORN_ConfigController::Instance()->BringInChips()->CurrentAmount;
    int64_t reported = -1;
    gm.BringInChips([&](int64_t amount, bool, bool) { reported = amount; });
    ASSERT_TRUE(app.player().Input().Tap("BringInChipsPicker/Close"));
    world.Step();
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(VORN_ConfigController::Instance()->BringInChips()->CurrentAmount, before);
}

// The leave dialog offers stand-up only to a seated user; each button reports its choice, and the
// close button and the back key report none.
TEST_F(TablesTest, TheLeaveDialogOffersWhatFitsAndReportsTheChoice) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    struct Case {
        bool isInGame;
        const char* press;  // a button of the dialog, or "back" for the back key
        STAND_UP_OPTION expected;
    };
    const Case cases[] = {
        {true, "StandUp", STAND_UP_OPTION::STAND_UP},
        {true, "SwitchRoom", STAND_UP_OPTION::SWITCH_ROOM},
        {false, "BackToLobby", STAND_UP_OPTION::BACK_TO_LOBBY},
        {false, "Close", STAND_UP_OPTION::NONE},
        {true, "back", STAND_UP_OPTION::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        std::vector<STAND_UP_OPTION> answers;
        Shell().GetStandUpOption(c.isInGame, [&](STAND_UP_OPTION o) { answers.push_back(o); });
        VORN_StandUpPicker* picker = app.player().FindObjectOfType<VORN_StandUpPicker>();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->StandUpButton->gameObject()->activeSelf(), c.isInGame);
        EXPECT_TRUE(picker->SwitchRoomButton->gameObject()->activeSelf());
        EXPECT_TRUE(picker->BackToLobbyButton->gameObject()->activeSelf());
        if (std::string(c.press) == "back")
            app.player().Input().PressBack();
        else
            ASSERT_TRUE(app.player().Input().Tap(std::string("StandUpPicker/") + c.press));
        world.Step();
        world.Step();
        EXPECT_EQ(answers, std::vector<STAND_UP_OPTION>{c.expected});
        EXPECT_EQ(app.player().FindObjectOfType<VORN_StandUpPicker>(), nullptr);
    }
}

// A table whose room cannot be entered (no sign-in the room service accepts) ends, at the overlay's
// time limit, back on the table list with the notice, with no mask or overlay left up.
TEST_F(TablesTest, AFailedEntryReturnsToTheTableListWithoutTheBusyMask) {
    AppInstance& app = Phone();
    PlayerScope scope(app.player());
    GameManager& gm = Shell();
    User().ChipAmount = 100000;
    gm.ShowLobby(true, false, false, false);
    gm.ShowTableList(T::MULTIPLAYERS, true);
    const GameTableConfig table = List().ShownTables().front();
    gm.PlayGame(table);
    world.Step();
    EXPECT_TRUE(gm.IsConnecting);
    EXPECT_FALSE(gm.TableListUI->activeSelf());
    world.Run(LoadingUI::Instance()->MaxLoadingTime + 2);
    EXPECT_FALSE(gm.IsConnecting);
    EXPECT_FALSE(gm.IsAtGameRoom);
    EXPECT_FALSE(LoadingUI::Instance()->IsShowing());
    EXPECT_FALSE(VORN_PopupManager::Instance()->MaskUI->gameObject()->activeInHierarchy());
    EXPECT_TRUE(gm.TableListUI->activeSelf());
    EXPECT_EQ(gm.TableListUI->GetSiblingIndex(), gm.TableListUI->parent()->ChildCount() - 1);
    EXPECT_EQ(Message(), ScriptLocalization::ERROR_GAME_SERVER());
}

// Two phones pick the same table: both enter one room, the table screen replaces the lobby, the
// bots the master seats and the user who sits down show alike on both; leaving brings the lobby back.
TEST_F(TablesTest, TwoPhonesEnterOneTableRoomSitAndLeave) {
    AppInstance& a = Phone();
    AppInstance& b = Phone();
    SignIn(a, "ann", 100000);
    SignIn(b, "bob", 100000);
    GameTableConfig table;
    for (AppInstance* app : {&a, &b}) {
        PlayerScope scope(app->player());
        Shell().ShowLobby(true, false, false, false);
        Shell().ShowTableList(T::MULTIPLAYERS, true);
        table = List().ShownTables().front();
        Shell().PlayGame(table);
        ASSERT_TRUE(world.RunUntil([&] { return Shell().IsAtGameRoom; }, 10));
    }
    ASSERT_EQ(a.realtime().CurrentRoom()->Name(), b.realtime().CurrentRoom()->Name());
    EXPECT_EQ(a.realtime().CurrentRoom()->Name().rfind(table.RoomTypeName(), 0), 0u);
    for (AppInstance* app : {&a, &b}) {
        PlayerScope scope(app->player());
        GameletLobby* gl = Shell().FindGameletLobby(K::NIU_NIU);
        EXPECT_TRUE(gl->MultiplayerGameUI->activeInHierarchy());
        EXPECT_FALSE(Shell().LobbyUI->activeSelf());
        EXPECT_EQ(Shell().GetGameServer()->playerManager, gl->CommonPlayerManager);
        EXPECT_EQ(Shell().GetGameServer()->CurrentGameTable->NetworkRoomName, table.NetworkRoomName);
    }

    // Bob sits down on a free seat with a bring-in within the table's limits.
    {
        PlayerScope scope(b.player());
        VORN_PlayerManager* pm = Shell().GetGameServer()->playerManager;
        ASSERT_TRUE(world.RunUntil([&] { return pm->InRoomPlayers.size() == 2; }, 5));
        int32_t seat = 0;
        for (int32_t s = 1; s <= 4 && !seat; ++s)
            if (!pm->FindGamePlayer(s)) seat = s;
        ASSERT_NE(seat, 0);
        dynamic_cast<NiuNiuBattleGame*>(Shell().GetGameServer())->LocalPlayerSitDown(seat);
        VORN_BringinChipsPicker* picker = b.player().FindObjectOfType<VORN_BringinChipsPicker>();
        ASSERT_NE(picker, nullptr);
        picker->OnMin();
        picker->OnSave();
        ASSERT_TRUE(world.RunUntil([&] { return pm->GetLocalPlayer() != nullptr; }, 5));
        EXPECT_EQ(pm->GetLocalPlayer()->ChipAmount, table.MinBringInChips);
    }
    // The bots come; both phones see the same occupants on the same seats.
    world.Run(20);
    const auto seats = [](AppInstance& app) {
        PlayerScope scope(app.player());
        std::vector<std::string> out;
        VORN_PlayerManager* pm = Shell().GetGameServer()->playerManager;
        for (int32_t s = 1; s <= 4; ++s) {
            auto p = pm->FindGamePlayer(s);
            out.push_back(p ? p->Id + " " + std::to_string(p->ChipAmount) : "-");
        }
        return out;
    };
    const auto seen = seats(a);
    EXPECT_EQ(seen, seats(b));
    EXPECT_GE(
        std::count_if(seen.begin(), seen.end(), [](const std::string& s) { return s.rfind("vb", 0) == 0; }),
        1);

    // Bob leaves for the lobby: the lobby is back, the room is left, and his seat empties on Ann's phone.
    {
        PlayerScope scope(b.player());
        Shell().LeaveGameRoom(false);
        EXPECT_FALSE(Shell().IsAtGameRoom);
        EXPECT_TRUE(Shell().LobbyUI->activeSelf());
        EXPECT_FALSE(Shell().FindGameletLobby(K::NIU_NIU)->MultiplayerGameUI->activeSelf());
    }
    world.Run(2);
    EXPECT_FALSE(b.realtime().InRoom());
    // A player who leaves in a running round keeps his seat until the round has settled his part.
    EXPECT_TRUE(world.RunUntil(
        [&] {
            for (const std::string& s : seats(a))
                if (s.rfind("bob", 0) == 0) return false;
            return true;
        },
        90));
}

}  // namespace
