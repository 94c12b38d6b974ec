/*
 * Fills the profile header from the current user record and follows its changes. Start clears the
 * header and subscribes to the record; each change leads to OnProfileChanged, which draws at once
 * or sets m_IsProfileChanged for OnEnable to act on. OnDestroy ends the subscription.
 */
#include "lobby/UserProfileUI.h"

#include <exception>

#include "account/VORN_User.h"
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
    if (VORN_User* user = VORN_User::CurrentUser()) {
        // The record is remembered because OnDestroy must unsubscribe from this same one, even if
        // another user is current by then.
        m_user = platform::Weak<VORN_User>(user);
        platform::Weak<UserProfileUI> self(this);
        // The listener holds a weak pointer, so a change reported after the header is gone does
        // nothing.
        m_userListener = user->OnUserChange().AddListener([self] {
            if (UserProfileUI* header = self.get()) header->OnProfileChanged();
        });
    }
}

void UserProfileUI::OnDestroy() {
    if (VORN_User* user = m_user.get()) user->OnUserChange().RemoveListener(m_userListener);
}

void UserProfileUI::OnEnable() {
    if (m_IsProfileChanged) {
        // The flag is cleared before redrawing, since OnProfileChanged sets it again if the header
        // is still hidden.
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
        const VORN_User* user = VORN_User::CurrentUser();
        // Without a loaded record the header keeps what it shows now.
        if (!user || !user->IsLoaded) return;
        SetText(DisplayName, user->GetDisplayName());
        SetText(Email, user->Email);
        SetText(ChipAmount, GameUtils::FormatGrouped(user->ChipAmount));
        ShowUserObjects(true);
        // ShowUserObjects(true) has just shown the VIP text as well, so hiding it must come after
        // that call.
        SetShown(VipText, false);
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
