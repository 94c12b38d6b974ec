/*
 * Declares a wallet component whose settings and events are public while its four running values
 * are private and read through const getters. Coins, level and level progress each have a public
 * one-argument setter that forwards to a private overload with raise set to true. Outside code
 * therefore cannot choose the flag, while the class's own methods can pass false.
 */
#pragma once
// The slot kit's own coin wallet: coins, the coins won by the last spin, the player's level and
// level progress, optionally kept in the stored preferences. One wallet per Player: a later one
// destroys its own object.

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

namespace Kesh {

class SlotPlayer : public platform::Cloneable<SlotPlayer> {
public:
    int defCoinsCount = 500;
    int defFBCoinsCount = 100;
    bool useLevelUpReward = true;
    int levelUpReward = 3000;
    bool useBigWinCongratulation = true;
    int minWin = 5000;
    bool saveData = false;
    std::string saveCoinsKey = "kh_slot_coins";
    std::string saveFbCoinsKey = "kh_slot_fbcoins";
    std::string saveLevelKey = "kh_slot_level";
    std::string saveLevelProgressKey = "kh_slot_level_progress";

    platform::Event<int> ChangeCoinsEvent, LoadCoinsEvent;
    platform::Event<float> ChangeLevelProgressEvent, LoadLevelProgressEvent;
    platform::Event<int, int, bool> ChangeLevelEvent;  // level, reward, useLevelUpReward
    platform::Event<int> LoadLevelEvent;
    platform::Event<int> ChangeWinCoinsEvent;

    static SlotPlayer* Instance();

    int Coins() const { return m_coins; }
    int WinCoins() const { return m_winCoins; }
    int Level() const { return m_level; }
    float LevelProgress() const { return m_levelProgress; }
    bool SaveData() const { return saveData; }
    int MinWin() const { return minWin; }
    bool UseBigWinCongratulation() const { return useBigWinCongratulation; }

    void SetCoinsCount(int count) { SetCoinsCount(count, true); }
    void AddCoins(int n);
    // A bet equal to the balance passes: with 500 coins, 500 gives true and 501 gives false. It
    // only compares and takes nothing from the wallet.
    bool HasMoneyForBet(int totalBet) const { return m_coins >= totalBet; }
    void SetWinCoinsCount(int count);
    void AddWinCoins(int n);
    void TakeWin();
    void SetLevel(int count) { SetLevel(count, true); }
    void AddLevel(int n);
    void SetLevelProgress(float progress) { SetLevelProgress(progress, true); }
    void AddLevelProgress(float p);
    void AddFbCoins();
    void SetDefaultData();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "Kesh::SlotPlayer"; }

private:
    void SetCoinsCount(int count, bool raise);
    void SetLevel(int count, bool raise);
    void SetLevelProgress(float progress, bool raise);
    void Validate();

    // Starts at zero and not at defCoinsCount, so HasMoneyForBet is false for any positive bet
    // until a coin count has been set.
    int m_coins = 0;
    int m_winCoins = 0;
    int m_level = 0;
    float m_levelProgress = 0;
};

}  // namespace Kesh
