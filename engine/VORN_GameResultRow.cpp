/*
 * Fills one result row from a player record it shares ownership of, or hides the row when there is
 * none. ShowRow stores the record first, because the name and amounts it writes are read through
 * getters on that stored record. Without a player those getters give an empty name and 0.
 */
#include "engine/VORN_GameResultRow.h"

#include <exception>

#include "foundation/core/GameUtils.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"
#include "platform/runtime/Widgets.h"
#include "rooms/VORN_Player.h"

std::string VORN_GameResultRow::PlayerName() const {
    return Player ? Player->Nickname : std::string();
}
int64_t VORN_GameResultRow::RemainingChips() const {
    return Player ? Player->ChipAmount : 0;
}
int64_t VORN_GameResultRow::WonChips() const {
    return Player ? Player->RoundsPrizeAmount : 0;
}

void VORN_GameResultRow::ShowRow(const std::shared_ptr<VORN_Player>& player) {
    try {
        Player = player;
        gameObject()->SetActive(player != nullptr);
        if (!player) return;
        // An empty picture leaves the image's present sprite in place.
        if (PhotoImage && !player->PictureSprite().empty()) PhotoImage->sprite = player->PictureSprite();
        if (NameText) NameText->text = PlayerName();
        if (GameResultText) GameResultText->text = GameUtils::FormatGrouped(RemainingChips());
        if (WonChipsText) WonChipsText->text = GameUtils::FormatGrouped(WonChips());
        if (WonScoreText) WonScoreText->text = GameUtils::FormatGrouped(WonScore());
    } catch (const std::exception& e) {
        // The exception stops here, so a popup filling several rows goes on to the next one.
        VORN_FormatHelper::LogException(e, "ShowRow");
    }
}

void VORN_GameResultRow::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(RankText);
    map.RemapInPlace(PhotoImage);
    map.RemapInPlace(NameText);
    map.RemapInPlace(GameResultText);
    map.RemapInPlace(WonChipsText);
    map.RemapInPlace(WonScoreText);
}
