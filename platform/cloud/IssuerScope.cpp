#include "platform/cloud/IssuerScope.h"

#include "platform/core/Diagnostics.h"
#include "platform/runtime/Player.h"

namespace platform::cloud::detail {

Issuer CaptureIssuer() {
    return {platform::Player::Current()};
}

void RunAsIssuer(const Issuer& issuer, const std::function<void()>& fn) {
    platform::PlayerScope scope(issuer.player);
    try {
        fn();
    } catch (...) {
        // A failing callback must not disturb the backend's worker, but it is the app's fault.
        platform::Diagnostics::ReportSwallowed("cloud callback");
    }
}

void CallAsIssuer(const Issuer& issuer, const std::function<void()>& fn) {
    platform::PlayerScope scope(issuer.player);
    fn();
}

}  // namespace platform::cloud::detail
