#include "lobby/UserProfileUI.h"

#include <exception>

#include "foundation/core/GameUtils.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/GameObject.h"

namespace {
void SetText(platform::Text* t, const std::string& text) {
    if (t) t->text = text;
}
void SetShown(platform::Component* c, bool isShow) {
    if (c) c->gameObject()->SetActive(isShow);
}
}  // namespace

void UserProfileUI::Start() {
    Reset();
}

void UserProfileUI::OnEnable() {
    if (m_IsProfileChanged) {
        m_IsProfileChanged = false;
        OnProfileChanged();
    }
}

void UserProfileUI::Reset() {
    SetText(DisplayName, "");
    SetText(Email, "");
    SetText(ChipAmount, GameUtils::FormatGrouped(0));
    if (Photo) Photo->sprite = DefaultAvatarSprite;
    SetText(VipText, "");
    SetText(ScoreText, "");
    SetText(DailyScoreText, "");
    ShowUserObjects(false);
}

void UserProfileUI::Refresh() {
    OnProfileChanged();
}

void UserProfileUI::OnProfileChanged() {
    try {
        if (!gameObject()->activeInHierarchy()) {
            m_IsProfileChanged = true;
            return;
        }
        // Drawn from the user record once it exists.
    } catch (const std::exception& e) {
        VORN_FormatHelper::LogException(e, "OnProfileChanged");
    }
}

void UserProfileUI::ShowUserObjects(bool isShow) {
    SetShown(DisplayName, isShow);
    SetShown(Email, isShow);
    SetShown(Photo, isShow);
    SetShown(ChipAmount, isShow);
    SetShown(VipText, isShow);
}

void UserProfileUI::RemapReferences(const platform::CloneMap& map) {
    map.RemapInPlace(DisplayName);
    map.RemapInPlace(Email);
    map.RemapInPlace(Photo);
    map.RemapInPlace(ChipAmount);
    map.RemapInPlace(VipText);
    map.RemapInPlace(ScoreText);
    map.RemapInPlace(DailyScoreText);
}
