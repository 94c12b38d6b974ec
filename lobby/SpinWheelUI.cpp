/*
 * Prepares the wheel screen's title and spin button for a reward type and leads back to the lobby.
 * The overload with a type stores it and calls the one without, which reads the stored type and
 * LoginDays. The title texts come from ScriptLocalization.
 */
#include "lobby/SpinWheelUI.h"

#include "foundation/audio/VORN_SoundBase.h"
#include "foundation/core/ScriptLocalization.h"
#include "foundation/shell/GameManager.h"
#include "platform/runtime/GameObject.h"

namespace {
// The term with its {0} filled in.
std::string WithDay(std::string format, int day) {
    const std::string day_text = std::to_string(day);
    // The search resumes behind the inserted digits, so replaced text is not scanned again. With
    // day 3, "Day {0} of {0}" becomes "Day 3 of 3"; a format without the mark comes back
    // unchanged.
    for (size_t at = format.find("{0}"); at != std::string::npos;
         at = format.find("{0}", at + day_text.size()))
        format.replace(at, 3, day_text);
    return format;
}
}  // namespace

void SpinWheelUI::PrepareWheel(::SpinRewardType type) {
    if (type == ::SpinRewardType::NONE) return;
    SpinRewardType = type;
    PrepareWheel();
}

void SpinWheelUI::PrepareWheel() {
    // This comes before the title check, so the button is locked even on a screen without a title
    // text.
    if (SpinButton) SpinButton->interactable = false;
    if (!SpinTypeText) return;
    switch (SpinRewardType) {
        case ::SpinRewardType::LOGIN_1:
        case ::SpinRewardType::LOGIN_2:
        case ::SpinRewardType::LOGIN_3:
        case ::SpinRewardType::LOGIN_4:
        case ::SpinRewardType::LOGIN_5:
        case ::SpinRewardType::LOGIN_6:
        case ::SpinRewardType::LOGIN_7:
            // The number comes from LoginDays and not from the reward type, so LoginDays must be
            // set before this runs.
            SpinTypeText->text = WithDay(ScriptLocalization::MSG_LOGIN_BONUS(), LoginDays);
            break;
        case ::SpinRewardType::USER_NICKNAME:
            SpinTypeText->text = ScriptLocalization::TITLE_BONUS_NICKNAME();
            break;
        case ::SpinRewardType::USER_UPLOAD_PHOTO:
            SpinTypeText->text = ScriptLocalization::TITLE_BONUS_UPLOAD_PHOTO();
            break;
        case ::SpinRewardType::PLAYER_PLAY_100_ROUNDS:
            SpinTypeText->text = ScriptLocalization::TITLE_BONUS_PLAY_ROUNDS();
            break;
        // For other values the title keeps its previous text.
        default:
            break;
    }
}

void SpinWheelUI::BackToLobby() {
    VORN_SoundBase::PlayEffect(&VORN_SoundBase::ClosePop);
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    gm->ShowUI(gameObject(), false);
    gm->ShowLobby(true, false, true, true);
}

void SpinWheelUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(SpinButton);
    map.RemapInPlace(CloseButton);
    map.RemapInPlace(SpinTypeText);
}
