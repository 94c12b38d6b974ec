#pragma once
// The current Player's sign-in SDKs: the social login SDK and the Google sign-in SDK, made per app
// with the backend's provider-token minter. AppInstance attaches them before the scene loads and
// detaches them before the Player ends; the Facebook and Google legs reach the SDKs only through here.
// Main thread.

#include <memory>

namespace platform::sdk {
class FacebookLogin;
class GoogleSignIn;
}  // namespace platform::sdk

class VORN_SdkConnection {
public:
    VORN_SdkConnection() = delete;

    static void Attach(std::shared_ptr<platform::sdk::FacebookLogin> facebook,
                       std::shared_ptr<platform::sdk::GoogleSignIn> google);
    static void Detach();

    // Null while not attached (or without a current Player).
    static platform::sdk::FacebookLogin* Facebook();
    static platform::sdk::GoogleSignIn* Google();
};
