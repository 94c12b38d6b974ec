#pragma once
// The sign-in SDK stand-ins on the embedded cloud: their tokens are the backend's provider tokens,
// and a completion is waited for with a future (the app hears it through Loom).

#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/cloud/Client.h"
#include "platform/sdk/SdkTypes.h"
#include "tests/support/CloudFixture.h"

namespace testing_support {

class SdkTest : public CloudTest {
protected:
    platform::sdk::TokenMinter Minter() {
        return
            [this](const std::string& provider, const std::string& subject, const platform::Table& profile) {
                return backend().MintProviderToken(provider, subject, profile);
            };
    }

    // A completion that records what it got and on which thread.
    template <class T>
    struct Caught {
        std::promise<T> promise;
        std::future<T> future = promise.get_future();
        std::thread::id thread;
        bool Ready() { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    };
};

}  // namespace testing_support
