/*
 * Drives the table list screen from GameTableConfigItems and the fast toggle. ShownTables filters
 * the items by speed on each call, and both RefreshData and PlayNow use it, so play-now chooses
 * among the same tables the list would show. Nothing is cached: after the items change,
 * RefreshData has to run before the list follows.
 */
#include "rooms/TableListUI.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Widgets.h"
#include "rooms/TableListView.h"

void TableListUI::ShowTitle(GAME_TABLE_TYPE tableType, int64_t chipAmount) {
    std::string title;
    switch (tableType) {
        case GAME_TABLE_TYPE::ONE_ON_ONE:
            title = ScriptLocalization::TABLE_TITLE_ONE_ON_ONE();
            break;
        case GAME_TABLE_TYPE::MULTIPLAYERS:
            title = ScriptLocalization::TABLE_TITLE_MULTIPLAYER();
            break;
        case GAME_TABLE_TYPE::SIDE_BET:
            title = ScriptLocalization::TABLE_TITLE_SIDE_BET();
            break;
        case GAME_TABLE_TYPE::ROUNDS:
            title = ScriptLocalization::TABLE_TITLE_ROUNDS();
            break;
        // Another table kind leaves the title empty, and the empty text is still written, so no
        // earlier title stays on screen.
        default:
            break;
    }
    if (TitleText) TitleText->text = title;
    if (ChipAmountText) ChipAmountText->text = GameUtils::FormatGrouped(chipAmount);
}

bool TableListUI::IsFastShown() const {
    // Without a fast toggle the answer is false, and the normal tables are shown.
    return SpeedFast && SpeedFast->isOn();
}

std::vector<GameTableConfig> TableListUI::ShownTables() const {
    const bool fast = IsFastShown();
    std::vector<GameTableConfig> shown;
    for (const GameTableConfig& t : GameTableConfigItems)
        if (t.IsFastSpeed == fast) shown.push_back(t);
    return shown;
}

void TableListUI::RefreshData() {
    if (ListView) ListView->RefreshData(ShownTables());
}

void TableListUI::OnSwitchSpeed() {
    RefreshData();
}

void TableListUI::PlayNow() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (GameManager* gm = GameManager::Instance()) gm->PlayNow(ShownTables());
}

void TableListUI::BackToLobby() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    if (GameManager* gm = GameManager::Instance()) {
        // This screen is hidden before the lobby is shown; without a shell neither happens and the
        // screen stays.
        gm->ShowUI(gameObject(), false);
        gm->ShowLobby(true, false, true, true);
    }
}

void TableListUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(ListView);
    map.RemapInPlace(SpeedSlow);
    map.RemapInPlace(SpeedFast);
    map.RemapInPlace(TitleText);
    map.RemapInPlace(ChipAmountText);
}
