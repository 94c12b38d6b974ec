#pragma once
// The lobby's profile header: the signed-in user's name, avatar, chips, VIP end time and scores.
// The shell clears it on sign-out and asks it to redraw when the lobby is shown; a redraw asked
// for while the header is hidden waits until it is shown again.
//
// It draws the signed-in user's name, e-mail and chips, and redraws when the user record says it
// changed; the avatar, VIP and score rows come with the profile screens.

#include <cstdint>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class VORN_User;

class UserProfileUI : public platform::Cloneable<UserProfileUI> {
public:
    platform::Text* DisplayName = nullptr;
    platform::Text* Email = nullptr;
    platform::Image* Photo = nullptr;
    platform::Text* ChipAmount = nullptr;
    platform::Text* VipText = nullptr;  // shown only while the user has VIP time
    platform::Text* ScoreText = nullptr;
    platform::Text* DailyScoreText = nullptr;
    bool m_IsProfileChanged = false;
    // The picture of a user without one (until the member manager gives it).
    platform::Sprite DefaultAvatarSprite{"avatar_default"};

    // Clears the header: empty texts, chips "0", the default avatar, the user's objects hidden.
    void Reset();
    // Redraws from the current user record (when shown; otherwise remembers that it changed).
    void Refresh();
    void OnProfileChanged();
    // The name, e-mail, photo, chips and VIP objects (not the two score texts).
    void ShowUserObjects(bool isShow);

    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const platform::CloneMap& map) override;
    std::string TypeName() const override { return "UserProfileUI"; }

private:
    platform::Weak<VORN_User> m_user;  // whose change event is listened to
    uint64_t m_userListener = 0;
};
