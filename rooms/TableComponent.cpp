/*
 * Fills one row of a table list from a table config and forwards the row's two buttons to the
 * shell. SetData keeps the config in thisItem, and Play hands that copy to GameManager, so a row
 * has to be filled before it can start the right table. Widget pointers may be null, and SetData
 * then skips that part of the row. A new widget pointer also needs its line in RemapReferences.
 */
#include "rooms/TableComponent.h"

#include "account/VORN_User.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/Widgets.h"
#include "rooms/TableListView.h"

std::string TableComponent::RangeText(int64_t min, int64_t max) {
    return GameUtils::GetAmountWithUnit(min) + " ~ " + GameUtils::GetAmountWithUnit(max);
}

void TableComponent::SetData(const GameTableConfig& item) {
    thisItem = item;
    gameObject()->SetName(item.RoomName);
    if (RoomNameText) RoomNameText->text = item.RoomName;
    if (BetRangeText) BetRangeText->text = RangeText(item.MinBet, item.MaxBet);
    if (BringInRangeText) BringInRangeText->text = RangeText(item.MinBringInChips, item.MaxBringInChips);
    if (UsageSlider) {
        UsageSlider->minValue = 0;
        UsageSlider->maxValue = static_cast<float>(item.RoomCount);
        // The limits are set first, so the value is placed on this table's scale.
        UsageSlider->SetValueWithoutNotify(static_cast<float>(item.RoomRandomUsedCount));
    }
    const VORN_User* user = VORN_User::CurrentUser();
    // Exactly one of the two buttons is active: a VIP-only table with no current user counts as
    // not enterable and shows the shop button.
    const bool mayPlay = !item.IsVipOnly || (user && user->IsVip());
    if (PlayButton) PlayButton->gameObject()->SetActive(mayPlay);
    if (JoinVipButton) JoinVipButton->gameObject()->SetActive(!mayPlay);
    if (VipTag) VipTag->SetActive(item.IsVipOnly);
    if (const auto* list = dynamic_cast<const TableListView*>(Owner); list && !list->BackgroundColors.empty())
        if (auto* background = gameObject()->GetComponent<platform::Image>()) {
            // No is never negative (a running number), but a bad one must not index outside.
            const size_t n = list->BackgroundColors.size();
            // With 3 colours, No 7 gives index 1. The empty check above keeps the modulo from
            // dividing by zero.
            const size_t at = item.No >= 0 ? static_cast<size_t>(item.No) % n : 0;
            background->color = list->BackgroundColors[at];
        }
}

void TableComponent::Play() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (GameManager* gm = GameManager::Instance()) gm->PlayGame(thisItem);
}

void TableComponent::JoinVIP() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (GameManager* gm = GameManager::Instance()) gm->ShowVipShop();
}

void TableComponent::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(RoomNameText);
    map.RemapInPlace(BetRangeText);
    map.RemapInPlace(BringInRangeText);
    map.RemapInPlace(UsageSlider);
    map.RemapInPlace(PlayButton);
    map.RemapInPlace(JoinVipButton);
    map.RemapInPlace(VipTag);
}
