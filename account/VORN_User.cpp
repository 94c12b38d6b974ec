#include "account/VORN_User.h"

#include "account/UserDbRecord.h"
#include "account/VORN_SafeId.h"
#include "foundation/core/Loom.h"
#include "foundation/core/VORN_FormatHelper.h"
#include "platform/runtime/Player.h"

VORN_User* VORN_User::CurrentUser() {
    return platform::CurrentInstance<VORN_User>();
}

std::string VORN_User::AccountTypeToString(AUTH_ACCOUNT_TYPE type) {
    switch (type) {
        case AUTH_ACCOUNT_TYPE::GUEST:
            return "t";
        case AUTH_ACCOUNT_TYPE::EMAIL:
            return "e";
        case AUTH_ACCOUNT_TYPE::APPLE:
            return "a";
        case AUTH_ACCOUNT_TYPE::FACEBOOK:
            return "f";
        case AUTH_ACCOUNT_TYPE::GOOGLE:
            return "g";
        default:
            return {};
    }
}

std::string VORN_User::ToJson() const {
    return UserDbRecord::FromUser(*this).ToJson();
}

void VORN_User::FromJson(const std::string& json) {
    UserDbRecord record = UserDbRecord::FromUser(*this);
    record.Overwrite(json);
    record.CopyTo(*this);
}

void VORN_User::SetChips(int64_t amount) {
    platform::Weak<VORN_User> self(this);
    Loom::QueueOnMainThread([self, amount] {
        if (VORN_User* user = self.get()) {
            user->ChipAmount = amount;
            user->NotifyUserChanged();
        }
    });
}

void VORN_User::SetVipEndTime(const platform::DateTime& dt) {
    platform::Weak<VORN_User> self(this);
    Loom::QueueOnMainThread([self, dt] {
        if (VORN_User* user = self.get()) {
            user->VipEndTime = dt;
            user->NotifyUserChanged();
        }
    });
}

void VORN_User::NotifyUserChanged() {
    platform::Weak<VORN_User> self(this);
    Loom::QueueOnMainThread([self] {
        VORN_User* user = self.get();
        if (!user) return;
        try {
            user->m_UserChangeEvent.Invoke();
        } catch (const std::exception& e) {
            VORN_FormatHelper::LogException(e, "NotifyUserChanged");
        } catch (...) {
            VORN_FormatHelper::LogException("NotifyUserChanged");
        }
    });
}

std::string VORN_User::ServiceTicket() const {
    return MemberId + ";" + UserId + ";" + VORN_FormatHelper::GetMd5({MemberId, UserId});
}

void VORN_User::SaveConfig() {}

std::string VORN_User::GetUploadPhotoLocalFilename() const {
    if (!VORN_SafeId::IsSafeId(UserId)) return {};
    return (player().DataFolder() / (UserId + ".png")).string();
}

void VORN_User::Awake() {
    // Made here, on the main thread, so that queued calls from workers only copy it.
    (void)LifeFlag();
    player().Registry().SetInstance<VORN_User>(this);
}

void VORN_User::OnDestroy() {
    player().Registry().ClearInstance<VORN_User>(this);
}
