/*
 * Keeps the two shared SDK pointers in storage that belongs to the Player instead of in process
 * globals. Detach and the getters look for a current Player first and do without one. The getters
 * hand out raw pointers while ownership stays in that storage, so a caller should ask again rather
 * than keep one past Detach.
 */
#include "account/VORN_SdkConnection.h"

#include "platform/runtime/Player.h"
#include "platform/sdk/FacebookLogin.h"
#include "platform/sdk/GoogleSignIn.h"

namespace {

struct Sdks {
    std::shared_ptr<platform::sdk::FacebookLogin> facebook;
    std::shared_ptr<platform::sdk::GoogleSignIn> google;
};

Sdks* CurrentSdks() {
    platform::Player* p = platform::Player::Current();
    return p ? &p->Statics<Sdks>() : nullptr;
}

}  // namespace

void VORN_SdkConnection::Attach(std::shared_ptr<platform::sdk::FacebookLogin> facebook,
                                std::shared_ptr<platform::sdk::GoogleSignIn> google) {
    Sdks& s = platform::CurrentStatics<Sdks>();
    s.facebook = std::move(facebook);
    s.google = std::move(google);
}

void VORN_SdkConnection::Detach() {
    if (Sdks* s = CurrentSdks()) {
        s->facebook.reset();
        s->google.reset();
    }
}

platform::sdk::FacebookLogin* VORN_SdkConnection::Facebook() {
    Sdks* s = CurrentSdks();
    return s ? s->facebook.get() : nullptr;
}

platform::sdk::GoogleSignIn* VORN_SdkConnection::Google() {
    Sdks* s = CurrentSdks();
    return s ? s->google.get() : nullptr;
}
