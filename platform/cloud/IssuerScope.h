#pragma once
// Internal: runs a completion with the Player that issued the request set current on the worker thread,
// so that it reaches the right app instance.

#include <functional>

namespace platform {
class Player;
}

namespace platform::cloud::detail {

struct Issuer {
    platform::Player* player = nullptr;
};

// The Player current on the calling thread (none outside a Player).
Issuer CaptureIssuer();
// Runs fn with the issuer's Player current. A throwing fn goes no further (a failing callback must not
// disturb the backend); it is reported as a swallowed fault.
void RunAsIssuer(const Issuer& issuer, const std::function<void()>& fn);
// Runs fn with the issuer's Player current and lets what it throws through (app code whose failure
// the request reports, such as a transaction's update function).
void CallAsIssuer(const Issuer& issuer, const std::function<void()>& fn);

}  // namespace platform::cloud::detail
