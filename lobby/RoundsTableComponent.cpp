/*
 * Fills one row of the rounds table list from a GameTableConfig and handles its two buttons.
 * SetData must run before Play, because Play starts the game from the copy SetData keeps. Widgets
 * left unset are skipped, so a row may carry only some of them.
 */
#include "lobby/RoundsTableComponent.h"

#include <vector>

#include "account/VORN_User.h"
#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/GameUtils.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "lobby/RoundsTableListView.h"
#include "platform/runtime/Widgets.h"

namespace {

// Replaces every {i} with args[i], so "{0} of {1}" with 3 and 8 becomes "3 of 8". Each search
// resumes behind the inserted text, so an argument that contains its own placeholder can't loop
// forever.
std::string FormatTerm(std::string format, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string key = "{" + std::to_string(i) + "}";
        for (size_t at = format.find(key); at != std::string::npos;
             at = format.find(key, at + args[i].size()))
            format.replace(at, key.size(), args[i]);
    }
    return format;
}

}  // namespace

// The argument order is a contract with the localized term: {0} is the prize ratio, {1} the round
// chips, {2} and {3} the bet limits, {4} the rounds, {5} and {6} the colours.
std::string RoundsTableComponent::RulesOf(const GameTableConfig& item) {
    // The two colours are the ones the term's rich-text markup uses.
    return FormatTerm(ScriptLocalization::FORMAT_ROUND_RULES(),
                      {std::to_string(item.PrizeRatio), GameUtils::GetAmountWithUnit(item.RoundChips),
                       GameUtils::GetAmountWithUnit(item.MinBet), GameUtils::GetAmountWithUnit(item.MaxBet),
                       std::to_string(item.Rounds), "#EE0000", "#0000EE"});
}

void RoundsTableComponent::SetData(const GameTableConfig& item) {
    thisItem = item;
    gameObject()->SetName(item.RoomName);
    if (RoomNameText) RoomNameText->text = item.RoomName;
    if (EntranceFeeText) EntranceFeeText->text = GameUtils::GetAmountWithUnit(item.EntryFee);
    if (RulesText) RulesText->text = RulesOf(item);
    if (UsageSlider) {
        // The bounds go in before the value, so the value is set against this table's room count
        // and not the previous one.
        UsageSlider->minValue = 0;
        UsageSlider->maxValue = static_cast<float>(item.RoomCount);
        UsageSlider->SetValueWithoutNotify(static_cast<float>(item.RoomRandomUsedCount));
    }
    // Both buttons are hidden first and then at most one is shown, so a row filled again keeps
    // nothing from its last table. With no current user, a VIP-only table offers the join button.
    if (PlayButton) PlayButton->gameObject()->SetActive(false);
    if (JoinVipButton) JoinVipButton->gameObject()->SetActive(false);
    const VORN_User* user = VORN_User::CurrentUser();
    const bool mayPlay = !item.IsVipOnly || (user && user->IsVip());
    if (PlayButton && mayPlay) PlayButton->gameObject()->SetActive(true);
    if (JoinVipButton && !mayPlay) JoinVipButton->gameObject()->SetActive(true);
    if (VipTag) VipTag->SetActive(item.IsVipOnly);
    if (const auto* list = dynamic_cast<const RoundsTableListView*>(Owner);
        list && !list->BackgroundColors.empty())
        if (auto* background = gameObject()->GetComponent<platform::Image>()) {
            const size_t n = list->BackgroundColors.size();
            // Colours repeat down the list: with 4 colours, No 6 takes index 2. A negative No
            // takes index 0, as the cast would turn it into a huge number, and the emptiness check
            // above keeps the modulo from dividing by zero.
            const size_t at = item.No >= 0 ? static_cast<size_t>(item.No) % n : 0;
            background->color = list->BackgroundColors[at];
        }
}

void RoundsTableComponent::Play() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (GameManager* gm = GameManager::Instance()) gm->PlayGame(thisItem);
}

void RoundsTableComponent::JoinVIP() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::Button);
    if (GameManager* gm = GameManager::Instance()) gm->ShowVipShop();
}

// Covers the widget pointers only; thisItem is held by value and needs no remapping.
void RoundsTableComponent::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(RoomNameText);
    map.RemapInPlace(EntranceFeeText);
    map.RemapInPlace(RulesText);
    map.RemapInPlace(UsageSlider);
    map.RemapInPlace(PlayButton);
    map.RemapInPlace(JoinVipButton);
    map.RemapInPlace(VipTag);
}
