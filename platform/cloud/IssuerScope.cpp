#include "platform/cloud/IssuerScope.h"

namespace platform::cloud::detail {

// Until the runtime's Player is part of the build, completions run without a current Player.
Issuer CaptureIssuer() {
    return {};
}

void RunAsIssuer(const Issuer& /*issuer*/, const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
    }
}

}  // namespace platform::cloud::detail
