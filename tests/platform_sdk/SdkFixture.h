#pragma once
// The sign-in SDK stand-ins on the embedded cloud: their tokens are the backend's provider tokens,
// and a completion is waited for with a future (the app hears it through Loom).

#include <optional>
#include <string>

#include "platform/cloud/Client.h"
#include "platform/sdk/SdkTypes.h"
#include "tests/support/CloudFixture.h"

namespace testing_support {

class SdkTest : public CloudTest {
protected:
    // The backend is made here, on the test's thread, not lazily on an SDK's worker.
    platform::sdk::TokenMinter Minter() {
        Backend* b = &backend();
        return [b](const std::string& provider, const std::string& subject, const platform::Table& profile) {
            return b->MintProviderToken(provider, subject, profile);
        };
    }
};

}  // namespace testing_support
