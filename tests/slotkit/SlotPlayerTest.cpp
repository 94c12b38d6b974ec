/*
 * Tests the wallet's coins, levels, one-time gift, wins and saved data by calling it directly and
 * comparing its getters, the recorded change events and the preferences. Each test calls Make() to
 * build the wallet with saving on or off; anything the wallet should load has to be in the
 * preferences before that call.
 */
#include "slotkit/SlotPlayer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"
#include "tests/support/TestPlayer.h"

using Kesh::SlotPlayer;

namespace {

class SlotWallet : public ::testing::Test {
protected:
    testing_support::TestPlayer tp;
    SlotPlayer* wallet = nullptr;
    std::vector<int> coinEvents;
    std::vector<std::pair<int, int>> levelEvents;

    void Make(bool saveData) {
        wallet = tp->CreateObject("Wallet")->AddComponent<SlotPlayer>();
        // The flag and both listeners are set before the first frame, so events raised while the
        // wallet starts would be recorded too.
        wallet->saveData = saveData;
        wallet->ChangeCoinsEvent.AddListener([this](int c) { coinEvents.push_back(c); });
        wallet->ChangeLevelEvent.AddListener([this](int l, int r, bool) { levelEvents.push_back({l, r}); });
        tp.Frames(1);
    }
};

TEST_F(SlotWallet, StartsWithDefaultsWithoutChangeEvents) {
    Make(false);
    EXPECT_EQ(wallet->Coins(), 500);
    EXPECT_EQ(wallet->Level(), 0);
    EXPECT_TRUE(coinEvents.empty());
    EXPECT_FALSE(tp->Prefs().HasKey("kh_slot_coins"));
}

TEST_F(SlotWallet, NegativeCoinsStoreZeroAndRepeatsAreSilent) {
    Make(true);
    wallet->SetCoinsCount(-5);
    EXPECT_EQ(wallet->Coins(), 0);
    EXPECT_EQ(tp->Prefs().GetInt("kh_slot_coins", -1), 0);
    // Deleting the key exposes a repeated write: setting 0 again must neither store it nor add a
    // second event.
    tp->Prefs().DeleteKey("kh_slot_coins");
    wallet->SetCoinsCount(0);
    EXPECT_EQ(coinEvents, std::vector<int>{0});
    EXPECT_FALSE(tp->Prefs().HasKey("kh_slot_coins"));
}

TEST_F(SlotWallet, ProgressPastAHundredRaisesTheLevelAndDropsTheRest) {
    Make(false);
    wallet->SetLevelProgress(99);
    // 99 + 2 = 101 gives one level, and the surplus 1 is dropped, not carried over.
    wallet->AddLevelProgress(2);
    EXPECT_EQ(wallet->Level(), 1);
    EXPECT_EQ(wallet->LevelProgress(), 0.0f);
    // 250 gives two levels, 1 to 3, in a single event whose second value is 6000, or 3000 per
    // level; the remaining 50 is lost.
    wallet->SetLevelProgress(250);
    EXPECT_EQ(wallet->Level(), 3);
    EXPECT_EQ(wallet->LevelProgress(), 0.0f);
    EXPECT_EQ(levelEvents, (std::vector<std::pair<int, int>>{{1, 3000}, {3, 6000}}));
}

TEST_F(SlotWallet, GiftIsGivenOnceUntilTheDataIsReset) {
    Make(false);
    wallet->AddFbCoins();
    wallet->AddFbCoins();
    EXPECT_EQ(wallet->Coins(), 600);
    wallet->SetDefaultData();
    EXPECT_EQ(wallet->Coins(), 500);
    wallet->AddFbCoins();
    EXPECT_EQ(wallet->Coins(), 600);
}

TEST_F(SlotWallet, WinsAreTakenIntoTheCoins) {
    Make(false);
    wallet->AddWinCoins(70);
    wallet->TakeWin();
    EXPECT_EQ(wallet->Coins(), 570);
    EXPECT_EQ(wallet->WinCoins(), 0);
    // A bet equal to the whole balance is still affordable; one coin more is not.
    EXPECT_TRUE(wallet->HasMoneyForBet(570));
    EXPECT_FALSE(wallet->HasMoneyForBet(571));
}

TEST_F(SlotWallet, SavedWalletIsLoadedAndASecondOneGoes) {
    tp->Prefs().SetInt("kh_slot_coins", 1234);
    tp->Prefs().SetInt("kh_slot_level", 4);
    Make(true);
    EXPECT_EQ(wallet->Coins(), 1234);
    EXPECT_EQ(wallet->Level(), 4);
    tp->CreateObject("Wallet2")->AddComponent<SlotPlayer>();
    tp.Frames(1);
    EXPECT_EQ(SlotPlayer::Instance(), wallet);
    EXPECT_EQ(tp->FindByName("Wallet2"), nullptr);
}

}  // namespace
