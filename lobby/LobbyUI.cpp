/*
 * Turns lobby button presses into calls on the GameManager and lets the shell adjust a few lobby
 * widgets. Each press plays its sound first and then goes through WithShell, so the sound is heard
 * even when no GameManager exists. The support mail takes another path, through a coroutine, and
 * the star's return is queued through Loom.
 */
#include "lobby/LobbyUI.h"

#include <exception>

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "foundation/native/VORN_MailSender.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/GameObject.h"

namespace {

// Runs f at once on the current GameManager, or does nothing when there is none, which saves every
// button handler its own null check.
template <class F>
void WithShell(F f) {
    if (GameManager* gm = GameManager::Instance()) f(*gm);
}

// Switches the button's parent object, so whatever else sits under that parent appears and
// disappears with the button.
void ShowButtonParent(platform::Button* button, bool isEnabled) {
    if (!button) return;
    if (platform::GameObject* parent = button->gameObject()->parent()) parent->SetActive(isEnabled);
}

}  // namespace

bool LobbyUI::AllowShowDailyBonusPopup() const {
    try {
        const platform::GameObject* self = gameObject();
        if (!self || !self->activeInHierarchy()) return false;
        const platform::GameObject* parent = self->parent();
        // The last child is taken as the topmost screen: with three siblings, only the one at
        // index 2 gets true. A root object has no parent and gets false.
        return parent && parent->GetChild(parent->ChildCount() - 1) == self;
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "AllowShowDailyBonusPopup");
        return false;
    }
}

void LobbyUI::EnablePatternBetButton(bool isEnabled) {
    ShowButtonParent(PatternBetButton, isEnabled);
}

void LobbyUI::EnableRoundsButton(bool isEnabled) {
    ShowButtonParent(RoundsButton, isEnabled);
}

void LobbyUI::RefreshLobbyStar() {
    if (!LobbyStar) return;
    LobbyStar->SetActive(false);
    Loom::QueueOnMainThread(
        [star = platform::Weak<platform::GameObject>(LobbyStar)] {
            if (platform::GameObject* s = star.get()) s->SetActive(true);
        },
        kStarDelay);
}

void LobbyUI::PlaySound() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
}

void LobbyUI::ShowGeneralTableList() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowTableList(GAME_TABLE_TYPE::MULTIPLAYERS, true); });
}

void LobbyUI::ShowOneOnOneTableList() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowTableList(GAME_TABLE_TYPE::ONE_ON_ONE, true); });
}

void LobbyUI::ShowPatternBetTableList() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowTableList(GAME_TABLE_TYPE::SIDE_BET, true); });
}

void LobbyUI::ShowRoundsTableList() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowTableList(GAME_TABLE_TYPE::ROUNDS, true); });
}

void LobbyUI::PlayNow() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.PlayNow(); });
}

void LobbyUI::ShowShop() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowShop(true); });
}

void LobbyUI::ShowGameList() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowGameList(true); });
}

void LobbyUI::ShowSetup() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowSetup(true, false); });
}

void LobbyUI::ShowHelp() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowHelp(true); });
}

void LobbyUI::ShowMissionBonus() {
    PlaySound();
    WithShell([](GameManager& gm) { gm.ShowMissionBonus(true); });
}

void LobbyUI::ContactCustomerService() {
    PlaySound();
    StartCoroutine(SendContactLater());
}

// Static, so the suspended coroutine carries no pointer to the lobby and can't touch its members
// after the wait.
platform::Routine LobbyUI::SendContactLater() {
    co_await platform::WaitForSeconds{0};
    VORN_MailSender::SendContact();
}

void LobbyUI::RemapReferences(const platform::CloneMap& map) {
    // The loop variable must be a reference, or the remapped pointers would be lost instead of
    // landing in the vector. A new object pointer in this class needs a line here too.
    for (auto& o : MissionRelatedUIs) map.RemapInPlace(o);
    map.RemapInPlace(PatternBetButton);
    map.RemapInPlace(RoundsButton);
    map.RemapInPlace(LobbyStar);
}
