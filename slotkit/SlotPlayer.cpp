/*
 * Keeps the slot player's coins, pending win, level and level progress, and announces changes
 * through events. Changes go through the setters, which clamp at zero, ignore an unchanged value,
 * store it if saveData is set and then raise the event; the pending win is never stored. The first
 * instance to wake is the shared one, and it loads its values in Start.
 */
#include "slotkit/SlotPlayer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/kit/KitSingleton.h"
#include "platform/runtime/Player.h"
#include "platform/runtime/Preferences.h"

namespace Kesh {

namespace {
// Progress needed for one level.
constexpr float kLevelSpan = 100.0f;

// Sums stay within int instead of wrapping.
int SaturatingAdd(int a, int b) {
    // Added in 64 bits and then clamped: 2000000000 + 2000000000 gives 2147483647.
    int64_t s = static_cast<int64_t>(a) + b;
    return static_cast<int>(
        std::clamp<int64_t>(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

SlotPlayer* SlotPlayer::Instance() {
    return RecordedInstance<SlotPlayer>();
}

void SlotPlayer::Awake() {
    RecordFirstInstance(this);
}

void SlotPlayer::OnDestroy() {
    player().Registry().ClearInstance<SlotPlayer>(this);
}

void SlotPlayer::Validate() {
    defCoinsCount = std::max(0, defCoinsCount);
    defFBCoinsCount = std::max(0, defFBCoinsCount);
    levelUpReward = std::max(0, levelUpReward);
}

void SlotPlayer::Start() {
    // A second instance loads nothing and raises no load events.
    if (Instance() != this) return;
    Validate();
    platform::Preferences& prefs = player().Prefs();
    // Loads without the change event. The load event that follows fires even if the value equals
    // the one already held.
    SetCoinsCount(saveData ? prefs.GetInt(saveCoinsKey, defCoinsCount) : defCoinsCount, false);
    LoadCoinsEvent.Invoke(m_coins);
    SetLevel(saveData ? prefs.GetInt(saveLevelKey, 0) : 0, false);
    LoadLevelEvent.Invoke(m_level);
    SetLevelProgress(saveData ? prefs.GetFloat(saveLevelProgressKey, 0.0f) : 0.0f, false);
    LoadLevelProgressEvent.Invoke(m_levelProgress);
}

void SlotPlayer::SetCoinsCount(int count, bool raise) {
    count = std::max(0, count);
    if (count == m_coins) return;
    m_coins = count;
    if (saveData) player().Prefs().SetInt(saveCoinsKey, m_coins);
    if (raise) ChangeCoinsEvent.Invoke(m_coins);
}

void SlotPlayer::AddCoins(int n) {
    SetCoinsCount(SaturatingAdd(m_coins, n), true);
}

void SlotPlayer::SetWinCoinsCount(int count) {
    count = std::max(0, count);
    if (count == m_winCoins) return;
    m_winCoins = count;
    ChangeWinCoinsEvent.Invoke(m_winCoins);
}

void SlotPlayer::AddWinCoins(int n) {
    SetWinCoinsCount(SaturatingAdd(m_winCoins, n));
}

void SlotPlayer::TakeWin() {
    // Pay out before clearing, because the amount is read from the pending win.
    AddCoins(m_winCoins);
    SetWinCoinsCount(0);
}

void SlotPlayer::SetLevel(int count, bool raise) {
    count = std::max(0, count);
    if (count == m_level) return;
    const int old = m_level;
    m_level = count;
    if (saveData) player().Prefs().SetInt(saveLevelKey, m_level);
    if (raise) {
        // Going from level 2 to 5 with a reward of 100 reports 300, while a drop in level reports
        // 0. The coins are not added here; listeners get the amount and the flag.
        int64_t reward = std::max<int64_t>(0, (static_cast<int64_t>(m_level) - old) * levelUpReward);
        ChangeLevelEvent.Invoke(m_level,
                                static_cast<int>(std::min<int64_t>(reward, std::numeric_limits<int>::max())),
                                useLevelUpReward);
    }
}

void SlotPlayer::AddLevel(int n) {
    SetLevel(SaturatingAdd(m_level, n), true);
}

void SlotPlayer::SetLevelProgress(float progress, bool raise) {
    float p = std::max(0.0f, progress);
    if (p >= kLevelSpan) {
        // Progress 80 plus 30 gives 110, which is one level and progress 0. The cap keeps the
        // conversion within int.
        AddLevel(static_cast<int>(std::min(p / kLevelSpan, 1e9f)));
        p = 0;  // the rest is dropped
    }
    if (p == m_levelProgress) return;
    m_levelProgress = p;
    if (saveData) player().Prefs().SetFloat(saveLevelProgressKey, m_levelProgress);
    if (raise) ChangeLevelProgressEvent.Invoke(m_levelProgress);
}

void SlotPlayer::AddLevelProgress(float p) {
    SetLevelProgress(m_levelProgress + p, true);
}

void SlotPlayer::AddFbCoins() {
    platform::Preferences& prefs = player().Prefs();
    // A nonzero stored flag means the bonus was already granted, so it is paid once until the flag
    // is reset.
    if (prefs.HasKey(saveFbCoinsKey) && prefs.GetInt(saveFbCoinsKey, 0) != 0) return;
    prefs.SetInt(saveFbCoinsKey, 1);
    AddCoins(defFBCoinsCount);
}

void SlotPlayer::SetDefaultData() {
    SetCoinsCount(defCoinsCount, true);
    // Clearing the flag lets AddFbCoins pay again.
    player().Prefs().SetInt(saveFbCoinsKey, 0);
    SetLevel(0, true);
    SetLevelProgress(0, true);
}

void SlotPlayer::RemapReferences(const platform::CloneMap& map) {
    ChangeCoinsEvent.RemapReferences(map);
    LoadCoinsEvent.RemapReferences(map);
    ChangeLevelProgressEvent.RemapReferences(map);
    LoadLevelProgressEvent.RemapReferences(map);
    ChangeLevelEvent.RemapReferences(map);
    LoadLevelEvent.RemapReferences(map);
    ChangeWinCoinsEvent.RemapReferences(map);
}

}  // namespace Kesh
