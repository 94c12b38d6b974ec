#pragma once
// What the sign-in SDK stand-ins share: the scripted answer of a request and the token minter that
// makes their tokens (the cloud backend's MintProviderToken, injected so these stand-ins need not
// know the backend).

#include <functional>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace platform::sdk {

// How a stand-in answers its next requests of one kind, on its worker thread:
//   Accept  the person signs in (or the request succeeds)
//   Cancel  the person cancels
//   Fail    the request fails with an error
//   Late    held until ReleaseHeld(), then answered as Accept
//   Never   no answer, ever (the completion is dropped)
enum class Answer { Accept, Cancel, Fail, Late, Never };
const char* AnswerName(Answer answer);

// (provider id, the person's id there, the profile the provider tells) -> a token the cloud backend
// accepts as that person's provider credential; none when it cannot be made.
using TokenMinter = std::function<std::optional<std::string>(
    const std::string& provider, const std::string& subject, const platform::Table& profile)>;

inline constexpr const char* kFacebookProvider = "facebook.com";
inline constexpr const char* kGoogleProvider = "google.com";

// The first "url" text in a profile map: a level's own "url" first, then its maps in order, no deeper
// than maxDepth levels (the top level is 1), so a hostile profile cannot make the walk run long.
std::optional<std::string> FindProfileUrl(const platform::Table& profile, int maxDepth = 8);

}  // namespace platform::sdk
