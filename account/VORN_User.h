#pragma once
// The record of the signed-in user: ids, account type, names, avatar, chip balance, VIP end time and
// e-mail. One scene-resident instance serves each signed-in user in turn; it belongs to the main
// thread. The queued operations hand their work to Loom and may be called from any thread.
//
// Its /users form is UserDbRecord; VORN_RealtimeDbController loads and stores it.

#include <cstdint>
#include <string>

#include "foundation/core/AUTH_ACCOUNT_TYPE.h"
#include "platform/core/DateTime.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Widgets.h"

class VORN_User : public platform::Component {
public:
    using UserChangeEvent = platform::Event<>;

    // The serving instance of the current Player, else the first found in its scene; null without one.
    static VORN_User* CurrentUser();

    bool IsLoaded = false;
    AUTH_ACCOUNT_TYPE AccountType = AUTH_ACCOUNT_TYPE::NONE;
    std::string UserId;
    std::string SnsUid;
    std::string MemberId;
    std::string DisplayName;
    std::string SnsDisplayName;
    int32_t PhotoIndex = 0;
    std::string PhotoUri;
    std::string SnsPhotoUri;
    int32_t UploadPhotoZ = 0;
    int32_t SnsPhotoZ = 0;
    int64_t ChipAmount = 0;
    platform::DateTime VipEndTime;
    std::string Email;

    bool IsGuest() const { return AccountType == AUTH_ACCOUNT_TYPE::GUEST; }
    // "t", "e", "a", "f", "g"; "" for NONE and values outside the enumeration.
    static std::string AccountTypeToString(AUTH_ACCOUNT_TYPE type);

    // The JSON text of the UserDbRecord of the fields.
    std::string ToJson() const;
    // Overwrites a record of the fields from the JSON text (missing or wrongly typed keys keep the
    // field values) and copies it back (a guest without member id takes the one of its guest id).
    // Throws std::invalid_argument for text that is not a JSON object.
    void FromJson(const std::string& json);

    // Queued: set the field, then raise the change event.
    void SetChips(int64_t amount);
    void SetVipEndTime(const platform::DateTime& dt);

    UserChangeEvent& OnUserChange() { return m_UserChangeEvent; }
    // Queued: invokes the change event; a failing listener is dropped.
    void NotifyUserChanged();

    // The id text the support mail carries: "{MemberId};{UserId};{md5}", md5 being the digest of the
    // two joined with ";". (The previous app version's user id, a fourth value once it can be read
    // from that version's preferences file, is not appended yet.)
    std::string ServiceTicket() const;
    // Lets the record save the user's own copy of the sound and vibration settings. Nothing yet: that
    // per-user settings record does not exist; the preferences store already calls this after each of
    // its saves.
    void SaveConfig();

    // {data folder}/{UserId}.png: the local copy of the last uploaded photo. Empty when UserId is not a
    // safe id.
    std::string GetUploadPhotoLocalFilename() const;

    void Awake() override;
    void OnDestroy() override;

private:
    UserChangeEvent m_UserChangeEvent;
};
